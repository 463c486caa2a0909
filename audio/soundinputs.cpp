#include "audio/soundinputs.h"

#include "audio/pulsemonitorinput.h"
#include "audio/qtcaptureinput.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>

namespace {

const QString qtPrefix = QStringLiteral("qt:");
const QString monitorPrefix = QStringLiteral("monitor:");

QString monitorName(const MonitorSource &monitor)
{
    return QCoreApplication::translate("SoundSync", "Звук компьютера: %1").arg(monitor.description);
}

} // namespace

QList<SoundInputChoice> availableSoundInputs(int monitorTimeoutMs)
{
    QList<SoundInputChoice> choices;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        choices.append({qtPrefix + QString::fromUtf8(device.id()), device.description()});
    for (const MonitorSource &monitor : listMonitorSources(monitorTimeoutMs))
        choices.append({monitorPrefix + monitor.sourceName, monitorName(monitor)});
    return choices;
}

std::unique_ptr<SoundInput> makeSoundInput(const QString &key, MonotonicClock &clock, QString *name, QString *note,
                                           QString *reason)
{
    if (key.startsWith(monitorPrefix)) {
        const QString source = key.mid(monitorPrefix.size());
        *name = source;
        return std::make_unique<PulseMonitorInput>(source, clock);
    }
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    if (key.isEmpty()) {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (!device.isNull()) {
            *name = device.description();
            return std::make_unique<QtCaptureInput>(device, clock);
        }
        // Without a microphone or line input, the default is what the computer plays.
        const QList<MonitorSource> monitors = listMonitorSources(500);
        if (!monitors.isEmpty()) {
            *name = monitorName(monitors.first());
            return std::make_unique<PulseMonitorInput>(monitors.first().sourceName, clock);
        }
        *reason = QStringLiteral("no sound input (is a sound server running?)");
        *note = QCoreApplication::translate("SoundSync",
                                            "Синхронизация по звуку выключена: нет звукового входа (звуковой сервер не запущен?)");
        return nullptr;
    }
    const QByteArray id = key.startsWith(qtPrefix) ? key.mid(qtPrefix.size()).toUtf8() : key.toUtf8();
    for (const QAudioDevice &device : devices) {
        if (device.id() == id) {
            *name = device.description();
            return std::make_unique<QtCaptureInput>(device, clock);
        }
    }
    *reason = QStringLiteral("the sound input %1 is not there").arg(QString::fromUtf8(id));
    *note = QCoreApplication::translate("SoundSync", "Синхронизация по звуку выключена: звуковой вход %1 не найден")
                .arg(QString::fromUtf8(id));
    return nullptr;
}
