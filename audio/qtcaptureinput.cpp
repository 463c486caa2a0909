#include "audio/qtcaptureinput.h"

#include "audio/capturetimeline.h"
#include "audio/soundring.h"
#include "engine/monotonicpacer.h"

#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// The sound server hands sound over in pieces about this long: short enough
// for the beat, long enough not to wake the thread needlessly.
constexpr double bufferSeconds = 0.02;
// An input that has given nothing for this long is taken as gone; it is
// looked at twice in that time.
constexpr int silentDeviceMs = 2000;

QString noteFor(const QString &name, const QString &why)
{
    return QCoreApplication::translate("SoundSync", "Синхронизация по звуку выключена: вход «%1» %2").arg(name, why);
}

// Lives on the capture thread: the audio source, its reads and its faults.
class Capture : public QObject
{
public:
    Capture(const QAudioDevice &device, MonotonicClock &clock, SoundRing &ring, SoundInputEvents events)
        : device(device), clock(clock), ring(ring), events(std::move(events))
    {
    }

    void begin()
    {
        QAudioFormat format = device.preferredFormat();
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            format = device.preferredFormat();
        source = new QAudioSource(device, format, this);
        source->setBufferSize(int(format.bytesForDuration(qint64(bufferSeconds * 1e6))));
        QObject::connect(source, &QAudioSource::stateChanged, this, [this](QAudio::State) { checkState(); });
        io = source->start();
        if (!io || source->error() != QAudio::NoError) {
            fail(QStringLiteral("cannot be opened"),
                 QCoreApplication::translate("SoundSync", "не открывается"));
            return;
        }
        this->format = source->format();
        timeline = std::make_unique<CaptureTimeline>(this->format.sampleRate());
        writer = std::make_unique<SoundRingWriter>(ring, this->format.sampleRate());
        QObject::connect(io, &QIODevice::readyRead, this, [this] { read(); });
        watchdog = new QTimer(this);
        QObject::connect(watchdog, &QTimer::timeout, this, [this] { checkAlive(); });
        watchdog->start(silentDeviceMs / 2);
    }

private:
    void read()
    {
        const QByteArray bytes = io->readAll();
        const int bytesPerFrame = format.bytesPerFrame();
        const int channels = format.channelCount();
        if (bytesPerFrame <= 0 || channels <= 0)
            return;
        const int frames = int(bytes.size() / bytesPerFrame);
        if (frames == 0)
            return;
        lastDataNs = clock.nowNs();
        mono.resize(std::size_t(frames));
        const char *data = bytes.constData();
        for (int frame = 0; frame < frames; ++frame) {
            float sum = 0;
            for (int channel = 0; channel < channels; ++channel)
                sum += format.normalizedSampleValue(data + frame * bytesPerFrame + channel * format.bytesPerSample());
            mono[std::size_t(frame)] = sum / float(channels);
        }
        const std::int64_t firstNs = timeline->deliver(framesDelivered, frames, lastDataNs);
        framesDelivered += frames;
        writer->write(mono.data(), frames, firstNs);
    }

    void checkState()
    {
        if (source && source->error() != QAudio::NoError)
            fail(QStringLiteral("stopped with error %1").arg(int(source->error())),
                 QCoreApplication::translate("SoundSync", "пропал"));
    }

    void checkAlive()
    {
        // The sound server moves the capture of an input that is unplugged to
        // another input; Qt does not tell, but the input leaves its list.
        if (!isListed()) {
            fail(QStringLiteral("is no longer there"), QCoreApplication::translate("SoundSync", "пропал"));
            return;
        }
        if (lastDataNs == 0)
            lastDataNs = clock.nowNs();
        if (clock.nowNs() - lastDataNs > std::int64_t(silentDeviceMs) * 1'000'000)
            fail(QStringLiteral("gave no sound for %1 ms").arg(silentDeviceMs),
                 QCoreApplication::translate("SoundSync", "не даёт звука"));
    }

    // Qt's sound backend keeps its list of inputs under a lock of its own, so
    // this thread may read it.
    bool isListed() const
    {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        return std::any_of(inputs.begin(), inputs.end(),
                           [this](const QAudioDevice &input) { return input.id() == device.id(); });
    }

    void fail(const QString &reason, const QString &why)
    {
        if (failed)
            return;
        failed = true;
        if (watchdog)
            watchdog->stop();
        if (source)
            source->stop();
        if (events.failed)
            events.failed(QStringLiteral("input %1 %2").arg(device.description(), reason),
                          noteFor(device.description(), why), why);
    }

    QAudioDevice device;
    MonotonicClock &clock;
    SoundRing &ring;
    SoundInputEvents events;
    QAudioSource *source = nullptr;
    QIODevice *io = nullptr;
    QTimer *watchdog = nullptr;
    QAudioFormat format;
    std::unique_ptr<CaptureTimeline> timeline;
    std::unique_ptr<SoundRingWriter> writer;
    std::vector<float> mono;
    std::int64_t framesDelivered = 0;
    std::int64_t lastDataNs = 0;
    bool failed = false;
};

} // namespace

QtCaptureInput::QtCaptureInput(const QAudioDevice &device, MonotonicClock &clock) : device(device), clock(clock)
{
}

QtCaptureInput::~QtCaptureInput()
{
    stop();
}

void QtCaptureInput::start(SoundRing &ring, SoundInputEvents events)
{
    if (thread)
        return;
    thread = new QThread;
    thread->setObjectName(QStringLiteral("sound capture"));
    auto *capture = new Capture(device, clock, ring, std::move(events));
    capture->moveToThread(thread);
    QObject::connect(thread, &QThread::started, capture, [capture] { capture->begin(); });
    QObject::connect(thread, &QThread::finished, capture, &QObject::deleteLater);
    thread->start();
}

// The capture's objects go with the thread's event loop, on that thread.
void QtCaptureInput::stop()
{
    if (!thread)
        return;
    thread->quit();
    thread->wait();
    delete thread;
    thread = nullptr;
}
