// Standard output that takes nothing (a terminal paused with Ctrl+S, a pipe
// nobody reads) never stops the lamps or the exit: the program plays on, its
// random-change line comes out once the reader resumes, and SIGTERM ends it
// with 0 while the output is still blocked.

#include "tests/e2e/lumorarun.h"

#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int stepTimeoutMs = 5000;
constexpr int lineTimeoutMs = 5000;
// A step a tick (delay 0): well over this many in the time allowed, unless
// the engine waits for the output.
constexpr int stepsWhileBlocked = 50;

// A pipe filled to the brim before the program starts, so that its first
// write to standard output would wait.
class FullPipe
{
public:
    FullPipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        readEnd = fds[0];
        writeEnd = fds[1];
        ::fcntl(writeEnd, F_SETFL, O_NONBLOCK);
        const QByteArray block(4096, 'x');
        ssize_t written;
        while ((written = ::write(writeEnd, block.constData(), size_t(block.size()))) > 0)
            filler += written;
        ::fcntl(readEnd, F_SETFL, O_NONBLOCK);
    }
    ~FullPipe()
    {
        if (readEnd >= 0)
            ::close(readEnd);
        if (writeEnd >= 0)
            ::close(writeEnd);
    }
    bool isValid() const { return readEnd >= 0 && filler > 0; }

    // The program opens the write end through /proc, as its standard output.
    QString writePath() const { return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(writeEnd); }

    // Reads what is there now (the reader resumes).
    QByteArray readNow()
    {
        QByteArray text;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(readEnd, buffer, sizeof buffer)) > 0)
            text.append(buffer, got);
        return text;
    }

    qsizetype filler = 0;

private:
    int readEnd = -1;
    int writeEnd = -1;
};

} // namespace

class TestE2eOutput : public QObject
{
    Q_OBJECT

private slots:
    void blockedOutputStopsNothing_data()
    {
        QTest::addColumn<bool>("readerResumes");
        QTest::newRow("reader resumes") << true;
        QTest::newRow("reader never resumes") << false;
    }

    void blockedOutputStopsNothing()
    {
        QFETCH(bool, readerResumes);
        FullPipe output;
        QVERIFY2(output.isValid(), strerror(errno));
        LumoraRun run(ProgramRun::Output::ErrorsOnly);
        QCOMPARE(run.setUpError(), QString());
        // The first step changes the effect at random and writes its line.
        QVERIFY(run.prepareSettings({{"Random Effect", 1}, {"Random Effect Counter", 0}, {"Delay", 0}}));
        run.setStandardOutputFile(output.writePath());
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());

        QCOMPARE(run.waitForDataWrites(cursor, stepsWhileBlocked, stepTimeoutMs).size(),
                 std::size_t(stepsWhileBlocked));

        if (readerResumes) {
            QByteArray text;
            static const QRegularExpression line(QStringLiteral("^x*rec=\\d+ efect=\\d+ "));
            QVERIFY(LumoraRun::waitUntil([&] {
                text += output.readNow();
                return line.match(QString::fromLatin1(text)).hasMatch();
            }, lineTimeoutMs));
            QCOMPARE(text.left(output.filler), QByteArray(output.filler, 'x'));
        }
        QCOMPARE(run.terminate(), QString());
    }
};

QTEST_GUILESS_MAIN(TestE2eOutput)
#include "tst_e2e_output.moc"
