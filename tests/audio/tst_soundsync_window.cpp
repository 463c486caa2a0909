// Sound sync in the control window, offscreen: the Settings menu's entry and
// its dialog, the choices it stores, what it shows of a file that plays, and
// the status-bar note that each fault leaves (an unreadable file, a missing
// input, no sound server, an input that goes away while it is heard). A
// PulseAudio server of the test's own stands for the computer's sound. The
// sound-sync module comes from the build's bin/; without it, the dialog and
// the status bar say so.

#include "audio/soundsync.h"
#include "audio/soundsyncloader.h"
#include "engine/sharedstate.h"
#include "tests/audio/soundserver.h"
#include "tests/audio/tracks.h"
#include "tests/ui/visibletexts.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/mainwindow.h"
#include "ui/soundsynccontrols.h"
#include "ui/soundsyncdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// Long enough for a capture to start, a file to lock or an input's loss to be
// seen (the capture's watchdog waits two seconds).
constexpr int soundTimeoutMs = 10000;

const QString monitorKey = QStringLiteral("monitor:lumora_test.monitor");
const QString lineKey = QStringLiteral("qt:lumora_line");

// The window as main starts it: the stored choice applied.
struct Show
{
    // audioFile: the name's bytes, as the command line gives them.
    explicit Show(const QByteArray &audioFile = QByteArray())
    {
        controls().begin(audioFile);
    }

    SoundSyncControls &controls() { return window->soundSyncControls(); }

    // Sound sync from the module; aborts the test program where it is not loaded.
    SoundSync &soundSync()
    {
        SoundSync *loaded = controls().soundSync();
        if (!loaded)
            qFatal("sound sync is not loaded");
        return *loaded;
    }

    SoundSyncDialog *openDialog()
    {
        child<QAction>(window.get(), "soundSyncAction")->trigger();
        return child<SoundSyncDialog>(window.get(), "soundSyncDialog");
    }

    QString note() const
    {
        const QLabel *label = window->findChild<QLabel *>(QStringLiteral("soundSyncNoteLabel"));
        return label ? label->text() : QString();
    }

    std::unique_ptr<MainWindow> window = buildWindow();
};

// Threads of this process by their name (the analysis thread is "lumora-beat").
int threadsNamed(const QByteArray &name)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

QString writeTrack(const QTemporaryDir &dir, const QString &name, double musicSeconds)
{
    TrackSpec spec;
    spec.name = name;
    spec.sound = TrackSpec::Sound::DrumLoop;
    spec.bpm = 128;
    spec.musicSeconds = musicSeconds;
    spec.silenceBefore = 0.5;
    const QString path = dir.filePath(name + QStringLiteral(".wav"));
    const QString problem = writeTrackWav(makeTrack(spec), path);
    if (!problem.isEmpty())
        qFatal("%s", qPrintable(problem));
    return path;
}

// Picks an entry of a combo box as the operator would, with the arrow keys.
bool pick(QComboBox *box, const QVariant &data)
{
    const int wanted = box->findData(data);
    if (wanted < 0)
        return false;
    while (box->currentIndex() != wanted)
        QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    return true;
}

// The Alt+letter keys of the Settings menu's entries claimed more than once.
QStringList settingsMenuClashes(Show &show)
{
    QMap<QChar, QStringList> claims;
    for (QAction *action : child<QMenu>(show.window.get(), "menu_3")->actions()) {
        const QString text = action->text();
        const qsizetype mark = text.indexOf(QLatin1Char('&'));
        if (mark >= 0 && mark + 1 < text.size())
            claims[text.at(mark + 1).toLower()].append(text);
    }
    QStringList clashes;
    for (auto it = claims.cbegin(); it != claims.cend(); ++it) {
        if (it.value().size() > 1)
            clashes.append(it.value().join(QLatin1String(" / ")));
    }
    return clashes;
}

} // namespace

class TestSoundSyncWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox.isValid());
        QVERIFY(files.isValid());
        // Before anything asks Qt for its inputs: Qt's sound backend connects once.
        QCOMPARE(server.start(), QString());
        qputenv("PULSE_SERVER", server.address().toUtf8());
    }

    void init()
    {
        // A row that failed may have left another server named.
        qputenv("PULSE_SERVER", server.address().toUtf8());
        sandbox.clear();
        sharedState.reset();
        // The test program lives apart from the module, in the build's bin/.
        setSoundSyncModuleDirs({QStringLiteral(LUMORA_SOUNDSYNC_MODULE_DIR)});
    }

    // «Настройки → Синхронизация по звуку…» opens the dialog with the stored
    // choice; it lists Qt's inputs at once and the monitors as they are
    // found; a stored input that is not there now stays chosen.
    void settingsMenuOpensTheDialog()
    {
        sandbox.store({{"Sound Sync Input", "qt:unplugged-mic"}, {"Sound Sync Division", 4}});
        Show show;
        QAction *action = child<QAction>(show.window.get(), "soundSyncAction");
        QVERIFY(child<QMenu>(show.window.get(), "menu_3")->actions().contains(action));
        QCOMPARE(action->text(), QStringLiteral("Синхронизация по &звуку…"));
        // Sound sync off: nothing is loaded until the dialog opens.
        QCOMPARE(show.controls().soundSync(), nullptr);

        SoundSyncDialog *dialog = show.openDialog();
        QVERIFY(dialog->isVisible());
        QVERIFY(!show.soundSync().isOn());
        QVERIFY(!child<QLabel>(dialog, "soundSyncModuleNote")->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Синхронизация по звуку"));
        QVERIFY(!child<QCheckBox>(dialog, "soundSyncOnBox")->isChecked());
        QCOMPARE(child<QComboBox>(dialog, "soundSyncDivisionBox")->currentData().toInt(), 4);
        auto *inputs = child<QComboBox>(dialog, "soundSyncInputBox");
        QCOMPARE(inputs->itemText(0), QStringLiteral("По умолчанию"));
        QVERIFY(inputs->findData(lineKey) > 0);
        QCOMPARE(inputs->currentText(), QStringLiteral("qt:unplugged-mic (нет сейчас)"));
        QTRY_VERIFY(inputs->findData(monitorKey) > 0);
        QVERIFY(inputs->itemText(inputs->findData(monitorKey)).startsWith(QStringLiteral("Звук компьютера: ")));
        QCOMPARE(inputs->currentData().toString(), QStringLiteral("qt:unplugged-mic"));

        QCOMPARE(child<QLabel>(dialog, "soundSyncStateLabel")->text(), QStringLiteral("выключена"));
        QCOMPARE(child<QLabel>(dialog, "soundSyncBpmLabel")->text(), QStringLiteral("— уд/мин"));
        QLabel *hint = child<QLabel>(dialog, "soundSyncSynchroHint");
        QVERIFY(hint->isVisible());
        sharedState.synchro.store(1);
        QTRY_VERIFY(!hint->isVisible());
    }

    // The operator's choices take effect at once and are saved with the
    // other settings; switching off stops the input.
    void choicesTakeEffectAndAreSaved()
    {
        Show show;
        SoundSyncDialog *dialog = show.openDialog();
        QVERIFY(pick(child<QComboBox>(dialog, "soundSyncDivisionBox"), 2));
        QCOMPARE(show.soundSync().division(), 2);
        auto *inputs = child<QComboBox>(dialog, "soundSyncInputBox");
        QTRY_VERIFY(inputs->findData(monitorKey) > 0);
        QVERIFY(pick(inputs, monitorKey));
        QVERIFY(!show.soundSync().isOn());

        auto *onBox = child<QCheckBox>(dialog, "soundSyncOnBox");
        QTest::keyClick(onBox, Qt::Key_Space);
        QVERIFY(show.soundSync().isOn());
        QCOMPARE(show.soundSync().inputName(), QStringLiteral("lumora_test.monitor"));
        QTRY_COMPARE(child<QLabel>(dialog, "soundSyncStateLabel")->text(), QStringLiteral("слушаю, такта нет"));

        child<QAction>(show.window.get(), "action_6")->trigger();  // save the settings now
        const QVariantMap stored = sandbox.storedValues();
        QCOMPARE(stored.value("Sound Sync").toInt(), 1);
        QCOMPARE(stored.value("Sound Sync Input").toString(), monitorKey);
        QCOMPARE(stored.value("Sound Sync Division").toInt(), 2);

        QTest::keyClick(onBox, Qt::Key_Space);
        QVERIFY(!show.soundSync().isOn());
        QCOMPARE(show.controls().choice().on, false);
        QTRY_COMPARE(child<QLabel>(dialog, "soundSyncStateLabel")->text(), QStringLiteral("выключена"));
        QCOMPARE(show.note(), QString());
    }

    // With auto-save on (the default), a choice made in the dialog is saved
    // shortly after, as any other change is: a crash later does not lose it.
    void aChoiceIsAutoSaved()
    {
        Show show;
        SoundSyncDialog *dialog = show.openDialog();
        QVERIFY(pick(child<QComboBox>(dialog, "soundSyncDivisionBox"), 4));
        QTRY_COMPARE_WITH_TIMEOUT(sandbox.storedValues().value("Sound Sync Division").toInt(), 4, 5000);
        QVERIFY(pick(child<QComboBox>(dialog, "soundSyncInputBox"), lineKey));
        QTRY_COMPARE_WITH_TIMEOUT(sandbox.storedValues().value("Sound Sync Input").toString(), lineKey, 5000);
    }

    // A file played for this run: the dialog names it and shows the level,
    // the beat lamp, the grid's tempo; its pulses reach syncPulse; at its end
    // the status bar says so.
    void aPlayedFileShowsItsBeat()
    {
        sharedState.synchro.store(1);
        const QString file = writeTrack(files, QStringLiteral("drums"), 5);
        Show show(QFile::encodeName(file));
        SoundSyncDialog *dialog = show.openDialog();
        auto *inputs = child<QComboBox>(dialog, "soundSyncInputBox");
        QCOMPARE(inputs->currentText(), QStringLiteral("Файл: drums.wav"));
        QVERIFY(!inputs->isEnabled());
        QVERIFY(child<QCheckBox>(dialog, "soundSyncOnBox")->isChecked());

        QTRY_VERIFY_WITH_TIMEOUT(child<QProgressBar>(dialog, "soundSyncLevelBar")->value() > 0, soundTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(sharedState.syncPulse.load() == 1, soundTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(dialog, "soundSyncStateLabel")->text(), QStringLiteral("в такт"),
                                  soundTimeoutMs);
        // The grid's tempo, within the spread that hops of 11.6 ms leave in a few beats.
        const QString bpm = child<QLabel>(dialog, "soundSyncBpmLabel")->text();
        const double shownBpm = QLocale(QLocale::Russian).toDouble(bpm.section(' ', 0, 0));
        QVERIFY2(bpm.endsWith(QStringLiteral(" уд/мин")) && std::fabs(shownBpm - 128) <= 1.5, qPrintable(bpm));
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(dialog, "soundSyncBeatLamp")->styleSheet().contains("#ffd020"),
                                 soundTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(show.window->statusBar()->currentMessage(),
                                  QStringLiteral("Звук кончился: drums.wav"), soundTimeoutMs);
        QVERIFY(show.soundSync().isOn());
        QCOMPARE(show.controls().choice().on, false);  // a file is for this run only
    }

    // Sound with no beat in it (noise, played from a file): after ten
    // seconds the dialog says that no steady beat was found.
    void noiseSaysNoSteadyBeatWasFound()
    {
        Track noise;
        noise.sampleRate = 44100;
        noise.samples = whiteNoise(std::size_t(14 * noise.sampleRate), 0.1f, 3);
        const QString file = files.filePath(QStringLiteral("noise.wav"));
        QCOMPARE(writeTrackWav(noise, file), QString());
        Show show(QFile::encodeName(file));
        SoundSyncDialog *dialog = show.openDialog();
        auto *state = child<QLabel>(dialog, "soundSyncStateLabel");
        QTRY_VERIFY_WITH_TIMEOUT(child<QProgressBar>(dialog, "soundSyncLevelBar")->value() > 0, soundTimeoutMs);
        QVERIFY(state->text() != QStringLiteral("ровный такт не найден"));
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("ровный такт не найден"), 14000);
    }

    // Sound sync goes with the window at the program's end: the input and
    // the analysis thread, which read its clock, end with it.
    void inputEndsWithTheWindow()
    {
        const QString file = writeTrack(files, QStringLiteral("drums-long"), 30);
        {
            Show show(QFile::encodeName(file));
            QVERIFY(show.soundSync().isOn());
            QCOMPARE(show.soundSync().inputName(), QStringLiteral("drums-long.wav"));
            QCOMPARE(threadsNamed("lumora-beat"), 1);
        }
        QTRY_COMPARE(threadsNamed("lumora-beat"), 0);
    }

    // Without the module (none where it is looked for, or a file that is no
    // library): the dialog says why and offers nothing to choose; a stored
    // "on" or a file to play leaves the same note in the status bar.
    void withoutTheModule_data()
    {
        QTest::addColumn<QByteArray>("moduleContent");  // a file where the module belongs, unless empty
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<bool>("audioFile");
        QTest::addColumn<bool>("statusNote");
        QTest::newRow("no module, dialog opened") << QByteArray() << QVariantMap() << false << false;
        QTest::newRow("no module, stored on") << QByteArray() << QVariantMap{{"Sound Sync", 1}} << false << true;
        QTest::newRow("no module, --audio-file") << QByteArray() << QVariantMap() << true << true;
        QTest::newRow("not a library, stored on")
            << QByteArray("no code here") << QVariantMap{{"Sound Sync", 1}} << false << true;
    }

    void withoutTheModule()
    {
        QFETCH(QByteArray, moduleContent);
        QFETCH(QVariantMap, settings);
        QFETCH(bool, audioFile);
        QFETCH(bool, statusNote);
        QTemporaryDir moduleDir;
        QVERIFY(moduleDir.isValid());
        const QString module = moduleDir.filePath(QStringLiteral("liblumora-soundsync.so"));
        if (!moduleContent.isEmpty()) {
            QFile file(module);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(moduleContent), qint64(moduleContent.size()));
        }
        setSoundSyncModuleDirs({moduleDir.path()});
        sandbox.store(settings);
        Show show(audioFile ? QFile::encodeName(writeTrack(files, QStringLiteral("drums"), 2)) : QByteArray());
        // Qt's own words, in the window's language (Russian here).
        const QString problem = moduleContent.isEmpty()
            ? QStringLiteral("no liblumora-soundsync.so in %1").arg(moduleDir.path())
            : QCoreApplication::translate("QLibrary", "Cannot load library %1: %2").arg(module, QString()).chopped(2);
        const QString note = QStringLiteral("Модуль синхронизации со звуком не найден: ") + problem;
        QCOMPARE(show.controls().soundSync(), nullptr);
        if (statusNote)
            QVERIFY2(show.note().startsWith(note), qPrintable(show.note()));
        else
            QCOMPARE(show.note(), QString());

        SoundSyncDialog *dialog = show.openDialog();
        auto *moduleNote = child<QLabel>(dialog, "soundSyncModuleNote");
        QVERIFY(moduleNote->isVisible());
        QVERIFY2(moduleNote->text().startsWith(note), qPrintable(moduleNote->text()));
        for (const char *name : {"soundSyncOnBox", "soundSyncInputBox", "soundSyncDivisionBox"})
            QVERIFY2(!child<QWidget>(dialog, name)->isEnabled(), name);
        QCOMPARE(child<QLabel>(dialog, "soundSyncStateLabel")->text(), QStringLiteral("выключена"));

        child<QAction>(show.window.get(), "actionLanguageEnglish")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QVERIFY2(moduleNote->text().startsWith(QStringLiteral("Sync to music module not found: ") + problem),
                 qPrintable(moduleNote->text()));
        QVERIFY(!child<QWidget>(dialog, "soundSyncOnBox")->isEnabled());
        child<QAction>(show.window.get(), "actionLanguageRussian")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

    // In English the entry and the dialog, the monitors' names included,
    // speak English; the Settings menu's Alt keys stay unique in both languages.
    void followsTheLanguage()
    {
        Show show;
        SoundSyncDialog *dialog = show.openDialog();
        auto *inputs = child<QComboBox>(dialog, "soundSyncInputBox");
        QTRY_VERIFY(inputs->findData(monitorKey) > 0);
        QCOMPARE(settingsMenuClashes(show), QStringList());

        child<QAction>(show.window.get(), "actionLanguageEnglish")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(child<QAction>(show.window.get(), "soundSyncAction")->text(), QStringLiteral("Sync to &music…"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Sync to music"));
        QTRY_VERIFY(inputs->itemText(inputs->findData(monitorKey)).startsWith(QStringLiteral("Computer sound: ")));
        QCOMPARE(cyrillicEntries(visibleTexts(dialog)), QStringList());
        QCOMPARE(settingsMenuClashes(show), QStringList());

        child<QAction>(show.window.get(), "actionLanguageRussian")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Синхронизация по звуку"));
    }

    // Faults found when sound sync starts: a lasting note, sound sync off.
    void faultLeavesANote_data()
    {
        QTest::addColumn<QByteArray>("file");  // its name's bytes; played with --audio-file, in the test's directory
        QTest::addColumn<QByteArray>("content"); // written there first, unless empty
        QTest::addColumn<QString>("input");    // else the stored input, switched on
        QTest::addColumn<QByteArray>("server");  // PULSE_SERVER for this row
        QTest::addColumn<QString>("note");
        const QByteArray ours = server.address().toUtf8();
        QTest::newRow("missing file") << QByteArray("gone.wav") << QByteArray() << QString() << ours
                                      << "Синхронизация по звуку выключена: файл gone.wav не читается "
                                         "(нет такого файла)";
        QTest::newRow("not a sound file") << QByteArray("text.wav") << QByteArray("no sound here") << QString() << ours
                                          << "Синхронизация по звуку выключена: файл text.wav не читается "
                                             "(не звуковой файл или формат не поддерживается)";
        // A name that is not UTF-8 is still found, and shown readably.
        QTest::newRow("name not UTF-8, missing") << QByteArray("gone\xff.wav") << QByteArray() << QString() << ours
                                                 << "Синхронизация по звуку выключена: файл gone\uFFFD.wav не читается "
                                                    "(нет такого файла)";
        QTest::newRow("name not UTF-8, not a sound file")
            << QByteArray("text\xff.wav") << QByteArray("no sound here") << QString() << ours
            << "Синхронизация по звуку выключена: файл text\uFFFD.wav не читается "
               "(не звуковой файл или формат не поддерживается)";
        QTest::newRow("stored input not there") << QByteArray() << QByteArray() << "qt:unplugged-mic" << ours
                                                << "Синхронизация по звуку выключена: звуковой вход unplugged-mic "
                                                   "не найден";
        QTest::newRow("no sound server") << QByteArray() << QByteArray() << monitorKey
                                         << QByteArray("unix:/nonexistent/lumora-test/native")
                                         << "Синхронизация по звуку выключена: нет звукового сервера "
                                            "(lumora_test.monitor)";
    }

    void faultLeavesANote()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, input);
        QFETCH(QByteArray, server);
        QFETCH(QString, note);
        qputenv("PULSE_SERVER", server);
        QByteArray path;
        if (!file.isEmpty()) {
            // By its bytes: QFile cannot name a file whose name is not UTF-8.
            path = QFile::encodeName(files.path()) + '/' + file;
            ::unlink(path.constData());
            if (!content.isEmpty()) {
                std::FILE *out = std::fopen(path.constData(), "wb");
                QVERIFY(out);
                const bool written = std::fwrite(content.constData(), 1, std::size_t(content.size()), out)
                                     == std::size_t(content.size());
                QVERIFY(std::fclose(out) == 0 && written);
            }
        } else {
            sandbox.store({{"Sound Sync", 1}, {"Sound Sync Input", input}});
        }
        Show show(path);
        QTRY_COMPARE_WITH_TIMEOUT(show.note(), note, soundTimeoutMs);
        QVERIFY(!show.soundSync().isOn());
        SoundSyncDialog *dialog = show.openDialog();
        QCOMPARE(child<QLabel>(dialog, "soundSyncStateLabel")->text(), QStringLiteral("выключена"));
        qputenv("PULSE_SERVER", this->server.address().toUtf8());
    }

    // Ticked in the dialog, sound sync goes off by itself: the dialog says
    // why beside its switch, naming the input as its own list does, until
    // it is on again.
    void aStopIsSaidInTheDialog_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("server");  // PULSE_SERVER once the dialog has listed the inputs
        QTest::addColumn<QString>("why");
        QTest::newRow("no sound server") << monitorKey << QByteArray("unix:/nonexistent/lumora-test/native")
                                         << "нет звукового сервера";
        QTest::newRow("stored input not there") << "qt:unplugged-mic" << server.address().toUtf8()
                                                << "такого входа сейчас нет";
    }

    void aStopIsSaidInTheDialog()
    {
        QFETCH(QString, input);
        QFETCH(QByteArray, server);
        QFETCH(QString, why);
        sandbox.store({{"Sound Sync Input", input}});
        Show show;
        SoundSyncDialog *dialog = show.openDialog();
        auto *inputs = child<QComboBox>(dialog, "soundSyncInputBox");
        // The monitors listed by the server, not only the stored one standing in for them.
        QTRY_VERIFY(inputs->findText(QStringLiteral("Звук компьютера: "), Qt::MatchStartsWith) > 0);
        QCOMPARE(inputs->currentData().toString(), input);
        const QString listed = inputs->currentText();
        auto *stopNote = child<QLabel>(dialog, "soundSyncStopNote");
        QVERIFY(!stopNote->isVisible());

        qputenv("PULSE_SERVER", server);
        auto *onBox = child<QCheckBox>(dialog, "soundSyncOnBox");
        QTest::keyClick(onBox, Qt::Key_Space);
        const QString said = QStringLiteral("Синхронизация выключилась: %1 (вход «%2»)").arg(why, listed);
        QTRY_VERIFY_WITH_TIMEOUT(stopNote->isVisible(), soundTimeoutMs);
        QVERIFY2(stopNote->text() == said, qPrintable(stopNote->text() + " / " + said));
        // The note takes room of its own: the rows below keep theirs.
        auto *tempo = child<QDoubleSpinBox>(dialog, "soundSyncTempoBox");
        QTRY_VERIFY2(tempo->height() >= tempo->sizeHint().height(),
                     qPrintable(QStringLiteral("tempo box %1 px high").arg(tempo->height())));
        QTRY_VERIFY(!onBox->isChecked());
        QVERIFY(!show.soundSync().isOn());

        // Closed and opened again, it still says so, naming the input as the
        // list does now; on again, it says no more.
        dialog->close();
        show.openDialog();
        QVERIFY(stopNote->isVisible());
        QTRY_COMPARE(stopNote->text(),
                     QStringLiteral("Синхронизация выключилась: %1 (вход «%2»)").arg(why, inputs->currentText()));
        qputenv("PULSE_SERVER", this->server.address().toUtf8());
        QVERIFY(pick(inputs, lineKey));
        QTest::keyClick(onBox, Qt::Key_Space);
        QVERIFY(show.soundSync().isOn());
        QTRY_VERIFY(!stopNote->isVisible());
        QTest::keyClick(onBox, Qt::Key_Space);
    }

    // Taps make a beat, but while «Внешняя синхронизация» is off nothing
    // steps: the dialog says so and offers to switch it on, as the window's
    // own check box does.
    void tapsWithExternalSyncOff()
    {
        sandbox.store({{"Sound Sync", 1}, {"Sound Sync Source", "tap"}});
        Show show;
        QVERIFY(show.soundSync().isOn());
        SoundSyncDialog *dialog = show.openDialog();
        auto *tempo = child<QDoubleSpinBox>(dialog, "soundSyncTempoBox");
        tempo->setFocus();
        tempo->selectAll();
        QTest::keyClicks(tempo, QStringLiteral("110"));
        QTest::keyClick(tempo, Qt::Key_Return);
        auto *state = child<QLabel>(dialog, "soundSyncStateLabel");
        QTRY_COMPARE(state->text(), QStringLiteral("такт отстучан, но шагов нет: «Внешняя синхронизация» выключена"));
        auto *switchOn = child<QPushButton>(dialog, "soundSyncSynchroButton");
        QVERIFY(switchOn->isVisible());
        QVERIFY(child<QLabel>(dialog, "soundSyncSynchroHint")->isVisible());
        // No pulse reaches the engine meanwhile.
        QTest::qWait(1200);
        QCOMPARE(sharedState.syncPulse.load(), 0);

        QTest::mouseClick(switchOn, Qt::LeftButton);
        QCOMPARE(sharedState.synchro.load(), 1);
        QTRY_VERIFY(child<QCheckBox>(show.window.get(), "checkBox_13")->isChecked());
        QTRY_VERIFY(child<QPushButton>(show.window.get(), "pushButton_3")->isEnabled());
        QTRY_COMPARE(state->text(), QStringLiteral("шаг по нажатиям"));
        QVERIFY(!switchOn->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(sharedState.syncPulse.load(), 1, 2000);
    }

    void theCloseButtonCloses()
    {
        Show show;
        SoundSyncDialog *dialog = show.openDialog();
        auto *close = child<QPushButton>(dialog, "soundSyncCloseButton");
        QCOMPARE(close->text(), QStringLiteral("Закрыть"));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    // The decimal sign of the tempo is the chosen language's, whatever the
    // system's locale is.
    void theTempoFollowsTheWindowsLanguage_data()
    {
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");  // the tempo field's text
        for (const char *system : {"ru_RU", "en_US", "C"}) {
            QTest::addRow("%s locale, Russian window", system)
                << system << false << "120,0 уд/мин" << "120,0 уд/мин";
            QTest::addRow("%s locale, English window", system) << system << true << "120.0 BPM" << "120.0 BPM";
        }
    }

    void theTempoFollowsTheWindowsLanguage()
    {
        QFETCH(QString, systemLocale);
        QFETCH(bool, english);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        const QLocale before;
        QLocale::setDefault(QLocale(systemLocale));
        sandbox.store({{"Sound Sync", 1}, {"Sound Sync Source", "tap"}});
        {
            Show show;
            show.soundSync().setTempo(120);
            if (english) {
                child<QAction>(show.window.get(), "actionLanguageEnglish")->trigger();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
            }
            SoundSyncDialog *dialog = show.openDialog();
            QTRY_COMPARE(child<QLabel>(dialog, "soundSyncBpmLabel")->text(), shown);
            QTRY_COMPARE(child<QDoubleSpinBox>(dialog, "soundSyncTempoBox")->text(), typed);
            if (english) {
                child<QAction>(show.window.get(), "actionLanguageRussian")->trigger();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
            }
        }
        QLocale::setDefault(before);
    }

    // An input that goes away while music plays into it. Taking the server
    // away ends the server, so it comes last.
    void lostInputLeavesANote_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("loss");
        QTest::addColumn<QString>("note");
        QTest::newRow("monitor, sink unplugged")
            << monitorKey << "sink" << "Синхронизация по звуку выключена: вход пропал (lumora_test.monitor)";
        QTest::newRow("Qt input, unplugged")
            << lineKey << "line" << "Синхронизация по звуку выключена: вход «Remapped Monitor of Null Output» пропал";
        QTest::newRow("Qt input, server hangs")
            << lineKey << "hang" << "Синхронизация по звуку выключена: вход «Remapped Monitor of Null Output» не даёт звука";
        QTest::newRow("monitor, server gone")
            << monitorKey << "server" << "Синхронизация по звуку выключена: нет звукового сервера (lumora_test.monitor)";
    }

    void lostInputLeavesANote()
    {
        QFETCH(QString, input);
        QFETCH(QString, loss);
        QFETCH(QString, note);
        sandbox.store({{"Sound Sync", 1}, {"Sound Sync Input", input}});
        Show show;
        QVERIFY(show.soundSync().isOn());
        QCOMPARE(server.play(writeTrack(files, QStringLiteral("played"), 8)), QString());
        QTRY_VERIFY_WITH_TIMEOUT(show.soundSync().meter() && show.soundSync().meter()->levelPermille.load() > 0,
                                 soundTimeoutMs);
        QCOMPARE(show.note(), QString());

        if (loss == QLatin1String("sink"))
            QCOMPARE(server.unloadSink(), QString());
        else if (loss == QLatin1String("line"))
            QCOMPARE(server.unloadLine(), QString());
        else if (loss == QLatin1String("hang"))
            server.freeze();
        else
            server.kill();
        QTRY_COMPARE_WITH_TIMEOUT(show.note(), note, soundTimeoutMs);
        QVERIFY(!show.soundSync().isOn());
        if (loss == QLatin1String("hang"))
            server.thaw();
        // The next row gets its sink and line back.
        if (loss == QLatin1String("sink") || loss == QLatin1String("line"))
            QCOMPARE(server.plugBackIn(), QString());
    }

private:
    SettingsSandbox sandbox;
    QTemporaryDir files;
    SoundServer server;
};

QTEST_MAIN(TestSoundSyncWindow)
#include "tst_soundsync_window.moc"
