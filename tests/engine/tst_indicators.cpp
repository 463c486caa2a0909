// outDisp: the four indicator lines on the control register.

#include "engine/indicators.h"
#include "enginefakes.h"

#include <QtTest>

// Runs outDisp on a fake port that records register accesses in order, so the tests compare the
// accesses themselves and not just the value left in the register.
class TestIndicators : public QObject
{
    Q_OBJECT

private slots:
    void outDispReadModifyWrite_data();
    void outDispReadModifyWrite();
    void outDispBeyondFourTouchesNothing_data();
    void outDispBeyondFourTouchesNothing();
};

void TestIndicators::outDispReadModifyWrite_data()
{
    QTest::addColumn<int>("NSvet");
    QTest::addColumn<int>("On");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");

    // Lines 1, 2 and 4 are inverted at the pin: a high pin is a clear bit.
    QTest::newRow("1 on clears bit 0") << 1 << 1 << 0xFF << 0xFE;
    QTest::newRow("1 off sets bit 0") << 1 << 0 << 0x00 << 0x01;
    QTest::newRow("2 on clears bit 1") << 2 << 1 << 0xFF << 0xFD;
    QTest::newRow("2 off sets bit 1") << 2 << 0 << 0x00 << 0x02;
    QTest::newRow("3 on sets bit 2") << 3 << 1 << 0x00 << 0x04;
    QTest::newRow("3 off clears bit 2") << 3 << 0 << 0xFF << 0xFB;
    QTest::newRow("4 on clears bit 3") << 4 << 1 << 0xFF << 0xF7;
    QTest::newRow("4 off sets bit 3") << 4 << 0 << 0x00 << 0x08;
    // 0xA3 is 1010 0011 in binary. Setting bit 2 gives 1010 0111, which is 0xA7.
    QTest::newRow("3 on keeps the other bits") << 3 << 1 << 0xA3 << 0xA7;
    QTest::newRow("1 on keeps the other bits") << 1 << 1 << 0x5B << 0x5A;
    QTest::newRow("any non-zero On is on") << 3 << 200 << 0x00 << 0x04;
    QTest::newRow("already at level: rewritten") << 4 << 0 << 0x08 << 0x08;
    // All four at once: the value read is not used.
    QTest::newRow("0 on writes 4") << 0 << 1 << 0xFF << 4;
    // 11 has bits 0, 1 and 3 set and bit 2 clear, which puts all four pins low. The old upper bits
    // are dropped: changing the lines one by one would turn 0xF0 into 0xFB.
    QTest::newRow("0 off writes 11") << 0 << 0 << 0xF0 << 11;
    QTest::newRow("0 off from 0") << 0 << 0 << 0x00 << 11;
}

void TestIndicators::outDispReadModifyWrite()
{
    QFETCH(int, NSvet);
    QFETCH(int, On);
    QFETCH(int, before);
    QFETCH(int, after);

    FakePort port;
    port.control = static_cast<unsigned char>(before);
    outDisp(port, static_cast<unsigned char>(NSvet), static_cast<unsigned char>(On));
    const QList<PortEvent> expected{readOf(PortRegister::Control, before),
                                    writeOf(PortRegister::Control, after)};
    // Comparing the whole list demands exactly one read followed by one write. That holds for
    // NSvet 0 too, and for a line already at its level.
    QCOMPARE(port.events, expected);
}

void TestIndicators::outDispBeyondFourTouchesNothing_data()
{
    QTest::addColumn<int>("NSvet");
    QTest::newRow("5") << 5;
    QTest::newRow("6") << 6;
    QTest::newRow("255") << 255;
}

void TestIndicators::outDispBeyondFourTouchesNothing()
{
    QFETCH(int, NSvet);
    FakePort port;
    // Both levels go to the same port and its record must stay empty, so a number above 4 may not
    // even cause a read.
    outDisp(port, static_cast<unsigned char>(NSvet), 1);
    outDisp(port, static_cast<unsigned char>(NSvet), 0);
    QCOMPARE(port.events, QList<PortEvent>{});
}

QTEST_GUILESS_MAIN(TestIndicators)
#include "tst_indicators.moc"
