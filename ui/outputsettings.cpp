#include "ui/outputsettings.h"

#include <QUrlQuery>

#include <algorithm>

namespace {

const QLatin1String artNetScheme("artnet:");
const QLatin1String sacnScheme("sacn:");
const QLatin1String usbDmxScheme("dmxusb:");
const QLatin1String simulatedScheme("sim:");
const QLatin1String multicastTarget("multicast");
const QLatin1Char outputSeparator('+');

// The options a setting carries after '?', each only where it differs from
// the default, so that the string reads as the README writes it.
class Options
{
public:
    void add(const char *key, int value, int defaultValue)
    {
        if (value != defaultValue)
            parts << QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(value);
    }
    void add(const DmxPlacement &dmx)
    {
        const DmxPlacement defaults;
        add("channel", dmx.channel, defaults.channel);
        add("level", dmx.level, defaults.level);
        add("indicators", dmx.indicators ? 1 : 0, 0);
    }
    QString text() const { return parts.isEmpty() ? QString() : QLatin1Char('?') + parts.join(QLatin1Char('&')); }

private:
    QStringList parts;
};

QString withPort(const QString &host, const QString &port)
{
    return port.isEmpty() ? host : host + QLatin1Char(':') + port;
}

struct SettingParts
{
    QString target;
    QUrlQuery options;
};

std::optional<SettingParts> splitSetting(const QString &setting, QLatin1String scheme)
{
    if (!setting.startsWith(scheme))
        return std::nullopt;
    const QString rest = setting.mid(scheme.size());
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    SettingParts parts;
    parts.target = question < 0 ? rest : rest.left(question);
    if (question >= 0)
        parts.options = QUrlQuery(rest.mid(question + 1));
    return parts;
}

// An option's value when it is a whole number within the range; else the default stays.
void readOption(const QUrlQuery &options, const char *key, int lowest, int highest, int &value)
{
    bool ok = false;
    const int number = options.queryItemValue(QLatin1String(key)).toInt(&ok);
    if (ok && number >= lowest && number <= highest)
        value = number;
}

DmxPlacement readPlacement(const QUrlQuery &options)
{
    DmxPlacement dmx;
    int indicators = 0;
    readOption(options, "indicators", 0, 1, indicators);
    dmx.indicators = indicators == 1;
    readOption(options, "channel", DmxPlacement::firstChannel, DmxPlacement::highestChannel(dmx.indicators),
               dmx.channel);
    readOption(options, "level", DmxPlacement::lowestLevel, DmxPlacement::highestLevel, dmx.level);
    return dmx;
}

// "HOST[:PORT]" into its two parts.
void splitHostPort(const QString &target, QString &host, QString &port)
{
    const qsizetype colon = target.indexOf(QLatin1Char(':'));
    host = colon < 0 ? target : target.left(colon);
    port = colon < 0 ? QString() : target.mid(colon + 1);
}

} // namespace

bool isIpv4Address(const QString &text)
{
    // Four decimal numbers 0..255, no leading zeros (which read as octal
    // elsewhere), as the library's inet_pton takes them.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        const bool digits = !part.isEmpty() && part.size() <= 3
            && std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits || (part.size() > 1 && part.startsWith(QLatin1Char('0'))) || part.toInt() > 255)
            return false;
    }
    return true;
}

QString settingText(const ArtNetOutput &output)
{
    Options options;
    options.add("universe", output.universe, 0);
    options.add(output.dmx);
    return artNetScheme + withPort(output.host, output.port) + options.text();
}

QString settingText(const SacnOutput &output)
{
    Options options;
    options.add("universe", output.universe, SacnOutput::lowestUniverse);
    options.add(output.dmx);
    options.add("priority", output.priority, SacnOutput::defaultPriority);
    const QString host = output.multicast ? QString(multicastTarget) : output.host;
    return sacnScheme + withPort(host, output.port) + options.text();
}

QString settingText(const UsbDmxOutput &output)
{
    Options options;
    options.add(output.dmx);
    return usbDmxScheme + output.device + options.text();
}

QString simulatedPortSetting(const QString &file)
{
    return simulatedScheme + file;
}

std::optional<ArtNetOutput> readArtNetSetting(const QString &setting)
{
    const std::optional<SettingParts> parts = splitSetting(setting, artNetScheme);
    if (!parts)
        return std::nullopt;
    ArtNetOutput output;
    splitHostPort(parts->target, output.host, output.port);
    readOption(parts->options, "universe", 0, ArtNetOutput::highestUniverse, output.universe);
    output.dmx = readPlacement(parts->options);
    return output;
}

std::optional<SacnOutput> readSacnSetting(const QString &setting)
{
    const std::optional<SettingParts> parts = splitSetting(setting, sacnScheme);
    if (!parts)
        return std::nullopt;
    SacnOutput output;
    QString host;
    splitHostPort(parts->target, host, output.port);
    output.multicast = host == multicastTarget;
    if (!output.multicast)
        output.host = host;
    readOption(parts->options, "universe", SacnOutput::lowestUniverse, SacnOutput::highestUniverse, output.universe);
    readOption(parts->options, "priority", 0, SacnOutput::highestPriority, output.priority);
    output.dmx = readPlacement(parts->options);
    return output;
}

std::optional<UsbDmxOutput> readUsbDmxSetting(const QString &setting)
{
    const std::optional<SettingParts> parts = splitSetting(setting, usbDmxScheme);
    if (!parts)
        return std::nullopt;
    UsbDmxOutput output;
    output.device = parts->target;
    output.dmx = readPlacement(parts->options);
    return output;
}

std::optional<QString> readSimulatedPortSetting(const QString &setting)
{
    if (setting == simulatedScheme.chopped(1))
        return QString();  // the library's own file
    if (!setting.startsWith(simulatedScheme))
        return std::nullopt;
    return setting.mid(simulatedScheme.size());
}

QString joinedOutputs(const QStringList &settings)
{
    return settings.join(outputSeparator);
}

QStringList separateOutputs(const QString &setting)
{
    QStringList outputs;
    for (const QString &part : setting.split(outputSeparator, Qt::SkipEmptyParts))
        outputs << part.trimmed();
    return outputs;
}
