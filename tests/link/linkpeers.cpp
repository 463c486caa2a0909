#include "tests/link/linkpeers.h"

#include "tests/support/programrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int keyTimeoutMs = 3000;
constexpr int endTimeoutMs = 5000;
constexpr int sessionHeadStartMs = 1500;

void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(endTimeoutMs)) {
        process.kill();
        process.waitForFinished(endTimeoutMs);
    }
}

// Whole lines, ended by a newline or (LinkHut's state line) a carriage return.
QList<QByteArray> takeLines(QByteArray &pending, const QByteArray &more)
{
    pending += more;
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (pending[i] == '\n' || pending[i] == '\r') {
            lines << pending.mid(start, i - start);
            start = i + 1;
        }
    }
    pending.remove(0, start);
    return lines;
}

// What the process wrote so far; no event loop runs while the tests poll.
QByteArray outputSoFar(QProcess &process)
{
    process.waitForReadyRead(0);
    return process.readAllStandardOutput();
}

} // namespace

JackServer::JackServer()
    : serverName(QStringLiteral("lumora-link-%1").arg(QCoreApplication::applicationPid()))
{
}

JackServer::~JackServer()
{
    end(process);
}

QString JackServer::start()
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No D-Bus request for the sound card: the dummy driver needs none.
    environment.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("jackd"), {QStringLiteral("-n"), serverName, QStringLiteral("-d"),
                                            QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                                            QStringLiteral("-p"), QStringLiteral("512")});
    if (!process.waitForStarted())
        return QStringLiteral("jackd did not start: %1").arg(process.errorString());
    QProcess wait;
    wait.setProcessChannelMode(QProcess::ForwardedChannels);
    wait.start(QStringLiteral("jack_wait"), {QStringLiteral("-s"), serverName, QStringLiteral("-w"), QStringLiteral("-t"),
                                             QString::number(startTimeoutMs / 1000)});
    if (!wait.waitForFinished(startTimeoutMs + endTimeoutMs) || wait.exitCode() != 0)
        return QStringLiteral("the JACK server %1 did not come up").arg(serverName);
    return QString();
}

LinkHut::~LinkHut()
{
    end(process);
}

QString LinkHut::start(double startBpm)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("JACK_DEFAULT_SERVER"), jack.name());
    environment.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("LinkHut"), {});
    if (!process.waitForStarted())
        return QStringLiteral("LinkHut did not start: %1").arg(process.errorString());
    if (!waitUntil([this] { return readState() || process.state() == QProcess::NotRunning; }, startTimeoutMs)
        || process.state() == QProcess::NotRunning)
        return QStringLiteral("LinkHut showed no state line (is the JACK server %1 up?)").arg(jack.name());
    if (!enabled && !pressUntil('a', [this] { return enabled; }))
        return QStringLiteral("LinkHut did not enable Link");
    QElapsedTimer sinceEnabled;
    sinceEnabled.start();
    const QString tempoSet = setTempo(startBpm);
    if (!tempoSet.isEmpty())
        return tempoSet;
    // When two sessions meet, Link keeps the one that has run longer, by
    // more than half a second; closer, a coin decides. LinkHut's session,
    // begun when Link was enabled, is to be the one that the others join.
    waitUntil([&sinceEnabled] { return sinceEnabled.hasExpired(sessionHeadStartMs); }, sessionHeadStartMs + 1000);
    return QString();
}

QString LinkHut::setTempo(double wanted)
{
    while (std::fabs(bpm - wanted) > 0.01) {
        const double before = bpm;
        if (!pressUntil(bpm < wanted ? 'e' : 'w', [this, before] { return std::fabs(bpm - before) > 0.01; }))
            return QStringLiteral("LinkHut's tempo stays %1, not %2").arg(bpm).arg(wanted);
    }
    return QString();
}

// One key, then its effect awaited: LinkHut reads the tempo it changes from
// the session, so a second key before the first has shown would be lost.
bool LinkHut::pressUntil(char key, const std::function<bool()> &done)
{
    process.write(QByteArray(1, key));
    return waitUntil([this, &done] {
        readState();
        return done();
    }, keyTimeoutMs);
}

bool LinkHut::quit()
{
    process.write("q");
    process.closeWriteChannel();
    return process.waitForFinished(endTimeoutMs);
}

int LinkHut::peers()
{
    readState();
    return peerCount;
}

double LinkHut::tempo()
{
    readState();
    return bpm;
}

// "yes     | 1         | 4       | no  [stopped]   | 128.00  | 10.68   | XXXO"
bool LinkHut::readState()
{
    static const QRegularExpression stateLine(
        QStringLiteral("^\\s*(yes|no)\\s*\\|\\s*(\\d+)\\s*\\|[^|]*\\|[^|]*\\|\\s*([0-9.]+)\\s*\\|"));
    bool found = false;
    for (const QByteArray &line : takeLines(pending, outputSoFar(process))) {
        const QRegularExpressionMatch match = stateLine.match(QString::fromLatin1(line));
        if (!match.hasMatch())
            continue;
        enabled = match.captured(1) == QLatin1String("yes");
        peerCount = match.captured(2).toInt();
        bpm = match.captured(3).toDouble();
        found = true;
    }
    return found;
}

LinkProbe::~LinkProbe()
{
    stop();
}

QString LinkProbe::start()
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    if (!process.waitForStarted())
        return QStringLiteral("the probe %1 did not start: %2").arg(program, process.errorString());
    if (!waitUntil([this] { poll(); return peerCount >= 0; }, startTimeoutMs))
        return QStringLiteral("the probe wrote nothing");
    return QString();
}

void LinkProbe::poll()
{
    for (const QByteArray &line : takeLines(pending, outputSoFar(process))) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 3)
            continue;
        if (words[0] == "peers") {
            peerCount = words[1].toInt();
            peerChanges.emplace_back(peerCount, words[2].toLongLong());
        } else if (words[0] == "tempo") {
            bpm = words[1].toDouble();
            tempoChanges.emplace_back(bpm, words[2].toLongLong());
        } else if (words[0] == "beat") {
            beatList.push_back({words[1].toInt(), words[2].toLongLong()});
        }
    }
}

void LinkProbe::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(endTimeoutMs))
        end(process);
    poll();
}

std::optional<std::int64_t> LinkProbe::peersReachedNs(int count, std::int64_t afterNs) const
{
    for (const auto &[peers, ns] : peerChanges) {
        if (peers == count && ns >= afterNs)
            return ns;
    }
    return std::nullopt;
}

std::optional<std::int64_t> LinkProbe::tempoReachedNs(double wanted) const
{
    for (const auto &[tempo, ns] : tempoChanges) {
        if (std::fabs(tempo - wanted) <= 0.01)
            return ns;
    }
    return std::nullopt;
}

StepOffsets offsetsFromBeats(const std::vector<std::int64_t> &stepsNs, const std::vector<ProbeBeat> &beats,
                             int beatsPerPulse, std::int64_t fromNs, std::int64_t untilNs)
{
    std::vector<std::int64_t> judged;
    for (const ProbeBeat &beat : beats) {
        if (beat.place % beatsPerPulse == 0)
            judged.push_back(beat.timeNs);
    }
    std::sort(judged.begin(), judged.end());
    judged.erase(std::unique(judged.begin(), judged.end()), judged.end());
    StepOffsets result;
    for (std::int64_t beat : judged)
        result.beats += beat >= fromNs && beat < untilNs ? 1 : 0;
    if (judged.empty())
        return result;
    for (std::int64_t step : stepsNs) {
        if (step < fromNs || step >= untilNs)
            continue;
        ++result.steps;
        const auto after = std::lower_bound(judged.begin(), judged.end(), step);
        std::int64_t nearest = after == judged.end() ? judged.back() : *after;
        if (after != judged.begin() && (after == judged.end() || step - *(after - 1) < *after - step))
            nearest = *(after - 1);
        result.offsetsMs.push_back(double(step - nearest) / 1e6);
    }
    std::vector<double> sorted;
    for (double offset : result.offsetsMs)
        sorted.push_back(std::fabs(offset));
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        result.medianAbsMs = sorted[sorted.size() / 2];
        result.p99AbsMs = sorted[std::min(sorted.size() - 1, std::size_t(std::ceil(0.99 * double(sorted.size())) - 1))];
        result.largestAbsMs = sorted.back();
    }
    return result;
}
