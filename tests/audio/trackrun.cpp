#include "tests/audio/trackrun.h"

#include <QRegularExpression>

namespace {
constexpr std::int64_t afterTrackNs = 1'000'000'000;
constexpr int fileStartTimeoutMs = 30000;
}

QVariantMap stepOnPulsesOnly()
{
    return {{QStringLiteral("Synchro"), 1}, {QStringLiteral("Takting Generator"), 0}, {QStringLiteral("Effect"), 0},
            {QStringLiteral("Start"), 1}, {QStringLiteral("Stroboskop"), 0}, {QStringLiteral("Random Effect"), 0}};
}

std::optional<std::int64_t> fileStartFrom(const QByteArray &errorOutput)
{
    static const QRegularExpression line(QStringLiteral("plays from CLOCK_MONOTONIC (\\d+) ns"));
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(errorOutput));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

TrackRun::TrackRun(const TrackSpec &spec, const QString &program)
    : trackSpec(spec), track(makeTrack(spec)), program(program)
{
}

TrackRun::TrackRun(const QString &name, const Track &track, const QString &program)
    : track(track), program(program)
{
    trackSpec.name = name;
}

QString TrackRun::start(const QVariantMap &settings)
{
    if (!run.setUpError().isEmpty())
        return run.setUpError();
    const QString path = run.directory() + QStringLiteral("/") + trackSpec.name + QStringLiteral(".wav");
    const QString written = writeTrackWav(track, path);
    if (!written.isEmpty())
        return written;
    if (!run.prepareSettings(settings))
        return QStringLiteral("settings could not be written");
    run.setArguments({QStringLiteral("--audio-file"), path});
    run.captureErrors();
    cursor = run.port().writeCount();
    const QString started = run.start(program);
    if (!started.isEmpty())
        return started;
    if (!waitUntil([this] { return fileStartFrom(run.errorOutput()).has_value() || !run.isRunning(); },
                   fileStartTimeoutMs))
        return QStringLiteral("no start line from the file input within %1 ms: %2")
            .arg(fileStartTimeoutMs)
            .arg(QString::fromUtf8(run.errorOutput()));
    fileStartNs = fileStartFrom(run.errorOutput());
    if (!fileStartNs)
        return QStringLiteral("the program ended: %1").arg(QString::fromUtf8(run.errorOutput()));
    beats = secondsToNs(track.beatSeconds, *fileStartNs);
    return QString();
}

bool TrackRun::poll()
{
    const dlportio::RegisterWrites writes = run.port().readWrites(cursor);
    lostWrites += writes.lost;
    for (const dlportio::RegisterWrite &write : writes.writes) {
        if (write.address == dlportio::dataAddress && fileStartNs && std::int64_t(write.timeNs) >= *fileStartNs)
            steps.push_back(std::int64_t(write.timeNs));
    }
    const std::int64_t trackNs = std::int64_t(double(track.samples.size()) / track.sampleRate * 1e9);
    return !fileStartNs || std::int64_t(dlportio::monotonicNowNs()) > *fileStartNs + trackNs + afterTrackNs;
}

QString TrackRun::finish()
{
    poll();
    run.errorOutput();
    const QString ended = run.terminate();
    if (lostWrites > 0)
        return QStringLiteral("%1 port writes were lost before they were read").arg(lostWrites);
    result = scoreSteps(beats, steps);
    return ended;
}
