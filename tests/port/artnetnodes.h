#pragma once

// Art-Net nodes as the tests need them: ArtPollReply packets laid out byte by
// byte (not by the library's own builder, so that a mistake there shows), and
// a node on the loopback interface that answers every ArtPoll with them.

#include <QByteArray>
#include <QHash>
#include <QList>

#include "tests/port/udpreceiver.h"

#include <atomic>
#include <memory>
#include <thread>

struct ReplyFields
{
    quint32 ip = 0;
    quint32 bindIp = 0;
    int bindIndex = 0;
    QByteArray shortName;
    QByteArray longName;
    int net = 0;
    int subNet = 0;
    int numPorts = 0;
    QList<int> portTypes = {0, 0, 0, 0};
    QList<int> swOut = {0, 0, 0, 0};
    int size = 239;  // Art-Net 4's; older nodes send 207
};

inline void putBigEndian32(QByteArray &packet, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        packet[at + i] = char((value >> (24 - 8 * i)) & 0xff);
}

// ArtPollReply, Art-Net 4: ID at 0, OpCode 0x2100 low byte first at 8, IP at
// 10, NetSwitch 18, SubSwitch 19, ShortName 26 (18 bytes), LongName 44 (64),
// NumPorts 172 (high byte first), PortTypes 174, SwOut 190, Style 200, BindIp
// 207, BindIndex 211.
inline QByteArray artPollReplyBytes(const ReplyFields &fields)
{
    QByteArray packet(qMax(fields.size, 212), '\0');
    packet.replace(0, 8, QByteArray("Art-Net\0", 8));
    packet[8] = 0x00;
    packet[9] = 0x21;
    putBigEndian32(packet, 10, fields.ip);
    packet[14] = char(0x36);
    packet[15] = char(0x19);
    packet[18] = char(fields.net);
    packet[19] = char(fields.subNet);
    packet.replace(26, qMin(int(fields.shortName.size()), 18), fields.shortName.left(18));
    packet.replace(44, qMin(int(fields.longName.size()), 64), fields.longName.left(64));
    packet[172] = char(fields.numPorts >> 8);
    packet[173] = char(fields.numPorts & 0xff);
    for (int i = 0; i < 4; ++i) {
        packet[174 + i] = char(fields.portTypes[i]);
        packet[190 + i] = char(fields.swOut[i]);
    }
    putBigEndian32(packet, 207, fields.bindIp);
    packet[211] = char(fields.bindIndex);
    packet.truncate(fields.size);
    return packet;
}

// The answers of a node that claims all 32768 Port-Addresses, four to an
// answer: what a flooding node sends.
inline QList<QByteArray> everyUniverseReplies(ReplyFields fields)
{
    fields.numPorts = 4;
    fields.portTypes = {0x80, 0x80, 0x80, 0x80};
    QList<QByteArray> replies;
    for (int first = 0; first < 32768; first += 4) {
        fields.net = first >> 8;
        fields.subNet = (first >> 4) & 0x0f;
        fields.swOut = {first & 0x0f, (first & 0x0f) + 1, (first & 0x0f) + 2, (first & 0x0f) + 3};
        replies.append(artPollReplyBytes(fields));
    }
    return replies;
}

// The 14 bytes of an Art-Net 4 ArtPoll.
inline QByteArray artPollBytes()
{
    QByteArray poll("Art-Net\0\x00\x20\x00\x0e\x00\x00", 14);
    return poll;
}

// A reply and the loopback address it is sent from (0: the listening
// socket's own), so that one fixture plays several nodes in an order it keeps.
struct ReplyFrom
{
    quint32 from = 0;
    QByteArray reply;
};

// Listens on 127.0.0.1 (a port of the kernel's choosing), or where it is
// told, and answers each ArtPoll that reaches it with every reply, in order,
// to the poll's sender, until it is destroyed. Counts the polls it got.
class FakeArtNetNode
{
public:
    explicit FakeArtNetNode(const QList<QByteArray> &replies) : FakeArtNetNode(fromListener(replies)) {}
    explicit FakeArtNetNode(QList<ReplyFrom> replies, quint32 listenAddress = INADDR_LOOPBACK, quint16 listenPort = 0)
        : replies(std::move(replies)), socket(listenPort, listenAddress)
    {
        for (const ReplyFrom &reply : this->replies) {
            if (reply.from && !senders.contains(reply.from))
                senders.insert(reply.from, std::make_shared<UdpReceiver>(0, reply.from));
        }
        thread = std::thread([this] { answer(); });
    }
    ~FakeArtNetNode()
    {
        stopping = true;
        thread.join();
    }

    bool isListening() const { return socket.isBound(); }
    quint16 port() const { return socket.port(); }
    int polls() const { return pollCount; }

private:
    static QList<ReplyFrom> fromListener(const QList<QByteArray> &replies)
    {
        QList<ReplyFrom> from;
        for (const QByteArray &reply : replies)
            from.append({0, reply});
        return from;
    }

    void answer()
    {
        const int fd = socket.descriptor();
        while (!stopping) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            char buffer[1024];
            sockaddr_in sender{};
            socklen_t senderSize = sizeof sender;
            const ssize_t size = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&sender),
                                            &senderSize);
            if (size < 12 || QByteArray(buffer, 10) != artPollBytes().left(10))
                continue;
            ++pollCount;
            for (const ReplyFrom &reply : replies) {
                const int from = reply.from ? senders.value(reply.from)->descriptor() : fd;
                ::sendto(from, reply.reply.constData(), size_t(reply.reply.size()), 0,
                         reinterpret_cast<sockaddr *>(&sender), senderSize);
            }
        }
    }

    const QList<ReplyFrom> replies;
    UdpReceiver socket;
    QHash<quint32, std::shared_ptr<UdpReceiver>> senders;
    std::atomic<bool> stopping{false};
    std::atomic<int> pollCount{0};
    std::thread thread;
};
