// The sound-sync dialog with Link as the beat source, offscreen, in a Link
// session with a real peer: the probe, in the network namespace this test
// runs in. The dialog names the peers; a tempo typed into its field and a
// tempo tapped on its Tap button or with T in the window become the session's
// tempo; when the peers leave, it says so and keeps the tempo. Alone then, a
// hostile peer claims the session with a broken timeline: the dialog and the
// status bar say why it is not followed, until a sane one comes. Switching
// sound sync on and off again and again tells standard error of Link once.

#include "audio/soundsync.h"
#include "audio/soundsyncloader.h"
#include "audio/soundsyncmeter.h"
#include "audio/taptempo.h"
#include "engine/sharedstate.h"
#include "tests/link/linkforger.h"
#include "tests/link/linkpeers.h"
#include "tests/support/programrun.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/mainwindow.h"
#include "ui/soundsynccontrols.h"
#include "ui/soundsyncdialog.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include <unistd.h>

namespace {

constexpr int joinTimeoutMs = 10000;
// A tempo reaches the other peers within a few of Link's messages.
constexpr int tempoTimeoutMs = 5000;
// The test times its taps a little before the program does, by a few ms on a
// busy machine. Still far from the tempo of one tap less (see below).
constexpr double tapAccuracyBpm = 2.0;

// The session's tempo as the probe last saw it, once it is bpm (±2), else
// what it was when the wait gave up.
double sessionTempoOnceItIs(LinkProbe &probe, double bpm)
{
    waitUntil([&] {
        QCoreApplication::processEvents();
        probe.poll();
        return std::fabs(probe.tempo() - bpm) < tapAccuracyBpm;
    }, tempoTimeoutMs);
    return probe.tempo();
}

// Taps by tap(), the given intervals apart; answers the tempo that the taps'
// own times make: 60 s over their mean interval. The tests make the last
// interval differ from the others, so that the tempo of all the taps is far
// from the tempo of all but the last, which the session has for a moment.
double tapWithIntervals(const std::vector<int> &intervalsMs, const std::function<void()> &tap)
{
    QElapsedTimer clock;
    clock.start();
    const std::int64_t firstNs = clock.nsecsElapsed();
    tap();
    std::int64_t lastNs = firstNs;
    for (int intervalMs : intervalsMs) {
        QTest::qWait(intervalMs);
        lastNs = clock.nsecsElapsed();
        tap();
    }
    return 60e9 / (double(lastNs - firstNs) / double(intervalsMs.size()));
}

// Waits until the meter shows the session's tempo as the probe last saw it;
// answers what the meter shows then.
int meterTenthsOnceAtSessionTempo(const SoundSyncMeter &meter, const LinkProbe &probe)
{
    waitUntil([&] {
        QCoreApplication::processEvents();
        return std::fabs(meter.bpmTenths.load() / 10.0 - probe.tempo()) <= 0.06;
    }, tempoTimeoutMs);
    return meter.bpmTenths.load();
}

// Standard error into a file of its own while this lives.
class ErrorCapture
{
public:
    ErrorCapture()
    {
        if (!file.open())
            qFatal("no file for standard error");
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        ::dup2(file.handle(), STDERR_FILENO);
    }
    ~ErrorCapture() { restore(); }

    // What was written meanwhile; standard error is its own again.
    QByteArray text()
    {
        restore();
        file.seek(0);
        return file.readAll();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }

    QTemporaryFile file;
    int saved = -1;
};

} // namespace

class TestLinkWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox.isValid());
        // The test program lives apart from the module, in the build's bin/.
        setSoundSyncModuleDirs({QStringLiteral(LUMORA_SOUNDSYNC_MODULE_DIR)});
        sandbox.store({{"Sound Sync", 1}, {"Sound Sync Source", "link"}});
        QCOMPARE(probe.start(), QString());
    }

    void theDialogSetsTheSessionsTempoAndNamesItsPeers()
    {
        const std::unique_ptr<MainWindow> window = buildWindow();
        window->soundSyncControls().begin(QByteArray());
        QVERIFY(window->soundSyncControls().soundSync() != nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        child<QAction>(window.get(), "soundSyncAction")->trigger();
        auto *dialog = child<SoundSyncDialog>(window.get(), "soundSyncDialog");
        auto *state = child<QLabel>(dialog, "soundSyncStateLabel");
        auto *tempoBox = child<QDoubleSpinBox>(dialog, "soundSyncTempoBox");
        auto *tapButton = child<QPushButton>(dialog, "soundSyncTapButton");
        QVERIFY(tempoBox->isEnabled());
        QVERIFY(tapButton->isEnabled());

        QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("участников Link: 1"), joinTimeoutMs);

        // Typed in whole and confirmed, as the operator would.
        tempoBox->setFocus();
        tempoBox->selectAll();
        QTest::keyClicks(tempoBox, QStringLiteral("140"));
        QTest::keyClick(tempoBox, Qt::Key_Return);
        QCOMPARE(sessionTempoOnceItIs(probe, 140), 140.0);

        // Four taps: the tempo of their intervals, shown in the field once
        // the operator has left it, is the session's.
        tapButton->setFocus();
        const double buttonTapped = tapWithIntervals({400, 400, 250}, [&] { QTest::mouseClick(tapButton, Qt::LeftButton); });
        const double session = sessionTempoOnceItIs(probe, buttonTapped);
        QVERIFY2(std::fabs(session - buttonTapped) < tapAccuracyBpm,
                 qPrintable(QStringLiteral("%1 %2").arg(session).arg(buttonTapped)));
        const SoundSyncMeter *meter = window->soundSyncControls().soundSync()->meter();
        QVERIFY(meter != nullptr);
        const int shownTenths = meterTenthsOnceAtSessionTempo(*meter, probe);
        QCOMPARE(std::fabs(shownTenths / 10.0 - session) <= 0.06, true);
        QTRY_COMPARE(tempoBox->value(), shownTenths / 10.0);

        // T in the window taps too, with the dialog closed: after a pause
        // that starts the count again, at a new tempo.
        dialog->close();
        QTest::qWait(int(TapTempo::longestGapNs / 1'000'000) + 500);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const double keyTapped = tapWithIntervals({500, 500, 700}, [&] { QTest::keyClick(window.get(), Qt::Key_T); });
        const double sessionAfterKeys = sessionTempoOnceItIs(probe, keyTapped);
        QVERIFY2(std::fabs(sessionAfterKeys - keyTapped) < tapAccuracyBpm,
                 qPrintable(QStringLiteral("%1 %2").arg(sessionAfterKeys).arg(keyTapped)));
        const int keyTenths = meterTenthsOnceAtSessionTempo(*meter, probe);
        QCOMPARE(std::fabs(keyTenths / 10.0 - sessionAfterKeys) <= 0.06, true);

        // The peers leave: the dialog says so, and the tempo runs on.
        child<QAction>(window.get(), "soundSyncAction")->trigger();
        QCOMPARE(state->text(), QStringLiteral("участников Link: 1"));
        probe.stop();
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("нет участников Link"), joinTimeoutMs);
        QCOMPARE(meter->bpmTenths.load(), keyTenths);
        QCOMPARE(tempoBox->value(), keyTenths / 10.0);
    }

    // Alone, the probe gone: a peer claims Lumora's session with a time
    // origin at the bottom of Link's range. Link adopts it and its beat
    // stands still; Lumora steps on at the last good tempo, and the dialog
    // and the status bar say why. A sane timeline claimed after it is
    // followed again, and the notes go.
    void aBrokenSessionIsNotFollowedAndTheWindowSaysWhy()
    {
        LinkForger forger;
        QCOMPARE(forger.start(), QString());
        sharedState.synchro.store(1);
        const std::unique_ptr<MainWindow> window = buildWindow();
        window->soundSyncControls().begin(QByteArray());
        child<QAction>(window.get(), "soundSyncAction")->trigger();
        auto *dialog = child<SoundSyncDialog>(window.get(), "soundSyncDialog");
        auto *state = child<QLabel>(dialog, "soundSyncStateLabel");
        const SoundSyncMeter *meter = window->soundSyncControls().soundSync()->meter();
        QVERIFY(meter != nullptr);
        QTRY_VERIFY(meter->bpmTenths.load() > 0);
        const int goodTenths = meter->bpmTenths.load();
        const std::optional<HeardPeer> heard = forger.hearPeer(joinTimeoutMs);
        QVERIFY2(heard, "Lumora sent no alive message");

        WireTimeline broken = heard->timeline;
        broken.beatOrigin += 1'000'000;
        broken.timeOrigin = std::numeric_limits<std::int64_t>::min();
        QCOMPARE(forger.claim(heard->sessionId, broken), QString());
        const QString why = QStringLiteral("Link: доля сессии стоит на месте — шаги идут в последнем верном темпе");
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), why, tempoTimeoutMs);
        auto note = [&] {
            const auto *label = window->findChild<QLabel *>(QStringLiteral("soundSyncNoteLabel"));
            return label ? label->text() : QString();
        };
        QTRY_COMPARE(note(), why);
        // The steps go on at the last good tempo.
        const std::int64_t pulsesBefore = meter->pulses.load();
        QTest::qWait(2000);
        const double beatsIn2s = 2 * goodTenths / 600.0;
        QVERIFY2(meter->pulses.load() - pulsesBefore >= std::int64_t(beatsIn2s) - 1,
                 qPrintable(QStringLiteral("%1 pulses").arg(meter->pulses.load() - pulsesBefore)));
        QCOMPARE(meter->bpmTenths.load(), goodTenths);
        QCOMPARE(state->text(), why);

        WireTimeline sane = heard->timeline;
        sane.beatOrigin += 2'000'000;
        sane.microsPerBeat = 600'000;  // 100 BPM
        QCOMPARE(forger.claim(heard->sessionId, sane), QString());
        QTRY_COMPARE_WITH_TIMEOUT(meter->bpmTenths.load(), 1000, tempoTimeoutMs);
        QTRY_VERIFY(!state->text().startsWith(QStringLiteral("Link:")));
        QTRY_COMPARE(note(), QString());
        sharedState.synchro.store(0);
    }

    // Switched on and off many times over, sound sync following Link tells
    // standard error so once; the program's first line about it stays.
    void aFloodOfSwitchesSaysFollowingLinkOnce()
    {
        ErrorCapture capture;
        {
            const std::unique_ptr<MainWindow> window = buildWindow();
            SoundSyncControls &controls = window->soundSyncControls();
            controls.begin(QByteArray());
            for (int i = 0; i < 40; ++i) {
                controls.setOn(false);
                controls.setOn(true);
            }
            QVERIFY(controls.soundSync()->isOn());
        }
        const QByteArray said = capture.text();
        QCOMPARE(said.count("lumora: following Link from CLOCK_MONOTONIC "), 1);
    }

private:
    SettingsSandbox sandbox;
    LinkProbe probe{QStringLiteral(LUMORA_LINK_PROBE)};
};

QTEST_MAIN(TestLinkWindow)
#include "tst_link_window.moc"
