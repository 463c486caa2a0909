#include "audio/soundinputs.h"

#include "audio/pulsemonitorinput.h"
#include "audio/qtcaptureinput.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>

namespace {

const QString qtPrefix = QStringLiteral("qt:");
const QString monitorPrefix = QStringLiteral("monitor:");

QString monitorName(const QString &output)
{
    return QCoreApplication::translate("SoundSync", "Звук компьютера: %1").arg(output);
}

// PulseAudio's (and PipeWire's) name for the monitor of the default output.
const QString defaultMonitor = QStringLiteral("@DEFAULT_MONITOR@");

} // namespace

QList<SoundInputChoice> qtSoundInputs()
{
    QList<SoundInputChoice> choices;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        choices.append({qtPrefix + QString::fromUtf8(device.id()), device.description()});
    return choices;
}

QList<SoundInputChoice> monitorSoundInputs(int timeoutMs)
{
    QList<SoundInputChoice> choices;
    for (const MonitorSource &monitor : listMonitorSources(timeoutMs))
        choices.append({monitorPrefix + monitor.sourceName, monitorName(monitor.description)});
    return choices;
}

std::unique_ptr<SoundInput> makeSoundInput(const QString &key, MonotonicClock &clock, QString *name, QString *note,
                                           QString *reason)
{
    if (key.startsWith(monitorPrefix)) {
        const QString source = key.mid(monitorPrefix.size());
        *name = source;
        return std::make_unique<PulseMonitorInput>(source, *name, clock);
    }
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    if (key.isEmpty()) {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (!device.isNull()) {
            *name = device.description();
            return std::make_unique<QtCaptureInput>(device, clock);
        }
        // Without a microphone or line input, the default is what the computer plays.
        *name = QCoreApplication::translate("SoundSync", "Звук компьютера");
        return std::make_unique<PulseMonitorInput>(defaultMonitor, *name, clock);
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
