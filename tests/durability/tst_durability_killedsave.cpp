// Killing the program while it saves never costs the operator the stored
// settings: a helper program with the real window saves a new set of values
// through the Save settings action, again and again, and is killed (SIGKILL)
// at a random moment; each time, a fresh window loads the store and must find
// all eighteen keys holding one complete set, either the last one reported
// saved or the one that was being saved, and never a mix, a cut-off value or an
// empty store. The next round's helper must then save over whatever the killed
// one left behind (its lock file, its half-written temporary file), without
// waiting for an empty lock file to grow old.

#include "settings/settingskeys.h"
#include "tests/durability/savedset.h"
#include "tests/support/savedkeys.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

namespace {

constexpr int defaultRounds = 40;
constexpr int processTimeoutMs = 30000;
// A helper killed between creating the store's lock file and writing its
// process id into it leaves an empty lock, which QSettings alone would honour
// until it is 30 s old. The window clears such a lock before it saves, so no
// first save comes anywhere near that late.
constexpr int firstSaveTimeoutMs = processTimeoutMs;
constexpr int slowFirstSaveMs = 5000;
// Well below QSettings' 30 s, well above a start on a loaded machine.
constexpr int saveDespiteLockMs = 15000;
// How long after its first finished save the helper is killed: saves follow
// each other without a pause, so any moment lands in or between saves.
constexpr int longestKillDelayMs = 120;

int roundsToRun()
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("LUMORA_DURABILITY_ROUNDS", &ok);
    return ok && rounds > 0 ? rounds : defaultRounds;
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// What a store holding this generation's set must show after a load.
QMap<QString, QString> expectedLoad(int generation)
{
    const SavedSet set = savedSet(generation);
    QMap<QString, QString> expected;
    for (std::size_t i = 0; i < std::size(integerSettings); ++i) {
        const QString key = QLatin1String(integerSettings[i].key);
        expected[QStringLiteral("stored.") + key] = QString::number(set.integers[i]);
        expected[QStringLiteral("loaded.") + key] = QString::number(set.integers[i]);
    }
    expected[QStringLiteral("stored.") + SettingsKey::AutoSave] = booleanText(set.autoSave);
    expected[QStringLiteral("stored.") + SettingsKey::EnableToolbar] = booleanText(set.enableToolbar);
    expected[QStringLiteral("loaded.") + SettingsKey::AutoSave] = QString::number(set.autoSave);
    expected[QStringLiteral("loaded.") + SettingsKey::EnableToolbar] = QString::number(set.enableToolbar);
    expected[QStringLiteral("stored.") + SettingsKey::Geometry] = QStringLiteral("restorable");
    expected[QStringLiteral("stored.") + SettingsKey::SplitterState] = QStringLiteral("restorable");
    expected[QStringLiteral("loaded.size")] =
        QStringLiteral("%1x%2").arg(set.windowSize.width()).arg(set.windowSize.height());
    return expected;
}

// The saves a killed helper reported.
struct SaveLog
{
    std::optional<int> lastSaved;
    std::optional<int> lastStarted;
    QString failure;
};

SaveLog parseSaveLog(const QByteArray &output)
{
    SaveLog log;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("saving "))
            log.lastStarted = line.mid(7).toInt();
        else if (line.startsWith("saved "))
            log.lastSaved = line.mid(6).toInt();
        else if (line.startsWith("failed "))
            log.failure = QString::fromUtf8(line);
    }
    return log;
}

QString describe(const QMap<QString, QString> &loaded)
{
    QStringList lines;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + it.value();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class DurabilityKilledSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void abandonedLockDoesNotHoldTheSave_data();
    void abandonedLockDoesNotHoldTheSave();
    void killedSavesLeaveACompleteStore();

private:
    QProcess *helper(const QStringList &arguments);
    QMap<QString, QString> loadStore();

    QTemporaryDir sandbox;
    QString helperProgram;
};

void DurabilityKilledSaveTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), qPrintable(sandbox.errorString()));
    helperProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/lumora_settings_saver");
    QVERIFY2(QFileInfo(helperProgram).isExecutable(), qPrintable(helperProgram + " is not built"));
}

QProcess *DurabilityKilledSaveTest::helper(const QStringList &arguments)
{
    auto *process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox.path());
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(helperProgram, arguments);
    return process;
}

// A fresh process, so that nothing of an earlier read is cached.
QMap<QString, QString> DurabilityKilledSaveTest::loadStore()
{
    std::unique_ptr<QProcess> loader(helper({QStringLiteral("load")}));
    QMap<QString, QString> loaded;
    if (!loader->waitForFinished(processTimeoutMs) || loader->exitCode() != 0) {
        loaded[QStringLiteral("problem")] = QStringLiteral("the loading window failed: %1")
                                                .arg(QString::fromLocal8Bit(loader->readAllStandardError()));
        return loaded;
    }
    for (const QByteArray &line : loader->readAllStandardOutput().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            loaded[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    return loaded;
}

void DurabilityKilledSaveTest::abandonedLockDoesNotHoldTheSave_data()
{
    QTest::addColumn<bool>("ownerNamed");
    QTest::newRow("empty lock, just left") << false;
    QTest::newRow("lock of a process that has ended") << true;
}

// The lock a save killed a moment ago left behind: the next save goes ahead.
void DurabilityKilledSaveTest::abandonedLockDoesNotHoldTheSave()
{
    QFETCH(bool, ownerNamed);
    const QString lockFile = QDir(sandbox.path()).filePath(QStringLiteral("Tarsk Inc./Lumora.conf.lock"));
    QVERIFY(QDir().mkpath(QFileInfo(lockFile).path()));
    QByteArray owner;
    if (ownerNamed) {
        std::unique_ptr<QProcess> ended(helper({QStringLiteral("load")}));
        QVERIFY(ended->waitForStarted(processTimeoutMs));
        const qint64 pid = ended->processId();
        QVERIFY(ended->waitForFinished(processTimeoutMs));
        owner = QByteArray::number(pid) + "\nlumora_settings_saver\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    }
    {
        QFile lock(lockFile);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(owner);
    }

    QElapsedTimer sinceStart;
    sinceStart.start();
    std::unique_ptr<QProcess> saver(helper({QStringLiteral("save"), QStringLiteral("1")}));
    QByteArray output;
    while (!output.contains("saved ") && !output.contains("failed ") && saver->waitForReadyRead(processTimeoutMs * 2))
        output += saver->readAllStandardOutput();
    const qint64 tookMs = sinceStart.elapsed();
    saver->kill();
    QVERIFY(saver->waitForFinished(processTimeoutMs));
    QVERIFY2(output.contains("saved 1"), output.constData());
    QVERIFY2(tookMs < saveDespiteLockMs, qPrintable(QStringLiteral("the first save came after %1 ms").arg(tookMs)));
}

void DurabilityKilledSaveTest::killedSavesLeaveACompleteStore()
{
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("kill moments from seed %u", seed);
    QRandomGenerator random(seed);
    const QString lockFile = QDir(sandbox.path()).filePath(QStringLiteral("Tarsk Inc./Lumora.conf.lock"));

    std::optional<int> storedGeneration;  // none before the first save
    int nextGeneration = 1;
    int killsHoldingTheLock = 0;
    int storesHoldingTheSaveInFlight = 0;
    int emptyLocks = 0;
    int slowFirstSaves = 0;
    const int rounds = roundsToRun();
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<QProcess> saver(helper({QStringLiteral("save"), QString::number(nextGeneration)}));
        QByteArray output;
        QElapsedTimer sinceStart;
        sinceStart.start();
        // Wait for the first finished save: the window is up and saving.
        while (!output.contains("saved ") && !output.contains("failed ")) {
            QVERIFY2(saver->waitForReadyRead(firstSaveTimeoutMs),
                     qPrintable(QStringLiteral("round %1: no save reported; stderr: %2")
                                    .arg(round)
                                    .arg(QString::fromLocal8Bit(saver->readAllStandardError()))));
            output += saver->readAllStandardOutput();
        }
        if (sinceStart.elapsed() > slowFirstSaveMs)
            ++slowFirstSaves;
        QThread::msleep(random.bounded(longestKillDelayMs + 1));
        saver->kill();
        QVERIFY(saver->waitForFinished(processTimeoutMs));
        output += saver->readAllStandardOutput();

        const SaveLog log = parseSaveLog(output);
        QVERIFY2(log.failure.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(log.failure)));
        QVERIFY(log.lastSaved && log.lastStarted);
        if (QFileInfo::exists(lockFile)) {
            ++killsHoldingTheLock;
            if (QFileInfo(lockFile).size() == 0)
                ++emptyLocks;  // the next round's helper must save past it
        }

        // The set last reported saved, or the one whose save was cut short.
        QList<int> acceptable{*log.lastSaved};
        if (*log.lastStarted > *log.lastSaved)
            acceptable << *log.lastStarted;
        const QMap<QString, QString> loaded = loadStore();
        QCOMPARE(loaded.value(QStringLiteral("problem")), QString());
        std::optional<int> matched;
        for (int generation : acceptable) {
            const QMap<QString, QString> expected = expectedLoad(generation);
            bool all = true;
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                all = all && loaded.value(it.key()) == it.value();
            if (all)
                matched = generation;
        }
        int storedKeys = 0;
        for (const QString &key : loaded.keys())
            storedKeys += key.startsWith(QLatin1String("stored.")) ? 1 : 0;
        QVERIFY2(matched && storedKeys == savedSettingsKeyCount,
                 qPrintable(QStringLiteral("round %1: the store holds no complete set of generation %2 or %3; "
                                           "it loads as:\n%4")
                                .arg(round)
                                .arg(acceptable.first())
                                .arg(acceptable.last())
                                .arg(describe(loaded))));
        // Never older than what an earlier round left.
        QVERIFY(!storedGeneration || *matched >= *storedGeneration);
        if (*matched != *log.lastSaved)
            ++storesHoldingTheSaveInFlight;
        storedGeneration = matched;
        nextGeneration = *log.lastStarted + 1;
    }
    qInfo("%d kills: %d while the store's lock was held (inside a save), %d stores with the save that was cut short",
          rounds, killsHoldingTheLock, storesHoldingTheSaveInFlight);
    qInfo("%d kills left an empty lock file; %d helpers took over %d ms to their first save", emptyLocks,
          slowFirstSaves, slowFirstSaveMs);
    // Unless some kills landed inside a save, the rounds showed nothing about
    // interrupted saves.
    QVERIFY2(killsHoldingTheLock > 0, "no kill landed inside a save; raise LUMORA_DURABILITY_ROUNDS");
}

QTEST_GUILESS_MAIN(DurabilityKilledSaveTest)
#include "tst_durability_killedsave.moc"
