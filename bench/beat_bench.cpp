// Sound sync against tracks with known beats: the built program plays each
// track through --audio-file on its own simulated port, and its steps are
// scored against the beats, beside what aubio's own beat tracker (aubiotrack)
// finds in the same file.
//
//   beat_bench [--seconds S] [--at-once N] [--program PATH] [--replay]
//   beat_bench --real DIR [--set tune|aside|all] [--at-once N] [--program PATH] [--replay]
//
// Without --real: the standard generated tracks (clicks and drum loops), S
// seconds of music each. With --real: 45 s of each song that
// bench/render-lmms-demos.sh rendered into DIR, from 20 s in.
//
// --replay plays the tracks through the analysis on a made-up clock instead
// of through the program: the same code, a minute of music in a second, for
// trying changes; the program's own run is the figure that counts.
//
// Per track: beat F-measure (within 70 ms), F at any metrical level (the
// beats, twice as fast, or half as fast on either phase), the time from the
// first beat to the first of four steps in a row within 20 ms of their beats
// (lock), from there on the mean |offset| and the steps per beat, the signed
// mean offset of all hits, the CPU of the analysis as a share of the track's
// length; and aubiotrack's F-measure. With --replay also the bar F: the
// F-measure of a step every bar against the bars' first beats. One "RESULT"
// line per track and a "MEDIAN" line for scripts.

#include "tests/audio/beatmeasures.h"
#include "tests/audio/songs.h"
#include "tests/audio/trackrun.h"
#include "tests/audio/workerreplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr double realFromSeconds = 20;
constexpr double realSeconds = 45;

struct Options
{
    double seconds = 30;
    std::size_t atOnce = 3;
    QString program;
    QString realDir;
    QString set = QStringLiteral("all");
    bool replay = false;
};

struct NamedTrack
{
    QString name;
    Track track;
};

struct Figures
{
    BeatMeasures lumora;
    double cpuPercent = 0;
    double barF = -1;  // with a step every bar, against the bars' first beats (replay only)
    double aubioF = -1;
};

// aubiotrack prints one beat time (seconds) per line; -1 when it failed.
double aubiotrackF(const NamedTrack &named)
{
    const QString file = QDir::tempPath() + QStringLiteral("/lumora-beat-bench-%1-%2.wav")
                             .arg(QCoreApplication::applicationPid())
                             .arg(named.name);
    if (!writeTrackWav(named.track, file).isEmpty())
        return -1;
    QProcess process;
    process.start(QStringLiteral("aubiotrack"), {QStringLiteral("-i"), file});
    const bool ran = process.waitForFinished(120000) && process.exitCode() == 0;
    QFile::remove(file);
    if (!ran) {
        std::fprintf(stderr, "%s: aubiotrack failed: %s\n", qPrintable(named.name), qPrintable(process.errorString()));
        return -1;
    }
    std::vector<double> found;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double seconds = line.trimmed().toDouble(&ok);
        if (ok)
            found.push_back(seconds);
    }
    return measureSteps(secondsToNs(named.track.beatSeconds), secondsToNs(found)).fMeasure;
}

void printHeader()
{
    std::printf("%-34s %5s %6s %6s %7s %8s %8s %6s %6s %7s | %7s\n", "track", "beats", "F", "F any", "lock s", "|off| ms",
                "off ms", "st/bt", "bar F", "cpu %", "aubio F");
}

void printFigures(const QString &name, const Figures &figures)
{
    const BeatMeasures &m = figures.lumora;
    const QByteArray barF = figures.barF >= 0 ? QByteArray::number(figures.barF, 'f', 3) : QByteArray("-");
    std::printf("%-34s %5d %6.3f %6.3f %7.2f %8.1f %+8.1f %6.2f %6s %7.3f | %7.3f\n", qPrintable(name), m.beats,
                m.fMeasure, m.fAnyLevel, m.lockSeconds, m.lockedMeanAbsMs, m.meanOffsetMs, m.stepsPerBeat, barF.constData(),
                figures.cpuPercent, figures.aubioF);
    std::printf("RESULT track=%s beats=%d steps=%d f=%.4f f_any=%.4f lock_s=%.2f locked_abs_ms=%.2f offset_ms=%.2f "
                "steps_per_beat=%.3f bar_f=%.4f cpu_pct=%.4f aubiotrack_f=%.4f\n",
                qPrintable(name), m.beats, m.steps, m.fMeasure, m.fAnyLevel, m.lockSeconds, m.lockedMeanAbsMs,
                m.meanOffsetMs, m.stepsPerBeat, figures.barF, figures.cpuPercent, figures.aubioF);
    std::fflush(stdout);
}

void printMedians(const std::vector<Figures> &all)
{
    std::vector<double> f, fAny, absMs, offsetMs, stepsPerBeat, barF, cpu, aubio;
    int lockedIn8 = 0;
    for (const Figures &figures : all) {
        const BeatMeasures &m = figures.lumora;
        f.push_back(m.fMeasure);
        fAny.push_back(m.fAnyLevel);
        cpu.push_back(figures.cpuPercent);
        barF.push_back(figures.barF);
        aubio.push_back(figures.aubioF);
        if (m.lockSeconds >= 0) {
            absMs.push_back(m.lockedMeanAbsMs);
            offsetMs.push_back(m.meanOffsetMs);
            stepsPerBeat.push_back(m.stepsPerBeat);
        }
        if (m.lockSeconds >= 0 && m.lockSeconds <= 8)
            ++lockedIn8;
    }
    std::printf("%-34s %5s %6.3f %6.3f %7s %8.1f %+8.1f %6.2f %6.3f %7.3f | %7.3f\n", "median", "", median(f),
                median(fAny), "", median(absMs), median(offsetMs), median(stepsPerBeat), median(barF), median(cpu),
                median(aubio));
    std::printf("locked within 8 s: %d of %zu tracks\n", lockedIn8, all.size());
    std::printf("MEDIAN tracks=%zu f=%.4f f_any=%.4f locked_abs_ms=%.2f offset_ms=%.2f steps_per_beat=%.3f "
                "locked_within_8s=%d bar_f=%.4f cpu_pct=%.4f aubiotrack_f=%.4f\n",
                all.size(), median(f), median(fAny), median(absMs), median(offsetMs), median(stepsPerBeat), lockedIn8,
                median(barF), median(cpu), median(aubio));
}

Figures replayed(const NamedTrack &named)
{
    const WorkerReplay run = replayThroughWorker(named.track, 1, true);
    Figures figures;
    figures.lumora = measureSteps(run.beatsNs, run.stepsNs);
    const double seconds = double(named.track.samples.size()) / named.track.sampleRate;
    figures.cpuPercent = 100 * run.analysisCpuSeconds / seconds;
    const WorkerReplay everyBar = replayThroughWorker(named.track, 4, true);
    figures.barF = measureSteps(secondsToNs(named.track.barSeconds, replayFirstFrameNs), everyBar.stepsNs).fMeasure;
    return figures;
}

// Plays the tracks through the program, atOnce at a time; false when a run failed.
bool played(const std::vector<NamedTrack> &tracks, const Options &options, std::vector<Figures> &all)
{
    for (std::size_t first = 0; first < tracks.size(); first += options.atOnce) {
        std::vector<std::unique_ptr<TrackRun>> batch;
        std::vector<double> cpu;
        for (std::size_t i = first; i < tracks.size() && i < first + options.atOnce; ++i) {
            batch.push_back(std::make_unique<TrackRun>(tracks[i].name, tracks[i].track, options.program));
            const QString started = batch.back()->start();
            if (!started.isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(tracks[i].name), qPrintable(started));
                return false;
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
                return false;
            }
            const NamedTrack &named = tracks[first + i];
            Figures figures;
            figures.lumora = measureSteps(run.beatsNs(), run.stepsNs());
            figures.cpuPercent = 100 * cpu[i] / (double(named.track.samples.size()) / named.track.sampleRate);
            figures.aubioF = aubiotrackF(named);
            printFigures(named.name, figures);
            all.push_back(figures);
        }
    }
    return true;
}

bool loadRealSongs(const Options &options, std::vector<NamedTrack> &tracks)
{
    std::vector<Song> songs;
    QString problem = readSongList(options.realDir, songs);
    for (const Song &song : songs) {
        if (!problem.isEmpty())
            break;
        if (options.set != QLatin1String("all") && song.set != options.set)
            continue;
        NamedTrack named{song.name, {}};
        problem = readSongSection(options.realDir, song, realFromSeconds, realSeconds, named.track);
        tracks.push_back(std::move(named));
    }
    if (problem.isEmpty() && tracks.empty())
        problem = QStringLiteral("no songs of the set \"%1\" in %2").arg(options.set, options.realDir);
    if (!problem.isEmpty())
        std::fprintf(stderr, "beat_bench: %s\n", qPrintable(problem));
    return problem.isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    options.program = QCoreApplication::applicationDirPath() + QStringLiteral("/lumora");
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--replay"))
            options.replay = true;
        else if (argument == QLatin1String("--seconds") && hasValue)
            options.seconds = arguments[++i].toDouble();
        else if (argument == QLatin1String("--at-once") && hasValue)
            options.atOnce = std::size_t(std::max(1, arguments[++i].toInt()));
        else if (argument == QLatin1String("--program") && hasValue)
            options.program = arguments[++i];
        else if (argument == QLatin1String("--real") && hasValue)
            options.realDir = arguments[++i];
        else if (argument == QLatin1String("--set") && hasValue)
            options.set = arguments[++i];
        else {
            std::fprintf(stderr, "beat_bench: unknown argument %s\n", qPrintable(argument));
            return 2;
        }
    }

    std::vector<NamedTrack> tracks;
    if (options.realDir.isEmpty()) {
        for (const TrackSpec &spec : standardTracks(options.seconds))
            tracks.push_back({spec.name, makeTrack(spec)});
    } else if (!loadRealSongs(options, tracks)) {
        return 1;
    }

    printHeader();
    std::vector<Figures> all;
    if (options.replay) {
        for (const NamedTrack &named : tracks) {
            Figures figures = replayed(named);
            figures.aubioF = aubiotrackF(named);
            printFigures(named.name, figures);
            all.push_back(figures);
        }
    } else if (!played(tracks, options, all)) {
        return 1;
    }
    printMedians(all);
    return 0;
}
