// The settings store's file: a lock left by a killed save is cleared before
// the next save (one that names no owner, or an owner that has died), a lock
// that a live process holds stays; and a failed save is explained in words
// that name what stands in the way.
#include "settings/settingsfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int oldLockSeconds = 60;

bool makeOld(QFile &file, int ageSeconds)
{
    return file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}

bool writeFile(const QString &path, const QByteArray &content, int ageSeconds)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    file.flush();  // a later flush would make the file new again
    return makeOld(file, ageSeconds);
}

// The process id of a program that has ended.
qint64 deadProcessId()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    if (!ended.waitForStarted())
        return 0;
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    return pid;
}

} // namespace

class SettingsFileTest : public QObject
{
    Q_OBJECT

public:
    enum class Lock { Empty, Unreadable, DeadOwner, LiveOwner };
    Q_ENUM(Lock)

private slots:
    void abandonedLockIsRemoved_data();
    void abandonedLockIsRemoved();
    void writeProblemNamesTheObstacle_data();
    void writeProblemNamesTheObstacle();
};

void SettingsFileTest::abandonedLockIsRemoved_data()
{
    QTest::addColumn<Lock>("lock");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    QTest::newRow("empty, old") << Lock::Empty << oldLockSeconds << true;
    // Young: it might still be in the making, so it is waited out first.
    QTest::newRow("empty, just made") << Lock::Empty << 0 << true;
    QTest::newRow("no owner readable") << Lock::Unreadable << oldLockSeconds << true;
    QTest::newRow("owner has died") << Lock::DeadOwner << 0 << true;
    QTest::newRow("owner runs, however old") << Lock::LiveOwner << oldLockSeconds << false;
}

void SettingsFileTest::abandonedLockIsRemoved()
{
    QFETCH(Lock, lock);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString lockPath = dir.filePath(QStringLiteral("Lumora.conf.lock"));

    std::unique_ptr<QLockFile> held;
    switch (lock) {
    case Lock::Empty:
        QVERIFY(writeFile(lockPath, QByteArray(), ageSeconds));
        break;
    case Lock::Unreadable:
        QVERIFY(writeFile(lockPath, "not a process\n", ageSeconds));
        break;
    case Lock::DeadOwner: {
        const qint64 pid = deadProcessId();
        QVERIFY(pid > 0);
        QVERIFY(writeFile(lockPath, QByteArray::number(pid) + "\ntrue\n" + QSysInfo::machineHostName().toUtf8() + "\n",
                          ageSeconds));
        break;
    }
    case Lock::LiveOwner:
        held = std::make_unique<QLockFile>(lockPath);
        QVERIFY(held->tryLock(0));
        {
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(makeOld(file, ageSeconds));
        }
        break;
    }

    removeAbandonedLock(lockPath);
    QCOMPARE(QFileInfo::exists(lockPath), !removed);
    if (held)
        QVERIFY(held->isLocked());
}

void SettingsFileTest::writeProblemNamesTheObstacle_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a directory where the file belongs") << "file" << "it is a directory";
    QTest::newRow("a file where the directory belongs") << "directory" << "{dir} is not a directory";
}

// Both ways stop root as well as anyone else; permissions would not.
void SettingsFileTest::writeProblemNamesTheObstacle()
{
    QFETCH(QString, blocked);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString organizationDir = dir.filePath(QStringLiteral("Tarsk Inc."));
    const QString settingsFile = organizationDir + QStringLiteral("/Lumora.conf");
    if (blocked == QLatin1String("file"))
        QVERIFY(QDir().mkpath(settingsFile));
    else
        QVERIFY(writeFile(organizationDir, "not a directory\n", 0));
    QCOMPARE(settingsWriteProblem(settingsFile), problem.replace(QLatin1String("{dir}"), organizationDir));
}

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"
