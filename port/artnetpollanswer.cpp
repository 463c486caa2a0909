#include "port/artnetpollanswer.h"

#include "port/dmxnetwork.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dlportio {

namespace {

// The local address that the routes choose towards target: a UDP connect
// sends nothing.
std::uint32_t localAddressTowards(std::uint32_t target)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(target);
    address.sin_port = htons(artNetUdpPort);
    std::uint32_t local = 0;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        socklen_t size = sizeof address;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            local = ntohl(address.sin_addr.s_addr);
    }
    if (fd >= 0)
        ::close(fd);
    return local;
}

// The directed broadcast address of the network of a local address, from
// its netmask (the loopback network has one too: 127.255.255.255); 0 when
// it has none.
std::uint32_t directedBroadcastOf(std::uint32_t local)
{
    ifaddrs *list = nullptr;
    if (local == 0 || getifaddrs(&list) != 0)
        return 0;
    std::uint32_t broadcast = 0;
    for (const ifaddrs *entry = list; entry && !broadcast; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !entry->ifa_netmask || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto inet = [](const sockaddr *address) {
            return ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr);
        };
        const std::uint32_t mask = inet(entry->ifa_netmask);
        if (inet(entry->ifa_addr) == local && mask != 0xffffffffu)
            broadcast = local | ~mask;
    }
    freeifaddrs(list);
    return broadcast;
}

int listeningSocket(std::uint32_t address, std::uint16_t udpPort)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Tells each poll's local address: the address our answer gives as ours.
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    if (!bindSharedUdp(fd, address, udpPort)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::unique_ptr<ArtPollAnswerer> ArtPollAnswerer::start(std::uint32_t target, std::uint16_t udpPort,
                                                        const ArtPollReplyFields &fields)
{
    std::vector<int> sockets;
    for (const std::uint32_t address : {directedBroadcastOf(localAddressTowards(target)), std::uint32_t(INADDR_BROADCAST)}) {
        if (address == 0)
            continue;
        const int fd = listeningSocket(address, udpPort);
        if (fd >= 0)
            sockets.push_back(fd);
    }
    const int stop = sockets.empty() ? -1 : eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop < 0) {
        for (const int fd : sockets)
            ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ArtPollAnswerer>(new ArtPollAnswerer(sockets, stop, fields));
}

ArtPollAnswerer::ArtPollAnswerer(std::vector<int> sockets, int stopEvent, const ArtPollReplyFields &fields)
    : sockets(std::move(sockets)), stopEvent(stopEvent), fields(fields)
{
    thread = std::thread(&ArtPollAnswerer::answerUntilStopped, this);
    pthread_setname_np(thread.native_handle(), "dlportio-artpoll");
}

ArtPollAnswerer::~ArtPollAnswerer()
{
    const std::uint64_t one = 1;
    if (::write(stopEvent, &one, sizeof one) == sizeof one)
        thread.join();
    else
        thread.detach();  // cannot be told to stop: it ends with the process
    for (const int fd : sockets)
        ::close(fd);
    ::close(stopEvent);
}

void ArtPollAnswerer::answerUntilStopped()
{
    std::vector<pollfd> ready;
    for (const int fd : sockets)
        ready.push_back({fd, POLLIN, 0});
    ready.push_back({stopEvent, POLLIN, 0});
    for (;;) {
        if (::poll(ready.data(), ready.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready.back().revents)
            return;
        for (std::size_t i = 0; i + 1 < ready.size(); ++i) {
            if (ready[i].revents)
                answerAll(ready[i].fd);
        }
    }
}

// Reads everything that is there, answering each poll.
void ArtPollAnswerer::answerAll(int socket)
{
    for (;;) {
        unsigned char request[600];
        sockaddr_in sender{};
        char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        iovec data{request, sizeof request};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = ::recvmsg(socket, &message, MSG_DONTWAIT);
        if (size < 0)
            return;
        if (!isArtPoll(request, std::size_t(size)))
            continue;
        ArtPollReplyFields answer = fields;
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(header), sizeof info);
                answer.address = ntohl(info.ipi_spec_dst.s_addr);
            }
        }
        // To the poll's sender, at the port it polled from: Art-Net gear
        // polls from the Art-Net port, and a poller that could not have that
        // port hears us all the same.
        const auto reply = buildArtPollReply(answer);
        ::sendto(socket, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr *>(&sender), sizeof sender);
    }
}

} // namespace dlportio
