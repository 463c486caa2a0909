// The panel window on a simulated port in a temporary file: keys held with the
// mouse and the keyboard reach the status register, and the lamps follow the
// writes that a program makes. Time is given to poll() explicitly, taken from
// the port's own write times, so nothing here waits for a clock.

#include "port/simport.h"
#include "tools/lumora-panel/lampwidget.h"
#include "tools/lumora-panel/panelwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr std::uint64_t ms = 1'000'000;

// A fresh simulated port and a panel shown on it.
struct PanelOnPort
{
    QTemporaryDir dir;
    std::unique_ptr<dlportio::SimPort> port;
    std::unique_ptr<PanelWindow> window;

    bool attach()
    {
        if (!dir.isValid())
            return false;
        dlportio::SimPort::Opened opened = dlportio::SimPort::open(dir.filePath("port.sim").toStdString());
        if (!opened.port) {
            qWarning("simulated port: %s", opened.error.c_str());
            return false;
        }
        port = std::move(opened.port);
        window = std::make_unique<PanelWindow>(*port);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(name); }
    LampWidget *lamp(const QString &name) const { return window->findChild<LampWidget *>(name); }

    // Writes as the driver library would and answers the write's time.
    std::uint64_t write(unsigned long address, unsigned char value)
    {
        port->write(address, value);
        return *port->lastWriteNs();
    }

    unsigned char lampByte() const
    {
        unsigned char lit = 0;
        for (int lampNumber = 1; lampNumber <= 8; ++lampNumber) {
            if (lamp(QStringLiteral("lamp%1").arg(lampNumber))->isLit())
                lit |= 1 << (lampNumber - 1);
        }
        return lit;
    }

    QString indicatorsLit() const
    {
        QString lit;
        for (const char *name : {"indicatorReverse", "indicatorRandomEffect", "indicatorSyncPulse", "indicatorSynchro"})
            lit += lamp(QString::fromLatin1(name))->isLit() ? QLatin1Char('1') : QLatin1Char('0');
        return lit;
    }
};

void sendKey(QWidget *window, QEvent::Type type, Qt::Key key, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(window, &event);
}

} // namespace

class TestPanelWindow : public QObject
{
    Q_OBJECT

private slots:
    void mouseHoldsKey_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("status");
        QTest::newRow("reverse") << "keyReverse" << 63;
        QTest::newRow("delay up") << "keyDelayUp" << 95;
        QTest::newRow("delay reset") << "keyDelayReset" << 111;
        QTest::newRow("sync") << "keySync" << 119;
        QTest::newRow("effect") << "keyEffect" << 255;
    }

    void mouseHoldsKey()
    {
        QFETCH(QString, button);
        QFETCH(int, status);
        PanelOnPort panel;
        QVERIFY(panel.attach());
        QPushButton *key = panel.button(button.toLatin1().constData());
        QVERIFY2(key, qPrintable(button));

        QCOMPARE(int(panel.port->status()), 127);
        QTest::mousePress(key, Qt::LeftButton);
        QCOMPARE(int(panel.port->status()), status);
        QTest::mouseRelease(key, Qt::LeftButton);
        QCOMPARE(int(panel.port->status()), 127);
    }

    void keyboardHoldsKey_data()
    {
        QTest::addColumn<int>("keyboardKey");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("status");
        QTest::newRow("1: reverse") << int(Qt::Key_1) << "keyReverse" << 63;
        QTest::newRow("2: delay up") << int(Qt::Key_2) << "keyDelayUp" << 95;
        QTest::newRow("3: delay reset") << int(Qt::Key_3) << "keyDelayReset" << 111;
        QTest::newRow("4: sync") << int(Qt::Key_4) << "keySync" << 119;
        QTest::newRow("5: effect") << int(Qt::Key_5) << "keyEffect" << 255;
    }

    // A held keyboard key sends auto-repeated release and press pairs; the key
    // stays held through them and is let go only by the real release.
    void keyboardHoldsKey()
    {
        QFETCH(int, keyboardKey);
        QFETCH(QString, button);
        QFETCH(int, status);
        PanelOnPort panel;
        QVERIFY(panel.attach());
        const Qt::Key key = Qt::Key(keyboardKey);
        QPushButton *keyButton = panel.button(button.toLatin1().constData());
        QVERIFY(keyButton->text().contains(QString::number(keyboardKey - Qt::Key_0)));

        sendKey(panel.window.get(), QEvent::KeyPress, key, false);
        QCOMPARE(int(panel.port->status()), status);
        QVERIFY(keyButton->isDown());
        for (int repeat = 0; repeat < 3; ++repeat) {
            sendKey(panel.window.get(), QEvent::KeyRelease, key, true);
            QCOMPARE(int(panel.port->status()), status);
            sendKey(panel.window.get(), QEvent::KeyPress, key, true);
        }
        QCOMPARE(int(panel.port->status()), status);
        sendKey(panel.window.get(), QEvent::KeyRelease, key, false);
        QCOMPARE(int(panel.port->status()), 127);
        QVERIFY(!keyButton->isDown());
    }

    // Keyboard and mouse hold keys side by side, as two fingers would.
    void twoKeysAtOnce()
    {
        PanelOnPort panel;
        QVERIFY(panel.attach());
        sendKey(panel.window.get(), QEvent::KeyPress, Qt::Key_1, false);
        QTest::mousePress(panel.button("keyEffect"), Qt::LeftButton);
        QCOMPARE(int(panel.port->status()), 191);
        sendKey(panel.window.get(), QEvent::KeyRelease, Qt::Key_1, false);
        QCOMPARE(int(panel.port->status()), 255);
        QTest::mouseRelease(panel.button("keyEffect"), Qt::LeftButton);
        QCOMPARE(int(panel.port->status()), 127);
    }

    void sameKeyFromMouseAndKeyboard()
    {
        PanelOnPort panel;
        QVERIFY(panel.attach());
        sendKey(panel.window.get(), QEvent::KeyPress, Qt::Key_4, false);
        QTest::mousePress(panel.button("keySync"), Qt::LeftButton);
        QTest::mouseRelease(panel.button("keySync"), Qt::LeftButton);
        QCOMPARE(int(panel.port->status()), 119);  // the keyboard still holds it
        sendKey(panel.window.get(), QEvent::KeyRelease, Qt::Key_4, false);
        QCOMPARE(int(panel.port->status()), 127);
    }

    void losingTheWindowReleasesEverything()
    {
        PanelOnPort panel;
        QVERIFY(panel.attach());
        sendKey(panel.window.get(), QEvent::KeyPress, Qt::Key_2, false);
        sendKey(panel.window.get(), QEvent::KeyPress, Qt::Key_3, false);
        QTest::mousePress(panel.button("keyReverse"), Qt::LeftButton);
        QCOMPARE(int(panel.port->status()), 127 - 32 - 16 - 64);

        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(panel.window.get(), &deactivate);
        QCOMPARE(int(panel.port->status()), 127);
        QVERIFY(!panel.button("keyDelayUp")->isDown());
        QVERIFY(!panel.button("keyReverse")->isDown());
    }

    void closingThePanelReleasesItsKeys()
    {
        PanelOnPort panel;
        QVERIFY(panel.attach());
        sendKey(panel.window.get(), QEvent::KeyPress, Qt::Key_5, false);
        QCOMPARE(int(panel.port->status()), 255);
        panel.window.reset();
        QCOMPARE(int(panel.port->status()), 127);
    }

    // Another program's key press (lumora-port press) is left alone while the
    // panel's own keys do not change.
    void foreignStatusLeftAlone()
    {
        PanelOnPort panel;
        QVERIFY(panel.attach());
        panel.port->setStatus(119);
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(panel.window.get(), &deactivate);
        panel.window->poll(dlportio::monotonicNowNs());
        QCOMPARE(int(panel.port->status()), 119);
    }

    void lampsFollowDataWrites_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("lamp 1 (D0)") << 1;
        QTest::newRow("lamp 8 (D7)") << 128;
        QTest::newRow("pattern 0xA5") << 0xA5;
        QTest::newRow("all") << 255;
    }

    void lampsFollowDataWrites()
    {
        QFETCH(int, value);
        PanelOnPort panel;
        QVERIFY(panel.attach());
        QCOMPARE(int(panel.lampByte()), 0);
        const std::uint64_t at = panel.write(dlportio::dataAddress, value);
        panel.window->poll(at + 1 * ms);
        QCOMPARE(int(panel.lampByte()), value);
        panel.window->poll(at + 20 * ms);
        QCOMPARE(int(panel.lampByte()), value);
    }

    // Two steps between frames light both lamps for that frame, as the eye
    // sees a lamp that flashed; the next frame shows only the present step.
    void stepBetweenFramesShowsInThatFrameOnly()
    {
        PanelOnPort panel;
        QVERIFY(panel.attach());
        const std::uint64_t first = panel.write(dlportio::dataAddress, 1);
        panel.window->poll(first);
        panel.write(dlportio::dataAddress, 2);
        const std::uint64_t third = panel.write(dlportio::dataAddress, 4);
        panel.window->poll(third + 1 * ms);
        QCOMPARE(int(panel.lampByte()), 1 | 2 | 4);
        panel.window->poll(third + 17 * ms);
        QCOMPARE(int(panel.lampByte()), 4);
    }

    void indicatorsFollowControlWrites_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("lit");  // reverse, random effect, sync pulse, synchro
        QTest::newRow("11: all lines low") << 11 << "0000";
        QTest::newRow("10: reverse (bit 0 inverted)") << 10 << "1000";
        QTest::newRow("9: random effect (bit 1 inverted)") << 9 << "0100";
        QTest::newRow("15: sync pulse (bit 2)") << 15 << "0010";
        QTest::newRow("3: synchro (bit 3 inverted)") << 3 << "0001";
        QTest::newRow("4: all lines high") << 4 << "1111";
        QTest::newRow("bits 4 to 7 are no lines") << (0xF0 | 11) << "0000";
    }

    void indicatorsFollowControlWrites()
    {
        QFETCH(int, control);
        QFETCH(QString, lit);
        PanelOnPort panel;
        QVERIFY(panel.attach());
        QCOMPARE(panel.indicatorsLit(), QString("0000"));
        const std::uint64_t at = panel.write(dlportio::controlAddress, control);
        panel.window->poll(at + 1 * ms);
        QCOMPARE(panel.indicatorsLit(), lit);
        // A line that stays high stays lit beyond the hold.
        panel.window->poll(at + 500 * ms);
        QCOMPARE(panel.indicatorsLit(), lit);
    }

    // The engine raises the sync-pulse line for one tick. Both writes land
    // between two frames; the lamp is lit from the next frame until 60 ms after
    // the line fell.
    void syncPulseHeldSixtyMilliseconds()
    {
        PanelOnPort panel;
        QVERIFY(panel.attach());
        panel.window->poll(dlportio::monotonicNowNs());
        panel.write(dlportio::controlAddress, 15);
        const std::uint64_t fell = panel.write(dlportio::controlAddress, 11);
        QCOMPARE(int(panel.port->control()), 11);  // the register shows nothing by now

        panel.window->poll(fell + 1 * ms);
        QCOMPARE(panel.indicatorsLit(), QString("0010"));
        panel.window->poll(fell + 59 * ms);
        QCOMPARE(panel.indicatorsLit(), QString("0010"));
        panel.window->poll(fell + 61 * ms);
        QCOMPARE(panel.indicatorsLit(), QString("0000"));
    }

    void portLineShowsFileAndWriter()
    {
        PanelOnPort panel;
        QVERIFY(panel.attach());
        auto *line = panel.window->findChild<QLabel *>("portLine");
        QVERIFY(line);
        QVERIFY2(line->text().contains(QString::fromStdString(panel.port->path())), qPrintable(line->text()));
        QVERIFY2(line->text().contains(QStringLiteral("никто не пишет")), qPrintable(line->text()));

        const std::uint64_t at = panel.write(dlportio::dataAddress, 1);
        panel.window->poll(at + 900 * ms);
        QVERIFY2(line->text().contains(QStringLiteral("программа пишет")), qPrintable(line->text()));
        panel.window->poll(at + 1100 * ms);
        QVERIFY2(line->text().contains(QStringLiteral("никто не пишет")), qPrintable(line->text()));
    }
};

QTEST_MAIN(TestPanelWindow)
#include "tst_panelwindow.moc"
