// The sound-sync module in the built program: a start with sound sync off
// maps none of the sound libraries (Qt Multimedia, libpulse, aubio and the
// ffmpeg it pulls in, libsndfile) nor the module, and says nothing of a sound
// server; a stored "on" or --audio-file loads the module. Without the module
// (a copy of the program in a directory of its own) a stored "on" says why on
// standard error and the lamps go on stepping.

#include "tests/audio/tracks.h"
#include "tests/e2e/lumorarun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int timeoutMs = 10000;
// Nothing answers here: the start must not even try.
const QString noSoundServer = QStringLiteral("unix:/nonexistent/lumora-test/native");

// The libraries that come with sound sync, by the start of their file names.
const QStringList soundLibraries{QStringLiteral("liblumora-soundsync"), QStringLiteral("libQt6Multimedia"),
                                 QStringLiteral("libpulse"), QStringLiteral("libaubio"), QStringLiteral("libavcodec"),
                                 QStringLiteral("libsndfile")};

// The sound libraries that process pid has mapped now.
QStringList mappedSoundLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/%1/maps)").arg(pid)};
    QStringList mapped;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString file = QFileInfo(QString::fromUtf8(line.mid(line.indexOf('/')))).fileName();
        for (const QString &library : soundLibraries) {
            if (file.startsWith(library) && !mapped.contains(library))
                mapped.append(library);
        }
    }
    mapped.sort();
    return mapped;
}

// A second start with the same settings is answered by the running program's
// event loop, so by then main has passed the point where sound sync starts.
QString secondStartAnswered(LumoraRun &run)
{
    QProcess second;
    second.setProcessEnvironment(run.environment());
    second.start(QStringLiteral(LUMORA_PROGRAM), QStringList());
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished();
        return QStringLiteral("the second start did not end");
    }
    const QByteArray output = second.readAllStandardOutput();
    if (second.exitCode() != 0 || !output.contains("already running"))
        return QStringLiteral("the second start answered %1: %2%3")
            .arg(second.exitCode())
            .arg(QString::fromUtf8(output), QString::fromUtf8(second.readAllStandardError()));
    return QString();
}

} // namespace

class TestSoundSyncLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(files.isValid()); }

    void loadsOnlyWhenAskedFor_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<bool>("audioFile");  // --audio-file of a short WAV
        QTest::addColumn<bool>("loads");
        QTest::newRow("sound sync off") << QVariantMap{{"Sound Sync", 0}, {"Sound Sync Division", 2}} << false << false;
        QTest::newRow("nothing stored") << QVariantMap() << false << false;
        QTest::newRow("stored on") << QVariantMap{{"Sound Sync", 1}} << false << true;
        QTest::newRow("--audio-file") << QVariantMap() << true << true;
    }

    void loadsOnlyWhenAskedFor()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(bool, audioFile);
        QFETCH(bool, loads);
        LumoraRun run(ProgramRun::Output::ErrorsOnly);
        QCOMPARE(run.setUpError(), QString());
        QVERIFY(run.prepareSettings(settings));
        run.setEnvironment(QStringLiteral("PULSE_SERVER"), noSoundServer);
        if (audioFile) {
            TrackSpec spec;
            spec.sound = TrackSpec::Sound::DrumLoop;
            spec.musicSeconds = 2;
            const QString file = files.filePath(QStringLiteral("short.wav"));
            QCOMPARE(writeTrackWav(makeTrack(spec), file), QString());
            run.setArguments({QStringLiteral("--audio-file"), file});
        }
        run.captureErrors();
        QCOMPARE(run.start(), QString());

        if (loads) {
            QStringList all = soundLibraries;
            all.sort();
            QTRY_COMPARE_WITH_TIMEOUT(mappedSoundLibraries(run.processId()), all, timeoutMs);
        } else {
            QCOMPARE(secondStartAnswered(run), QString());
            std::uint64_t cursor = run.cursor();
            QCOMPARE(run.waitForDataWrites(cursor, 2, timeoutMs).size(), std::size_t(2));
            QCOMPARE(mappedSoundLibraries(run.processId()), QStringList());
            // Neither Qt Multimedia nor libpulse looked for a sound server.
            static const QRegularExpression soundServerWords(QStringLiteral("pulse|sound server"),
                                                             QRegularExpression::CaseInsensitiveOption);
            const QString errors = QString::fromUtf8(run.errorOutput());
            QVERIFY2(!errors.contains(soundServerWords), qPrintable(errors));
        }
        QCOMPARE(run.terminate(), QString());
    }

    void withoutTheModuleThePlayGoesOn_data()
    {
        QTest::addColumn<QByteArray>("moduleContent");  // a file where the module belongs, unless empty
        QTest::newRow("no module") << QByteArray();
        QTest::newRow("not a library") << QByteArray("no code here");
    }

    void withoutTheModuleThePlayGoesOn()
    {
        QFETCH(QByteArray, moduleContent);
        LumoraRun run(ProgramRun::Output::ErrorsOnly);
        QCOMPARE(run.setUpError(), QString());
        // The program and its driver library in a directory of their own.
        const QString dir = run.directory() + QStringLiteral("/alone");
        QVERIFY(QDir().mkpath(dir));
        const QString program = dir + QStringLiteral("/lumora");
        QVERIFY(QFile::copy(QStringLiteral(LUMORA_PROGRAM), program));
        QVERIFY(QFile::copy(QStringLiteral(LUMORA_DLPORTIO), dir + QStringLiteral("/libDLPortIO.so")));
        if (!moduleContent.isEmpty()) {
            QFile module(dir + QStringLiteral("/liblumora-soundsync.so"));
            QVERIFY(module.open(QIODevice::WriteOnly));
            QCOMPARE(module.write(moduleContent), qint64(moduleContent.size()));
        }
        // English: the line is the program's own English, and Qt's words in it
        // speak the window's language.
        QVERIFY(run.prepareSettings({{"Sound Sync", 1}, {"Language", "en"}}));
        run.setEnvironment(QStringLiteral("PULSE_SERVER"), noSoundServer);
        run.captureErrors();
        QCOMPARE(run.start(program), QString());

        // Where it looked, or the file it could not load.
        const QString module = dir + QStringLiteral("/liblumora-soundsync.so");
        const QString problem = moduleContent.isEmpty()
            ? QStringLiteral("no liblumora-soundsync.so in %1 or %2")
                  .arg(dir, QDir::cleanPath(dir + QStringLiteral("/" LUMORA_LIBRARYDIR_FROM_PROGRAM)))
            : QStringLiteral("Cannot load library %1").arg(module);
        const QByteArray said = "lumora: sound sync off: the sound-sync module could not be loaded: " + problem.toUtf8();
        QVERIFY2(LumoraRun::waitUntil([&] { return run.errorOutput().contains(said); }, timeoutMs),
                 run.errorOutput().constData());
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.waitForDataWrites(cursor, 3, timeoutMs).size(), std::size_t(3));
        QCOMPARE(mappedSoundLibraries(run.processId()), QStringList());
        QCOMPARE(run.terminate(), QString());
    }

private:
    QTemporaryDir files;
};

QTEST_GUILESS_MAIN(TestSoundSyncLoading)
#include "tst_soundsync_loading.moc"
