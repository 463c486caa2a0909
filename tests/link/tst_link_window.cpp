// The sound-sync dialog with Link as the beat source, offscreen, in a Link
// session with a real peer: the probe, in the network namespace this test
// runs in. The dialog names the peers; a tempo typed into its field and a
// tempo tapped on its Tap button become the session's tempo; when the peers
// leave, it says so and keeps the tempo.

#include "audio/soundsync.h"
#include "audio/soundsyncloader.h"
#include "audio/soundsyncmeter.h"
#include "engine/sharedstate.h"
#include "tests/link/linkpeers.h"
#include "tests/support/programrun.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/mainwindow.h"
#include "ui/soundsynccontrols.h"
#include "ui/soundsyncdialog.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

constexpr int joinTimeoutMs = 10000;
// A tempo reaches the other peers within a few of Link's messages.
constexpr int tempoTimeoutMs = 5000;
// Taps 400 ms apart ask for 150 BPM; on a busy machine a tap may come late.
constexpr int tapIntervalMs = 400;

// The session's tempo as the probe last saw it, once it is bpm (±0.05), else
// what it was when the wait gave up.
double sessionTempoOnceItIs(LinkProbe &probe, double bpm)
{
    waitUntil([&] {
        QCoreApplication::processEvents();
        probe.poll();
        return std::fabs(probe.tempo() - bpm) < 0.05;
    }, tempoTimeoutMs);
    return probe.tempo();
}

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
        for (int tap = 0; tap < 4; ++tap) {
            if (tap > 0)
                QTest::qWait(tapIntervalMs);
            QTest::mouseClick(tapButton, Qt::LeftButton);
        }
        const SoundSyncMeter *meter = window->soundSyncControls().soundSync()->meter();
        QVERIFY(meter != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(std::fabs(meter->bpmTenths.load() / 10.0 - 140) > 1, tempoTimeoutMs);
        const double tapped = meter->bpmTenths.load() / 10.0;
        QVERIFY2(std::fabs(tapped - 150) < 15, qPrintable(QString::number(tapped)));
        const double session = sessionTempoOnceItIs(probe, tapped);
        QVERIFY2(std::fabs(session - tapped) < 0.05, qPrintable(QStringLiteral("%1 %2").arg(session).arg(tapped)));
        QTRY_COMPARE(tempoBox->value(), tapped);

        // The peers leave: the dialog says so, and the tempo runs on.
        probe.stop();
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("нет участников Link"), joinTimeoutMs);
        QCOMPARE(meter->bpmTenths.load() / 10.0, tapped);
        QCOMPARE(tempoBox->value(), tapped);
    }

private:
    SettingsSandbox sandbox;
    LinkProbe probe{QStringLiteral(LUMORA_LINK_PROBE)};
};

QTEST_MAIN(TestLinkWindow)
#include "tst_link_window.moc"
