// needs.sh, through which CTest starts the tests that run tools of their own:
// with every tool installed it runs the test as it is; with any missing it
// runs nothing and fails in one line naming each missing tool and its Debian
// package.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands for a test: says that it ran and ends with a status of its own.
const QStringList testCommand{"sh", "-c", "echo ran; exit 3"};
const QString installedTool = QStringLiteral("lumora-installed-tool");

} // namespace

class NeedsTest : public QObject
{
    Q_OBJECT

private slots:
    void runsTheTestOnlyWithEveryToolInstalled_data();
    void runsTheTestOnlyWithEveryToolInstalled();
};

void NeedsTest::runsTheTestOnlyWithEveryToolInstalled_data()
{
    QTest::addColumn<QStringList>("needs");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    const QByteArray hint = "; ./setup.sh test installs everything the tests need\n";
    QTest::newRow("installed") << QStringList{installedTool + "=lumora-tools"} << 3 << QByteArray("ran\n")
                               << QByteArray();
    QTest::newRow("nothing needed") << QStringList() << 3 << QByteArray("ran\n") << QByteArray();
    QTest::newRow("one missing") << QStringList{installedTool + "=lumora-tools", "lumora-absent-tool=lumora-extras"}
                                 << 1 << QByteArray()
                                 << "not installed: lumora-absent-tool (Debian package lumora-extras)" + hint;
    QTest::newRow("two missing, one installed")
        << QStringList{"lumora-absent-tool=lumora-extras", installedTool + "=lumora-tools",
                       "lumora-other-absent-tool=lumora-more"}
        << 1 << QByteArray()
        << "not installed: lumora-absent-tool (Debian package lumora-extras), lumora-other-absent-tool (Debian "
           "package lumora-more)"
               + hint;
}

void NeedsTest::runsTheTestOnlyWithEveryToolInstalled()
{
    QFETCH(QStringList, needs);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    // The installed tool: a program on PATH, where the tests look for theirs.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QFile tool(bin.filePath(installedTool));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    QVERIFY(tool.setPermissions(tool.permissions() | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", bin.path() + ':' + environment.value("PATH"));

    QProcess needsScript;
    needsScript.setProcessEnvironment(environment);
    needsScript.start(NEEDS_SCRIPT, needs + QStringList{"--"} + testCommand);
    QVERIFY2(needsScript.waitForFinished(10000), "needs.sh did not end");
    QCOMPARE(needsScript.exitStatus(), QProcess::NormalExit);
    QCOMPARE(needsScript.readAllStandardError(), errors);
    QCOMPARE(needsScript.readAllStandardOutput(), output);
    QCOMPARE(needsScript.exitCode(), exitCode);
}

QTEST_GUILESS_MAIN(NeedsTest)
#include "tst_needs.moc"
