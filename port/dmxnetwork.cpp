#include "port/dmxnetwork.h"

#include "port/simport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dlportio {

std::string NetworkTarget::text() const
{
    const in_addr inet{htonl(address)};
    char buffer[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &inet, buffer, sizeof buffer);
    return std::string(buffer) + ":" + std::to_string(port);
}

namespace {

// "[::1]", "[fe80::1%eth0]:6454", "2001:db8::1": an IPv6 address, bracketed
// or not, with or without a zone. Told apart before the port is looked for,
// since its colons would read as one.
std::optional<std::string> ipv6Literal(const std::string &text)
{
    std::string address = text;
    if (!text.empty() && text[0] == '[') {
        const std::size_t closing = text.find(']');
        if (closing == std::string::npos)
            return std::nullopt;
        address = text.substr(1, closing - 1);
    } else if (std::count(text.begin(), text.end(), ':') < 2) {
        return std::nullopt;  // HOST:PORT at most
    }
    address = address.substr(0, address.find('%'));
    in6_addr inet6{};
    if (inet_pton(AF_INET6, address.c_str(), &inet6) != 1)
        return std::nullopt;
    return text[0] == '[' ? text.substr(0, text.find(']') + 1) : text;
}

} // namespace

std::optional<NetworkTarget> parseNetworkTarget(const std::string &text, std::uint16_t defaultPort,
                                                OutputProblem &problem)
{
    if (const auto ipv6 = ipv6Literal(text)) {
        problem.reason = DLPORTIO_REASON_NOT_IPV4;
        problem.detail = "\"" + *ipv6 + "\" is an IPv6 address; Art-Net and sACN go to IPv4 addresses only, such "
                         "as 10.0.0.50 or 2.255.255.255";
        problem.arguments.emplace_back(DLPORTIO_ARGUMENT_ADDRESS, *ipv6);
        return std::nullopt;
    }
    NetworkTarget target;
    target.port = defaultPort;
    std::string host = text;
    if (const std::size_t colon = text.find(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string port = text.substr(colon + 1);
        const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
        const int number = digits ? std::stoi(port) : 0;
        if (number < 1 || number > 65535) {
            problem.detail = "the UDP port must be a whole number from 1 to 65535, not \"" + port + "\"";
            return std::nullopt;
        }
        target.port = static_cast<std::uint16_t>(number);
    }
    in_addr inet{};
    if (inet_pton(AF_INET, host.c_str(), &inet) != 1) {
        problem.reason = DLPORTIO_REASON_NOT_IPV4;
        problem.detail = "\"" + host + "\" is not an IPv4 address such as 10.0.0.50 or 2.255.255.255";
        problem.arguments.emplace_back(DLPORTIO_ARGUMENT_ADDRESS, host);
        return std::nullopt;
    }
    target.address = ntohl(inet.s_addr);
    return target;
}

std::vector<NetworkInterface> networkInterfaces()
{
    std::vector<NetworkInterface> found;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    const auto text = [](const sockaddr *address) {
        char buffer[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, buffer, sizeof buffer);
        return std::string(buffer);
    };
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        NetworkInterface interface;
        interface.name = entry->ifa_name;
        interface.address = text(entry->ifa_addr);
        if ((entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr)
            interface.broadcast = text(entry->ifa_broadaddr);
        interface.multicast = (entry->ifa_flags & IFF_MULTICAST) != 0;
        found.push_back(interface);
    }
    freeifaddrs(list);
    return found;
}

bool bindSharedUdp(int socket, std::uint32_t address, std::uint16_t port)
{
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(address);
    bound.sin_port = htons(port);
    return ::bind(socket, reinterpret_cast<const sockaddr *>(&bound), sizeof bound) == 0;
}

std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "an unnamed host";
    return name;
}

OutputListing listedOnNetwork(const NetworkListing &listing, const std::vector<NetworkInterface> &interfaces)
{
    if (interfaces.empty())
        return unusableListing(listing.setting, listing.driver,
                               {DLPORTIO_REASON_NO_NETWORK_INTERFACE, listing.what + ": no network interface is up"});
    const bool takesMulticast = std::any_of(interfaces.begin(), interfaces.end(),
                                            [](const NetworkInterface &interface) { return interface.multicast; });
    if (listing.multicast && !takesMulticast)
        return unusableListing(listing.setting, listing.driver,
                               {DLPORTIO_REASON_NO_MULTICAST_INTERFACE,
                                listing.what + ": no network interface that takes multicast is up"});
    return {listing.setting, listing.driver, true, listing.detail};
}

namespace {

// The library's keep-alive thread: repeats the last frame of every network
// output that asks for it until the process exits. Never destroyed: outputs of
// the library live until the process ends.
struct KeepAlive
{
    std::mutex lock;
    std::condition_variable wake;
    std::vector<NetworkDmxOutput *> outputs;
    std::thread *thread = nullptr;
    bool stopping = false;
};

KeepAlive &sharedKeepAlive()
{
    static KeepAlive *const shared = new KeepAlive;
    return *shared;
}

// Wakes only when a repeat may be due: while the show steps, the engine's
// writes keep every stream alive and the thread mostly sleeps.
void repeatFrames()
{
    KeepAlive &shared = sharedKeepAlive();
    std::unique_lock<std::mutex> hold(shared.lock);
    while (!shared.stopping) {
        std::uint64_t next = monotonicNowNs() + NetworkDmxOutput::repeatAfterNs;
        for (NetworkDmxOutput *output : shared.outputs)
            next = std::min(next, output->keepAlive());
        // steady_clock is CLOCK_MONOTONIC, the clock of monotonicNowNs.
        const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(next)};
        shared.wake.wait_until(hold, until, [&shared] { return shared.stopping; });
    }
}

// At exit, before the first stream is finished, so that no repeat follows a
// stream's end. The thread only sends on non-blocking sockets, so the join
// cannot hold the exit up.
void stopKeepAliveAtExit()
{
    KeepAlive &shared = sharedKeepAlive();
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (shared.stopping)
            return;
        shared.stopping = true;
    }
    shared.wake.notify_all();
    if (shared.thread && shared.thread->joinable())
        shared.thread->join();
}

void addKeptAlive(NetworkDmxOutput *output)
{
    KeepAlive &shared = sharedKeepAlive();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.stopping)
        return;
    if (!shared.thread) {
        shared.thread = new std::thread(repeatFrames);
        pthread_setname_np(shared.thread->native_handle(), "dlportio-dmxnet");
    }
    shared.outputs.push_back(output);
}

void removeKeptAlive(NetworkDmxOutput *output)
{
    KeepAlive &shared = sharedKeepAlive();
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.outputs.erase(std::remove(shared.outputs.begin(), shared.outputs.end(), output), shared.outputs.end());
}

} // namespace

std::unique_ptr<NetworkDmxOutput> NetworkDmxOutput::open(const std::string &name, const NetworkTarget &target,
                                                         const DmxMapping &mapping,
                                                         std::unique_ptr<DmxDatagrams> datagrams, Clock clock,
                                                         Reporter report, OutputProblem &problem)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const std::string cause = std::strerror(errno);
        problem = OutputProblem{DLPORTIO_REASON_NO_SOCKET, name + ": no UDP socket: " + cause,
                                {{DLPORTIO_ARGUMENT_SYSTEM_ERROR, cause}}};
        return nullptr;
    }
    // Broadcast addresses (2.255.255.255, 10.255.255.255, a subnet's) are
    // common Art-Net targets; the kernel refuses them without this.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return std::unique_ptr<NetworkDmxOutput>(
        new NetworkDmxOutput(fd, name, target, mapping, std::move(datagrams), std::move(clock), std::move(report)));
}

NetworkDmxOutput::NetworkDmxOutput(int socket, const std::string &name, const NetworkTarget &target,
                                   const DmxMapping &mapping, std::unique_ptr<DmxDatagrams> datagrams,
                                   Clock clock, Reporter report)
    : mapping(mapping),
      target(target),
      clock(std::move(clock)),
      socket(socket),
      datagrams(std::move(datagrams)),
      fault(name, report, quietAfterFaultNs),
      refusals(name, report, quietAfterFaultNs, "nothing listens there, and the frames go on out for a receiver "
               "that comes", "a receiver listens there now")
{
}

NetworkDmxOutput::~NetworkDmxOutput()
{
    if (keptAlive) {
        unregisterEndAtExit(this);
        removeKeptAlive(this);
    }
    finish();
    ::close(socket);
}

void NetworkDmxOutput::write(unsigned long address, unsigned char value)
{
    if (!registers.write(mapping, address, value))
        return;
    std::lock_guard<std::mutex> hold(lock);
    if (!finished)
        send(false);
}

std::uint64_t NetworkDmxOutput::keepAlive()
{
    std::lock_guard<std::mutex> hold(lock);
    if (finished)
        return UINT64_MAX;
    if (!sentOnce)
        return clock() + repeatAfterNs;
    if (clock() - lastSendNs >= repeatAfterNs)
        send(false);
    return lastSendNs + repeatAfterNs;
}

void NetworkDmxOutput::keepAliveUntilExit()
{
    if (!keptAlive) {
        keptAlive = true;
        addKeptAlive(this);
        registerEndAtExit(this);
    }
}

void NetworkDmxOutput::endAtExit(std::chrono::steady_clock::time_point)
{
    stopKeepAliveAtExit();
    finish();
}

std::unique_ptr<Output> openKeptAlive(NetworkOpener opener, const std::string &setting, OutputProblem &problem)
{
    std::unique_ptr<NetworkDmxOutput> output = opener(setting, monotonicClock(), standardErrorReporter(), problem);
    if (output)
        output->keepAliveUntilExit();
    return output;
}

void NetworkDmxOutput::finish()
{
    std::lock_guard<std::mutex> hold(lock);
    if (finished)
        return;
    if (sentOnce) {
        for (int i = 0; i < datagrams->terminationPackets(); ++i)
            send(true);
    }
    finished = true;
}

void NetworkDmxOutput::send(bool streamTerminated)
{
    const std::uint64_t now = clock();
    lastSendNs = now;
    sentOnce = true;

    // Connected, so that a host that refuses (nothing listening there) is
    // told to us. A network that is down refuses the connect; it is tried
    // again at each send until the network is back.
    if (!connected) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(target.address);
        address.sin_port = htons(target.port);
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            fault.failed(now, std::strerror(errno));
            return;
        }
        connected = true;
    }

    unsigned char packet[maxDatagramSize];
    const std::size_t size = datagrams->build(registers.levels(mapping), streamTerminated, packet);
    // A host where nothing listens answers a datagram with ICMP "port
    // unreachable", and the kernel fails the socket's next send with it
    // (ECONNREFUSED): that send has not gone out. It goes out again at once,
    // the error taken, so that every frame is on the wire; the refusal is a
    // fault of its own.
    const auto sendPacket = [&] { return ::send(socket, packet, size, MSG_DONTWAIT | MSG_NOSIGNAL); };
    bool refused = false;
    ssize_t sent = sendPacket();
    // Twice more at most: datagrams still on their way may each bring one.
    for (int retry = 0; sent < 0 && errno == ECONNREFUSED && retry < 2; ++retry) {
        refused = true;
        sent = sendPacket();
    }
    if (sent < 0) {
        fault.failed(now, std::strerror(errno));
        return;
    }
    fault.succeeded(now);
    if (refused)
        refusals.failed(now, std::strerror(ECONNREFUSED));
    else
        refusals.succeeded(now);
    if (!streamTerminated)
        announceIfDue(now);
}

// Beside a frame, so that it needs no timer of its own: frames go out at
// least every repeatAfterNs, so an announcement is at most that late.
void NetworkDmxOutput::announceIfDue(std::uint64_t now)
{
    if (announcedOnce && now - lastAnnouncementNs < announceEveryNs)
        return;
    unsigned char packet[maxDatagramSize];
    const std::size_t size = datagrams->buildAnnouncement(packet);
    if (size == 0)
        return;
    announcedOnce = true;
    lastAnnouncementNs = now;
    const NetworkTarget to = datagrams->announcementTarget(target);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(to.address);
    address.sin_port = htons(to.port);
    // The frames' socket, connected to their target, still sends elsewhere
    // when told where. A lost announcement is made good by the next one; the
    // frames' faults say what is wrong with the network.
    ::sendto(socket, packet, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&address),
             sizeof address);
}

} // namespace dlportio
