#pragma once

// DMX over the network (Art-Net, sACN): one UDP datagram per frame, sent from
// within the port write on a non-blocking socket, so the engine never waits
// for the network; the last frame repeated while nothing changes; the stream
// ended at process exit where the protocol has a way to say so.

#include "port/dmxuniverse.h"
#include "port/drivers.h"
#include "port/endatexit.h"
#include "port/faultreport.h"
#include "port/output.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dlportio {

// An IPv4 address and UDP port, in host byte order.
struct NetworkTarget
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    std::string text() const;  // "10.0.0.50:6454"
};

// "HOST[:PORT]" with HOST an IPv4 address such as 10.0.0.50 or 2.255.255.255.
// Names are not looked up: that could keep the first port access waiting on
// a name server. An IPv6 address is refused as one, bracketed or not; any
// host that is no IPv4 address is a problem of its own (not-ipv4).
std::optional<NetworkTarget> parseNetworkTarget(const std::string &text, std::uint16_t defaultPort,
                                                OutputProblem &problem);

// An IPv4 interface that is up, for the listings of the network outputs.
struct NetworkInterface
{
    std::string name;            // eth0
    std::string address;         // 192.168.1.20
    std::string broadcast;       // 192.168.1.255; empty for point-to-point and loopback
    bool multicast = false;      // takes multicast (sACN's groups)
};
std::vector<NetworkInterface> networkInterfaces();

// Binds a UDP socket to address:port (host byte order), beside other sockets
// there (SO_REUSEADDR), taking broadcasts (SO_BROADCAST): the sockets that
// listen for Art-Net's polls and answers.
bool bindSharedUdp(int socket, std::uint32_t address, std::uint16_t port);

// This computer's name, for the names our outputs give themselves on the network.
std::string hostName();

// The largest datagram a protocol builds: an E1.31 data packet of 512 slots.
constexpr std::size_t maxDatagramSize = 638;

// One protocol's datagrams for one universe.
class DmxDatagrams
{
public:
    virtual ~DmxDatagrams() = default;
    // Builds the next datagram of the stream (the next sequence number) into
    // packet and answers its size. streamTerminated: a packet that ends the
    // stream.
    virtual std::size_t build(const DmxSlots &levels, bool streamTerminated, unsigned char *packet) = 0;
    // How many packets end the stream; 0 when the protocol has none.
    virtual int terminationPackets() const { return 0; }
    // A datagram that goes out beside the frames every announceEveryNs while
    // the stream plays, to announcementTarget (sACN's universe discovery);
    // its size, 0 when the protocol has none.
    virtual std::size_t buildAnnouncement(unsigned char *) { return 0; }
    virtual NetworkTarget announcementTarget(const NetworkTarget &frames) const { return frames; }
};

class NetworkDmxOutput final : public Output, private EndedAtExit
{
public:
    // A frame goes out again when nothing has been sent for this long: under
    // one second with room for a late wake-up of the keep-alive thread, as
    // receivers expect (sACN ones drop a source after 2.5 s).
    static constexpr std::uint64_t repeatAfterNs = 800'000'000;
    // A fault is over after this long without a failed send (or without a
    // refusal, for a host where nothing listens).
    static constexpr std::uint64_t quietAfterFaultNs = 2'000'000'000;
    // How often the protocol's announcement goes out (E1.31 asks for one
    // every 10 s); the first with the first frame.
    static constexpr std::uint64_t announceEveryNs = 10'000'000'000;

    // name: for messages, e.g. "Art-Net to 10.0.0.50:6454". Null with why
    // (no-socket) in problem when no socket can be had.
    static std::unique_ptr<NetworkDmxOutput> open(const std::string &name, const NetworkTarget &target,
                                                  const DmxMapping &mapping,
                                                  std::unique_ptr<DmxDatagrams> datagrams, Clock clock,
                                                  Reporter report, OutputProblem &problem);
    // Ends the stream (finish) and closes the socket.
    ~NetworkDmxOutput() override;

    unsigned char read(unsigned long address) override { return registers.read(address); }
    void write(unsigned long address, unsigned char value) override;
    bool hasInputs() const override { return false; }

    // Sends the last frame again if nothing has gone out for repeatAfterNs.
    // Answers when to ask again: repeatAfterNs after the last send (or from
    // now, before the first frame); never once the stream is finished.
    std::uint64_t keepAlive();
    // The library's own thread calls keepAlive whenever it asks to be asked
    // again from now on, and the stream is finished at process exit.
    void keepAliveUntilExit();
    // Ends the stream: the protocol's termination packets, if it has any and a
    // frame went out; every later write is dropped.
    void finish();

private:
    NetworkDmxOutput(int socket, const std::string &name, const NetworkTarget &target, const DmxMapping &mapping,
                     std::unique_ptr<DmxDatagrams> datagrams, Clock clock, Reporter report);
    // At exit: the keep-alive thread stopped, then the stream finished.
    void endAtExit(std::chrono::steady_clock::time_point deadline) override;
    void send(bool streamTerminated);  // with lock held
    void announceIfDue(std::uint64_t now);  // with lock held

    const DmxMapping mapping;
    DmxRegisters registers;
    const NetworkTarget target;
    Clock clock;

    std::mutex lock;  // the engine thread's writes, the keep-alive thread, exit
    const int socket;
    bool connected = false;
    bool sentOnce = false;
    bool finished = false;
    bool keptAlive = false;
    std::uint64_t lastSendNs = 0;
    bool announcedOnce = false;
    std::uint64_t lastAnnouncementNs = 0;
    std::unique_ptr<DmxDatagrams> datagrams;
    // Two faults, told apart: frames that do not go out (a network that is
    // down), and a host that refuses them (nothing listens there), whose
    // frames still go out for a receiver that comes.
    FaultReport fault;
    FaultReport refusals;
};

// The outputs of artnet: and sacn: settings (artnetdriver.cpp, sacndriver.cpp)
// with the clock and the reporter given; null with why in problem.
using NetworkOpener = std::unique_ptr<NetworkDmxOutput> (*)(const std::string &setting, Clock clock,
                                                            Reporter report, OutputProblem &problem);
std::unique_ptr<NetworkDmxOutput> openArtNet(const std::string &setting, Clock clock, Reporter report,
                                             OutputProblem &problem);
std::unique_ptr<NetworkDmxOutput> openSacn(const std::string &setting, Clock clock, Reporter report,
                                           OutputProblem &problem);

// How the drivers open them (Driver::open): with the real clock, reporting on
// standard error, kept alive by the library's thread until exit.
std::unique_ptr<Output> openKeptAlive(NetworkOpener opener, const std::string &setting, OutputProblem &problem);
template <NetworkOpener opener>
std::unique_ptr<Output> openKeptAlive(const std::string &setting, OutputProblem &problem)
{
    return openKeptAlive(opener, setting, problem);
}

// A network output as the listings show it: usable, with detail, while an
// IPv4 interface is up (for multicast, one that takes it); otherwise unusable
// with why (no-network-interface, no-multicast-interface). what names the
// output in that detail: "sACN multicast".
struct NetworkListing
{
    std::string setting;
    std::string driver;
    std::string detail;
    std::string what;
    bool multicast = false;
};
OutputListing listedOnNetwork(const NetworkListing &listing, const std::vector<NetworkInterface> &interfaces);

} // namespace dlportio
