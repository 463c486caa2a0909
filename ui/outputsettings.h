#pragma once

// The setting strings of the output dialog's forms: made from the forms'
// fields, and read back into them from a stored choice. The strings are the
// driver library's own (port.conf's port= line, DLPORTIO_PORT); the library
// stays the judge of them when a choice is stored.

#include <QString>
#include <QStringList>

#include <optional>

// Where the eight lamps (and the four indicator lines) sit in a DMX universe.
struct DmxPlacement
{
    static constexpr int firstChannel = 1;
    static constexpr int lastChannel = 512;
    static constexpr int lamps = 8;
    static constexpr int indicatorLines = 4;
    static constexpr int lowestLevel = 1;
    static constexpr int highestLevel = 255;

    int channel = firstChannel;  // lamp 1's channel
    int level = highestLevel;    // a lit lamp's level
    bool indicators = false;     // the indicator lines on the four channels after the lamps

    // The highest first channel that leaves room for every channel used.
    static int highestChannel(bool indicators)
    {
        return lastChannel - lamps + 1 - (indicators ? indicatorLines : 0);
    }
};

struct ArtNetOutput
{
    static constexpr int highestUniverse = 32767;  // the 15-bit Port-Address

    QString host;       // an IPv4 address: one node, or a directed broadcast
    QString port;       // empty: the protocol's port
    int universe = 0;
    DmxPlacement dmx;

    // The Port-Address's three parts, as consoles and nodes show them.
    static int net(int universe) { return (universe >> 8) & 0x7F; }
    static int subNet(int universe) { return (universe >> 4) & 0xF; }
    static int universeInSubNet(int universe) { return universe & 0xF; }
};

struct SacnOutput
{
    static constexpr int lowestUniverse = 1;
    static constexpr int highestUniverse = 63999;
    static constexpr int highestPriority = 200;
    static constexpr int defaultPriority = 100;

    bool multicast = true;  // the universe's group; else one receiver
    QString host;           // the receiver's IPv4 address
    QString port;           // empty: the protocol's port
    int universe = lowestUniverse;
    int priority = defaultPriority;
    DmxPlacement dmx;
};

struct UsbDmxOutput
{
    QString device;  // /dev/ttyUSB0, or a /dev/serial/by-id name
    DmxPlacement dmx;
};

QString settingText(const ArtNetOutput &output);
QString settingText(const SacnOutput &output);
QString settingText(const UsbDmxOutput &output);
QString simulatedPortSetting(const QString &file);

// A stored setting of that kind read back; nothing when it is not one.
// Options that are out of range or unknown leave the defaults: the form then
// shows what it can, and the library said what was wrong when it chose.
std::optional<ArtNetOutput> readArtNetSetting(const QString &setting);
std::optional<SacnOutput> readSacnSetting(const QString &setting);
std::optional<UsbDmxOutput> readUsbDmxSetting(const QString &setting);
// The simulated port's file; empty for "sim", the library's own file.
std::optional<QString> readSimulatedPortSetting(const QString &setting);

// An IPv4 address in dotted-quad form, as the library takes it (no names).
bool isIpv4Address(const QString &text);

// Several outputs that play together, and the other way round.
QString joinedOutputs(const QStringList &settings);
QStringList separateOutputs(const QString &setting);
