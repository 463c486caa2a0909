#pragma once

// A UDP socket on the loopback interface that collects what the library's
// network outputs send, for the tests of their packets. A test that binds it
// to 0.0.0.0 for broadcasts or joins a group runs in a network of its own
// (tests/support/privatenetwork.h).

#include <QByteArray>
#include <QList>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class UdpReceiver
{
public:
    // On 127.0.0.1 and a port of the kernel's choosing, or on this port and
    // address (0.0.0.0 takes broadcasts), joined to a multicast group.
    explicit UdpReceiver(quint16 port = 0, quint32 bindAddress = INADDR_LOOPBACK, quint32 multicastGroup = 0)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = inetAddress(bindAddress, port);
        bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
        boundPort = ntohs(address.sin_port);
        if (multicastGroup) {
            ip_mreq membership{};
            membership.imr_multiaddr.s_addr = htonl(multicastGroup);
            membership.imr_interface.s_addr = htonl(INADDR_ANY);
            bound = bound && setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
        }
    }
    ~UdpReceiver() { ::close(fd); }
    UdpReceiver(const UdpReceiver &) = delete;
    UdpReceiver &operator=(const UdpReceiver &) = delete;

    // From now on, receive passes over the datagrams that wanted refuses: a
    // protocol's other packets that share the port with its frames.
    void keepOnly(std::function<bool(const QByteArray &)> wanted) { keep = std::move(wanted); }

    // Sends from this socket (broadcast addresses too), host byte order.
    bool sendTo(quint32 address, quint16 port, const QByteArray &datagram)
    {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        const sockaddr_in to = inetAddress(address, port);
        return ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<const sockaddr *>(&to),
                        sizeof to) == datagram.size();
    }

    bool isBound() const { return bound; }
    int descriptor() const { return fd; }
    quint16 port() const { return boundPort; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(boundPort); }

    // Up to count datagrams, waiting at most timeoutMs for each.
    QList<QByteArray> receive(int count, int timeoutMs = 2000)
    {
        QList<QByteArray> datagrams;
        while (datagrams.size() < count) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, timeoutMs) <= 0)
                break;
            char buffer[2048];
            const ssize_t size = ::recv(fd, buffer, sizeof buffer, 0);
            if (size >= 0 && (!keep || keep(QByteArray(buffer, int(size)))))
                datagrams.append(QByteArray(buffer, int(size)));
        }
        return datagrams;
    }

    // The next datagram, or an empty one after timeoutMs.
    QByteArray next(int timeoutMs = 2000)
    {
        const QList<QByteArray> one = receive(1, timeoutMs);
        return one.isEmpty() ? QByteArray() : one.first();
    }

private:
    static sockaddr_in inetAddress(quint32 address, quint16 port)
    {
        sockaddr_in inet{};
        inet.sin_family = AF_INET;
        inet.sin_addr.s_addr = htonl(address);
        inet.sin_port = htons(port);
        return inet;
    }

    int fd = -1;
    bool bound = false;
    quint16 boundPort = 0;
    std::function<bool(const QByteArray &)> keep;
};

// A UDP port on 127.0.0.1 that nothing listens on (free a moment ago).
inline quint16 unusedUdpPort()
{
    UdpReceiver probe;
    return probe.port();
}

// The byte at offset as an unsigned number; -1 beyond the end.
inline int byteAt(const QByteArray &bytes, int offset)
{
    return offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : -1;
}
