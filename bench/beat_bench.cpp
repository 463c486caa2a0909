// Sound sync on the standard generated tracks: the built program plays each
// track through --audio-file on its own simulated port; its steps are scored
// against the known beats, beside what aubio's own beat tracker (aubiotrack)
// finds in the same file.
//
//   beat_bench [--seconds S] [--at-once N] [--program PATH]
//
// Per track: beat F-measure (within 70 ms), mean absolute offset of the steps
// once locked, the time from the first beat to the first of four steps in a
// row within 20 ms of their beats (time to lock), the CPU of the analysis thread as a share
// of the track's length; and aubiotrack's F-measure and mean absolute offset.
// One "RESULT" line per track for scripts.

#include "tests/audio/trackrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t lockedWithinNs = 20 * ms;
constexpr std::size_t lockedSteps = 4;

// Seconds from the first beat to the first of lockedSteps steps in a row that
// each lie within lockedWithinNs of a beat: how soon the lamps are on the beat.
double secondsToLock(const std::vector<std::int64_t> &beats, const std::vector<std::int64_t> &steps)
{
    if (beats.empty())
        return -1;
    auto onBeat = [&beats](std::int64_t step) {
        std::int64_t nearest = INT64_MAX;
        for (std::int64_t beat : beats)
            nearest = std::min<std::int64_t>(nearest, std::llabs(step - beat));
        return nearest <= lockedWithinNs;
    };
    std::size_t run = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        run = onBeat(steps[s]) ? run + 1 : 0;
        if (run == lockedSteps)
            return double(steps[s + 1 - lockedSteps] - beats.front()) / 1e9;
    }
    return -1;
}

struct AubioResult
{
    BeatScore score;
    QString problem;
};

// aubiotrack prints one beat time (seconds) per line.
AubioResult aubiotrack(const QString &file, const std::vector<double> &beatSeconds)
{
    AubioResult result;
    QProcess process;
    process.start(QStringLiteral("aubiotrack"), {QStringLiteral("-i"), file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        result.problem = QStringLiteral("aubiotrack failed: %1").arg(process.errorString());
        return result;
    }
    std::vector<std::int64_t> found;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double seconds = line.trimmed().toDouble(&ok);
        if (ok)
            found.push_back(std::int64_t(seconds * 1e9));
    }
    std::vector<std::int64_t> beats;
    for (double beat : beatSeconds)
        beats.push_back(std::int64_t(beat * 1e9));
    result.score = scoreSteps(beats, found);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    double seconds = 30;
    std::size_t atOnce = 3;
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/lumora");
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--seconds"))
            seconds = arguments[i + 1].toDouble();
        else if (arguments[i] == QLatin1String("--at-once"))
            atOnce = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--program"))
            program = arguments[i + 1];
    }

    std::printf("%-18s %5s %6s %9s %8s %8s | %10s %9s\n", "track", "beats", "F", "|off| ms", "lock s",
                "cpu %", "aubio F", "|off| ms");
    const std::vector<TrackSpec> specs = standardTracks(seconds);
    for (std::size_t first = 0; first < specs.size(); first += atOnce) {
        std::vector<std::unique_ptr<TrackRun>> batch;
        std::vector<double> cpu;
        for (std::size_t i = first; i < specs.size() && i < first + atOnce; ++i) {
            batch.push_back(std::make_unique<TrackRun>(specs[i], program));
            const QString started = batch.back()->start();
            if (!started.isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(specs[i].name), qPrintable(started));
                return 1;
            }
            cpu.push_back(0);
        }
        bool allPlayed = false;
        while (!allPlayed) {
            allPlayed = true;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                allPlayed = batch[i]->poll() && allPlayed;
                const double now = namedThreadCpuSeconds(batch[i]->processId(), "lumora-beat");
                if (now >= 0)
                    cpu[i] = now;
            }
            QThread::msleep(200);
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            TrackRun &run = *batch[i];
            const QString finished = run.finish();
            if (!finished.isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(run.spec().name), qPrintable(finished));
                return 1;
            }
            const BeatScore &score = run.score();
            const Track track = makeTrack(run.spec());
            const double trackSeconds = double(track.samples.size()) / track.sampleRate;
            const QString file = QDir::tempPath() + QStringLiteral("/lumora-beat-bench-") + run.spec().name
                + QStringLiteral(".wav");
            writeTrackWav(track, file);
            const AubioResult aubio = aubiotrack(file, track.beatSeconds);
            QFile::remove(file);
            const double lock = secondsToLock(run.beatsNs(), run.stepsNs());
            std::printf("%-18s %5d %6.3f %9.1f %8.2f %8.3f | %10.3f %9.1f%s\n", qPrintable(run.spec().name),
                        score.beats, score.fMeasure, score.lockedMeanAbsMs, lock, 100 * cpu[i] / trackSeconds,
                        aubio.score.fMeasure, aubio.score.lockedMeanAbsMs,
                        aubio.problem.isEmpty() ? "" : qPrintable(QStringLiteral("  (") + aubio.problem + ")"));
            std::printf("RESULT track=%s beats=%d f=%.4f locked_abs_ms=%.2f lock_s=%.2f cpu_pct=%.4f "
                        "aubiotrack_f=%.4f aubiotrack_locked_abs_ms=%.2f\n",
                        qPrintable(run.spec().name), score.beats, score.fMeasure, score.lockedMeanAbsMs, lock,
                        100 * cpu[i] / trackSeconds, aubio.score.fMeasure, aubio.score.lockedMeanAbsMs);
            std::fflush(stdout);
        }
    }
    return 0;
}
