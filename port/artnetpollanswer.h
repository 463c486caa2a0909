#pragma once

// The answer an Art-Net output gives to the consoles on its network: an
// ArtPollReply (Style controller) to every ArtPoll, so that they list it
// beside their nodes.
//
// Which sockets: ArtPoll comes to the Art-Net port by broadcast, to the
// directed broadcast address of the network or to 255.255.255.255. The
// output's own socket is connected to its node and hears nobody else. A socket
// on 0.0.0.0 would also take unicast datagrams meant for another Art-Net
// program on this computer (a node that OLA runs here, say, which our output
// may be feeding): of two sockets on one address and port only one gets each
// unicast datagram. So the answer listens on the two broadcast addresses only,
// and a poll sent to this computer's own address goes unanswered.
//
// Why a thread of its own: those sockets also receive every ArtDmx that other
// consoles broadcast, many hundreds a second on a busy show network. A check
// from within the engine's port write would either read them all there, or
// leave the buffer full and lose the polls behind them. A small thread that
// sleeps in poll() reads them off the engine's path, answers a poll at once,
// and shares nothing with the engine but the fields it was started with.

#include "port/artnet.h"

#include <memory>
#include <thread>
#include <vector>

namespace dlportio {

class ArtPollAnswerer
{
public:
    // Listens on udpPort of the directed broadcast address of the network
    // that leads to target (host byte order) and of 255.255.255.255, beside
    // other Art-Net programs (SO_REUSEADDR), and answers with fields, the
    // address filled in with the one the poll came in on. Null when neither
    // can be had (another program holds the port alone, or it is a privileged
    // one): the output then plays unseen, as before it learnt to answer.
    static std::unique_ptr<ArtPollAnswerer> start(std::uint32_t target, std::uint16_t udpPort,
                                                  const ArtPollReplyFields &fields);
    ~ArtPollAnswerer();

    ArtPollAnswerer(const ArtPollAnswerer &) = delete;
    ArtPollAnswerer &operator=(const ArtPollAnswerer &) = delete;

private:
    ArtPollAnswerer(std::vector<int> sockets, int stopEvent, const ArtPollReplyFields &fields);
    void answerUntilStopped();
    void answerAll(int socket);

    const std::vector<int> sockets;
    const int stopEvent;
    const ArtPollReplyFields fields;
    std::thread thread;
};

} // namespace dlportio
