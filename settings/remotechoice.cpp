#include "settings/remotechoice.h"

#include "settings/settingskeys.h"
#include "settings/storedarray.h"

#include <QRegularExpression>
#include <QSettings>

#include <memory>

namespace {

const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString pairedAtKey = QStringLiteral("pairedAt");
const QString hashKey = QStringLiteral("tokenSha256");

// The program's own store, where the window keeps everything else.
std::unique_ptr<QSettings> programSettings()
{
    return std::make_unique<QSettings>(QLatin1String(SettingsKey::Organization),
                                       QLatin1String(SettingsKey::Application));
}

} // namespace

remote::ListenChoice RemoteChoice::listenChoice() const
{
    remote::ListenChoice choice;
    choice.port = port;
    for (const QString &address : addresses)
        choice.addresses.push_back(address.toStdString());
    return choice;
}

RemoteChoice loadRemoteChoice(const QSettings &settings)
{
    RemoteChoice choice;
    choice.on = settings.value(SettingsKey::RemoteControl, 0).toInt() != 0;
    const int port = settings.value(SettingsKey::RemoteControlPort, RemoteChoice::defaultPort).toInt();
    choice.port = port >= 1 && port <= 65535 ? port : RemoteChoice::defaultPort;
    choice.addresses = settings.value(SettingsKey::RemoteControlAddresses).toStringList();

    // QSettings reads arrays only from a non-const object.
    QSettings &reader = const_cast<QSettings &>(settings);
    static const QRegularExpression sha256Hex(QStringLiteral("^[0-9a-f]{64}$"));
    const int count = beginReadStoredArray(reader, QLatin1String(SettingsKey::RemoteControlDevices),
                                           RemoteChoice::mostDevices);
    for (int i = 0; i < count; ++i) {
        reader.setArrayIndex(i);
        remote::PairedDevice device;
        device.id = reader.value(idKey).toString().toStdString();
        device.name = reader.value(nameKey).toString().toStdString();
        device.pairedAt = reader.value(pairedAtKey).toString().toStdString();
        const QString hash = reader.value(hashKey).toString();
        if (!sha256Hex.match(hash).hasMatch() || device.id.empty())
            continue;
        device.tokenHash = hash.toStdString();
        choice.devices.push_back(device);
    }
    reader.endArray();
    return choice;
}

void saveRemoteChoice(QSettings &settings, const RemoteChoice &choice)
{
    settings.setValue(SettingsKey::RemoteControl, choice.on ? 1 : 0);
    settings.setValue(SettingsKey::RemoteControlPort, choice.port);
    settings.setValue(SettingsKey::RemoteControlAddresses, choice.addresses);
    settings.remove(QLatin1String(SettingsKey::RemoteControlDevices));
    settings.beginWriteArray(QLatin1String(SettingsKey::RemoteControlDevices), int(choice.devices.size()));
    for (int i = 0; i < int(choice.devices.size()); ++i) {
        const remote::PairedDevice &device = choice.devices[std::size_t(i)];
        settings.setArrayIndex(i);
        settings.setValue(idKey, QString::fromStdString(device.id));
        settings.setValue(nameKey, QString::fromStdString(device.name));
        settings.setValue(pairedAtKey, QString::fromStdString(device.pairedAt));
        settings.setValue(hashKey, QString::fromStdString(device.tokenHash));
    }
    settings.endArray();
}

bool storeRemoteChoice(const RemoteChoice &choice)
{
    const auto settings = programSettings();
    saveRemoteChoice(*settings, choice);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

RemoteChoice storedRemoteChoice()
{
    return loadRemoteChoice(*programSettings());
}
