// The random-change lines never hold the engine up: with an output that takes
// nothing (a pipe nobody reads, like a terminal paused with Ctrl+S) the ticks
// do exactly what they do with an output that keeps up, and the lines come out
// once the reader resumes; what did not fit is counted and told, and a reader
// that goes away ends the lines, not the program.

#include "engine/changelines.h"
#include "enginerun.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int changes = 600;  // well beyond the ring

// A pipe whose ends close with it.
struct Pipe
{
    int readEnd = -1;
    int writeEnd = -1;

    Pipe()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            qFatal("no pipe: %s", strerror(errno));
        readEnd = fds[0];
        writeEnd = fds[1];
    }
    ~Pipe()
    {
        closeRead();
        if (writeEnd >= 0)
            ::close(writeEnd);
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    void closeRead()
    {
        if (readEnd >= 0)
            ::close(readEnd);
        readEnd = -1;
    }

    // Fills the pipe until a further write would wait; answers the bytes written.
    qsizetype fill()
    {
        const int flags = ::fcntl(writeEnd, F_GETFL);
        ::fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
        const QByteArray block(4096, 'x');
        qsizetype total = 0;
        for (;;) {
            const ssize_t written = ::write(writeEnd, block.constData(), size_t(block.size()));
            if (written <= 0)
                break;
            total += written;
        }
        ::fcntl(writeEnd, F_SETFL, flags);  // blocking again, as a terminal is
        return total;
    }

    // Reads exactly count bytes, waiting for them.
    QByteArray readExactly(qsizetype count)
    {
        QByteArray text;
        char buffer[4096];
        while (text.size() < count) {
            const ssize_t got = ::read(readEnd, buffer, size_t(qMin<qsizetype>(sizeof buffer, count - text.size())));
            if (got <= 0)
                break;
            text.append(buffer, got);
        }
        return text;
    }

    // Whatever the pipe holds now (the writer must be gone or idle).
    QByteArray readAvailable()
    {
        const int flags = ::fcntl(readEnd, F_GETFL);
        ::fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
        QByteArray text;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(readEnd, buffer, sizeof buffer)) > 0)
            text.append(buffer, got);
        ::fcntl(readEnd, F_SETFL, flags);
        return text;
    }
};

// One random change at every tick, as in the engine test of the sequence.
void tickWithAChange(EngineRun &run)
{
    run.shared.randomEffectCounter.store(0);
    run.state.tickCountdown = 0;
    run.tick();
}

void setUpForChanges(EngineRun &run)
{
    run.shared.delayTicks.store(3);
    run.shared.randomEffect.store(1);
}

// The lines of an output, each "rec=N efect=M ".
QList<QByteArray> changeLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = text.indexOf("rec=");
    while (start >= 0) {
        const qsizetype next = text.indexOf("rec=", start + 1);
        lines << text.mid(start, next < 0 ? -1 : next - start);
        start = next;
    }
    return lines;
}

// Whether every line of part appears in whole, in the same order.
bool inOrderWithin(const QList<QByteArray> &part, const QList<QByteArray> &whole)
{
    qsizetype at = 0;
    for (const QByteArray &line : part) {
        while (at < whole.size() && whole[at] != line)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

} // namespace

class TestChangeLines : public QObject
{
    Q_OBJECT

private slots:
    void blockedOutputLeavesTheTicksAlone();
    void linesReachTheOutput_data();
    void linesReachTheOutput();
};

void TestChangeLines::blockedOutputLeavesTheTicksAlone()
{
    // The same run with an output that keeps up: what each tick must do.
    EngineRun reference;
    setUpForChanges(reference);
    for (int i = 0; i < changes; ++i)
        tickWithAChange(reference);

    Pipe output;
    Pipe notices;
    const qsizetype filler = output.fill();
    QVERIFY(filler > 0);
    auto writer = std::make_unique<ChangeLineWriter>(output.writeEnd, notices.writeEnd);
    EngineRun blocked;
    setUpForChanges(blocked);
    blocked.state.changeLog = writer.get();

    std::atomic<bool> finished{false};
    std::thread engine([&] {
        for (int i = 0; i < changes; ++i)
            tickWithAChange(blocked);
        finished = true;
    });
    // Not a timing check: only a guard against waiting for ever on the old way.
    QDeadlineTimer guard(std::chrono::seconds(20));
    while (!finished && !guard.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool tickedThrough = finished;
    if (!tickedThrough)
        output.readExactly(filler);  // let a waiting engine go before failing
    engine.join();
    QVERIFY2(tickedThrough, "the ticks waited for an output that took nothing");
    QCOMPARE(blocked.port.events, reference.port.events);

    // The reader resumes: the filler, then the lines that were kept, in order.
    QCOMPARE(output.readExactly(filler), QByteArray(filler, 'x'));
    writer.reset();  // writes what it holds, then ends
    // The ring takes the lines in order until it is full, and only then are
    // lines lost: the first ring's worth arrive whole. The writer thread holds
    // one more line, the one it could not write: the next one when it was
    // already waiting, or a later one when it took its first line only after
    // some were lost (a busy machine). Either way nothing arrives out of order.
    const QList<QByteArray> arrived = changeLines(output.readAvailable());
    const QList<QByteArray> expected = changeLines(reference.printed());
    const int kept = int(arrived.size());
    const qsizetype ringLines = qsizetype(ChangeLineWriter::capacity);
    QVERIFY2(kept >= ringLines, qPrintable(QString::number(kept)));
    QCOMPARE(arrived.mid(0, ringLines), expected.mid(0, ringLines));
    QVERIFY2(inOrderWithin(arrived.mid(ringLines), expected.mid(ringLines)),
             qPrintable(QString::fromLatin1(arrived.mid(ringLines).join())));
    const int lost = changes - kept;
    QCOMPARE(notices.readAvailable(),
             QStringLiteral("Lumora: %1 random-change line(s) not written: the output did not take them in time\n")
                 .arg(lost)
                 .toLatin1());
}

void TestChangeLines::linesReachTheOutput_data()
{
    QTest::addColumn<bool>("readerGone");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("notice");
    QTest::newRow("reader keeps up") << false << QByteArray("rec=0 efect=3 rec=16383 efect=16 rec=7 efect=0 ")
                                     << QByteArray();
    // Without SIGPIPE blocked in the writer, the test program would die here.
    QTest::newRow("reader gone") << true << QByteArray()
                                 << QByteArray("Lumora: the output was closed; random-change lines are no longer written\n");
}

void TestChangeLines::linesReachTheOutput()
{
    QFETCH(bool, readerGone);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, notice);
    Pipe lines;
    Pipe notices;
    QByteArray arrived;
    std::uint64_t lost = 0;
    {
        if (readerGone)
            lines.closeRead();
        ChangeLineWriter writer(lines.writeEnd, notices.writeEnd);
        writer.post(0, 3);
        writer.post(16383, 16);
        writer.post(7, 0);
        // A closed output is told about once, not at every later change.
        QTRY_COMPARE(writer.lost(), std::uint64_t(readerGone ? 3 : 0));
        if (readerGone) {
            writer.post(1, 1);
            QTRY_COMPARE(writer.lost(), std::uint64_t(4));
        }
        lost = writer.lost();
    }
    if (!readerGone)
        arrived = lines.readAvailable();
    QCOMPARE(arrived, output);
    QCOMPARE(lost, std::uint64_t(readerGone ? 4 : 0));
    QCOMPARE(notices.readAvailable(), notice);
}

QTEST_GUILESS_MAIN(TestChangeLines)
#include "tst_changelines.moc"
