#pragma once

// What the tests of the DMX outputs share: a clock that only moves when told,
// a record of the messages an output reports, the levels a universe should
// hold, and a comparison of packet fields by name.

#include "port/faultreport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// Shared by the output and the test, so the test can move it on.
struct FakeTime
{
    std::uint64_t nowNs = 1'000'000'000;
};

inline dlportio::Clock fakeClock(const std::shared_ptr<FakeTime> &time)
{
    return [time] { return time->nowNs; };
}

inline dlportio::Reporter recorder(const std::shared_ptr<QStringList> &lines)
{
    return [lines](const std::string &line) { lines->append(QString::fromStdString(line)); };
}

// What a test gives the network outputs it opens: its clock and its record
// of their messages.
struct OutputRig
{
    std::shared_ptr<FakeTime> time = std::make_shared<FakeTime>();
    std::shared_ptr<QStringList> reports = std::make_shared<QStringList>();

    // opener: dlportio::openArtNet or dlportio::openSacn. Null, with the
    // reason as a warning, when the output cannot be opened.
    template <typename Opener>
    auto open(Opener opener, const QString &setting)
    {
        dlportio::OutputProblem problem;
        auto output = opener(setting.toStdString(), fakeClock(time), recorder(reports), problem);
        if (!output)
            qWarning("%s", problem.detail.c_str());
        return output;
    }
};

constexpr std::uint64_t msNs(std::uint64_t milliseconds)
{
    return milliseconds * 1'000'000;
}

// length slots from channel 1: the eight lamps of data on channel.., each
// lit at level, the rest 0.
inline QByteArray lampSlots(int data, int length, int channel = 1, int level = 255)
{
    QByteArray levels(length, '\0');
    for (int lamp = 0; lamp < 8; ++lamp) {
        if ((data >> lamp) & 1)
            levels[channel - 1 + lamp] = char(level);
    }
    return levels;
}

// One field of a published packet layout.
struct PacketField
{
    QString name;
    int offset;
    QByteArray bytes;
};

inline QByteArray bigEndian16(int value)
{
    QByteArray bytes;
    bytes.append(char((value >> 8) & 0xff));
    bytes.append(char(value & 0xff));
    return bytes;
}

// "<name> at <offset>: <got> instead of <expected>" for every field that
// differs, so that a failing comparison names the fields.
inline QStringList fieldMismatches(const QByteArray &packet, const QList<PacketField> &fields)
{
    QStringList mismatches;
    for (const PacketField &field : fields) {
        const QByteArray got = packet.mid(field.offset, field.bytes.size());
        if (got != field.bytes)
            mismatches << QStringLiteral("%1 at %2: %3 instead of %4")
                              .arg(field.name)
                              .arg(field.offset)
                              .arg(QString::fromLatin1(got.toHex(' ')))
                              .arg(QString::fromLatin1(field.bytes.toHex(' ')));
    }
    return mismatches;
}
