#include "audio/pulsemonitorinput.h"

#include "audio/capturetimeline.h"
#include "audio/soundring.h"
#include "engine/monotonicpacer.h"

#include <QCoreApplication>

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

namespace {

constexpr int captureRate = 44100;
// The server hands the sound over in pieces about this long.
constexpr double fragmentSeconds = 0.01;

QString noteFor(const QString &input, const QString &why)
{
    return QCoreApplication::translate("SoundSync", "Синхронизация по звуку выключена: %1 (%2)").arg(why, input);
}

} // namespace

QList<MonitorSource> listMonitorSources(int timeoutMs)
{
    struct Listing
    {
        QList<MonitorSource> found;
        bool done = false;
    } listing;

    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return {};
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Lumora");
    // No autospawn: looking for inputs must not start a sound server.
    if (!context || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        if (context)
            pa_context_unref(context);
        pa_mainloop_free(loop);
        return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pa_operation *operation = nullptr;
    while (!listing.done && std::chrono::steady_clock::now() < deadline) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state))
            break;
        if (state == PA_CONTEXT_READY && !operation) {
            operation = pa_context_get_sink_info_list(
                context,
                [](pa_context *, const pa_sink_info *info, int last, void *data) {
                    auto *listing = static_cast<Listing *>(data);
                    if (last) {
                        listing->done = true;
                        return;
                    }
                    if (info && info->monitor_source_name)
                        listing->found.append({QString::fromUtf8(info->monitor_source_name),
                                               QString::fromUtf8(info->description ? info->description : info->name)});
                },
                &listing);
        }
        // Wait at most 10 ms per round, so the deadline is kept.
        pa_mainloop_prepare(loop, 10'000);
        pa_mainloop_poll(loop);
        pa_mainloop_dispatch(loop);
    }
    if (operation)
        pa_operation_unref(operation);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return listing.done ? listing.found : QList<MonitorSource>{};
}

// Everything that libpulse's thread touches; the callbacks run on that thread.
struct PulseMonitorInput::Connection
{
    QString sourceName;
    QString name;
    MonotonicClock &clock;
    SoundRing &ring;
    SoundInputEvents events;
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    CaptureTimeline timeline{captureRate};
    SoundRingWriter writer;
    std::int64_t framesDelivered = 0;
    bool failed = false;

    Connection(const QString &source, const QString &name, MonotonicClock &clock, SoundRing &ring,
               SoundInputEvents events)
        : sourceName(source), name(name), clock(clock), ring(ring), events(std::move(events)), writer(ring, captureRate)
    {
    }

    void fail(const QString &reason, const QString &why)
    {
        if (failed)
            return;
        failed = true;
        if (events.failed)
            events.failed(QStringLiteral("%1: %2").arg(sourceName, reason), noteFor(name, why), why);
    }

    static void contextChanged(pa_context *context, void *data)
    {
        auto *self = static_cast<Connection *>(data);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->openStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->fail(QStringLiteral("no sound server (%1)").arg(QString::fromUtf8(pa_strerror(pa_context_errno(context)))),
                       QCoreApplication::translate("SoundSync", "нет звукового сервера"));
            break;
        default:
            break;
        }
    }

    void openStream()
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, captureRate, 1};
        stream = pa_stream_new(context, "Lumora sound sync", &spec, nullptr);
        if (!stream) {
            fail(QStringLiteral("cannot make a record stream"), QCoreApplication::translate("SoundSync", "запись не открывается"));
            return;
        }
        pa_stream_set_state_callback(stream, &Connection::streamChanged, this);
        pa_stream_set_read_callback(stream, &Connection::readable, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = std::uint32_t(-1);
        attributes.fragsize = std::uint32_t(fragmentSeconds * captureRate * sizeof(float));
        // Never moved to another source: a monitor that goes away is reported, not replaced.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream, sourceName.toUtf8().constData(), &attributes, flags) < 0)
            fail(QStringLiteral("cannot record"), QCoreApplication::translate("SoundSync", "запись не открывается"));
    }

    static void streamChanged(pa_stream *stream, void *data)
    {
        auto *self = static_cast<Connection *>(data);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            self->fail(QStringLiteral("the input is gone (%1)")
                           .arg(QString::fromUtf8(pa_strerror(pa_context_errno(self->context)))),
                       QCoreApplication::translate("SoundSync", "вход пропал"));
    }

    static void readable(pa_stream *stream, std::size_t, void *data)
    {
        auto *self = static_cast<Connection *>(data);
        const void *samples = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &samples, &bytes) < 0 || bytes == 0)
                return;
            const int frames = int(bytes / sizeof(float));
            if (samples && frames > 0) {
                const std::int64_t firstNs = self->timeline.deliver(self->framesDelivered, frames, self->clock.nowNs());
                self->framesDelivered += frames;
                self->writer.write(static_cast<const float *>(samples), frames, firstNs);
            }
            pa_stream_drop(stream);
        }
    }
};

PulseMonitorInput::PulseMonitorInput(const QString &sourceName, const QString &name, MonotonicClock &clock)
    : sourceName(sourceName), name(name), clock(clock)
{
}

PulseMonitorInput::~PulseMonitorInput()
{
    stop();
}

void PulseMonitorInput::start(SoundRing &ring, SoundInputEvents events)
{
    if (connection)
        return;
    connection = new Connection(sourceName, name, clock, ring, std::move(events));
    Connection &c = *connection;
    c.loop = pa_threaded_mainloop_new();
    if (!c.loop) {
        c.fail(QStringLiteral("no libpulse main loop"), QCoreApplication::translate("SoundSync", "нет звукового сервера"));
        return;
    }
    c.context = pa_context_new(pa_threaded_mainloop_get_api(c.loop), "Lumora");
    pa_context_set_state_callback(c.context, &Connection::contextChanged, &c);
    pa_threaded_mainloop_lock(c.loop);
    if (pa_threaded_mainloop_start(c.loop) < 0
        || pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        c.fail(QStringLiteral("no sound server"), QCoreApplication::translate("SoundSync", "нет звукового сервера"));
    pa_threaded_mainloop_unlock(c.loop);
}

void PulseMonitorInput::stop()
{
    if (!connection)
        return;
    Connection &c = *connection;
    if (c.loop) {
        pa_threaded_mainloop_lock(c.loop);
        c.failed = true;  // no event after stop()
        if (c.stream) {
            pa_stream_set_state_callback(c.stream, nullptr, nullptr);
            pa_stream_set_read_callback(c.stream, nullptr, nullptr);
            pa_stream_disconnect(c.stream);
            pa_stream_unref(c.stream);
        }
        if (c.context) {
            pa_context_set_state_callback(c.context, nullptr, nullptr);
            pa_context_disconnect(c.context);
            pa_context_unref(c.context);
        }
        pa_threaded_mainloop_unlock(c.loop);
        pa_threaded_mainloop_stop(c.loop);
        pa_threaded_mainloop_free(c.loop);
    }
    delete connection;
    connection = nullptr;
}
