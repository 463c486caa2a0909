// Starting the program again: the new program waits until the one that
// started it has ended (so it finds the single-instance lock and the port
// free), gets the same arguments, and a program started any other way does
// not wait or touch a descriptor that is not a restart's pipe.

#include "app/programrestart.h"
#include "tests/support/programrun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

class ProgramRestartTest : public QObject
{
    Q_OBJECT

private slots:
    void newProgramWaitsForTheOldOne();
    void plainStartDoesNotWait();
    void strayValueIsNotRead();
    void givesUpWhenTheOldOneLivesOn();
    void waitsForTheProcessAfterItsPipe_data();
    void waitsForTheProcessAfterItsPipe();
};

void ProgramRestartTest::newProgramWaitsForTheOldOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    const QStringList arguments{dir.path(), QStringLiteral("two words"), QStringLiteral("-platform"),
                                QStringLiteral("offscreen"), QStringLiteral("--minimized")};
    first.start(QStringLiteral(RESTART_HELPER), arguments);
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);

    const QString resultPath = dir.filePath(QStringLiteral("result"));
    QVERIFY2(waitUntil([&] { return QFile::exists(resultPath); }, 30000), "the second program wrote nothing");
    QFile result(resultPath);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(result.readAll()),
             QStringLiteral("waited=1\nclaim=first\nport=free\nfirst=ended\nvariable=\narguments=")
                 + arguments.join(QLatin1Char('|')) + QLatin1Char('\n'));
}

void ProgramRestartTest::plainStartDoesNotWait()
{
    qunsetenv(restartWaitVariable);
    QCOMPARE(waitForProgramBeforeRestart(60000), true);
}

// A value that names a descriptor which is no pipe (or a standard stream) is
// left alone: the descriptor stays open for whoever owns it.
void ProgramRestartTest::strayValueIsNotRead()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    const int fd = int(file.handle());
    QVERIFY(fd > 2);
    for (const QByteArray &value : {QByteArray::number(fd), QByteArray("0"), QByteArray("x")}) {
        qputenv(restartWaitVariable, value);
        QCOMPARE(waitForProgramBeforeRestart(60000), true);
        QCOMPARE(qEnvironmentVariableIsSet(restartWaitVariable), false);
    }
    QCOMPARE(fcntl(fd, F_GETFD) != -1, true);
}

// The writing end stays open here, as in an old program that hangs on its
// way out: the wait ends at its limit and says so.
void ProgramRestartTest::givesUpWhenTheOldOneLivesOn()
{
    int ends[2];
    QCOMPARE(pipe(ends), 0);
    qputenv(restartWaitVariable, QByteArray::number(ends[0]));
    QCOMPARE(waitForProgramBeforeRestart(50), false);
    QCOMPARE(fcntl(ends[0], F_GETFD), -1);  // the pipe's end is closed after use
    close(ends[1]);
}

// The pipe's end may close before the old program's other files (its lock on
// the port among them): the wait goes on until the process itself has ended.
void ProgramRestartTest::waitsForTheProcessAfterItsPipe_data()
{
    QTest::addColumn<QString>("lifetime");
    QTest::addColumn<bool>("ended");
    QTest::newRow("ends within the wait") << QStringLiteral("0.2") << true;
    QTest::newRow("lives past the wait") << QStringLiteral("30") << false;
}

void ProgramRestartTest::waitsForTheProcessAfterItsPipe()
{
    QFETCH(QString, lifetime);
    QFETCH(bool, ended);
    QProcess oldProgram;
    oldProgram.start(QStringLiteral("sleep"), {lifetime});
    QVERIFY(oldProgram.waitForStarted());
    int ends[2];
    QCOMPARE(pipe(ends), 0);
    close(ends[1]);
    qputenv(restartWaitVariable, QByteArray::number(ends[0]));
    qputenv(restartWaitPidVariable, QByteArray::number(oldProgram.processId()));
    QCOMPARE(waitForProgramBeforeRestart(2000), ended);
    QCOMPARE(qEnvironmentVariableIsSet(restartWaitPidVariable), false);
    oldProgram.kill();
    oldProgram.waitForFinished();
}

QTEST_GUILESS_MAIN(ProgramRestartTest)
#include "tst_programrestart.moc"
