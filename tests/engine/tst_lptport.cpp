// LptPort with stub driver libraries: the loader, its debug messages (on a
// logging category that is off unless the rules switch it on), and the engine
// thread started, run on the stub and stopped by clickStart.

#include "engine/sharedstate.h"
#include "engine/lptport.h"

#include <QLibrary>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtTest>

namespace {

// What the loader said on the debug channel.
QStringList debugMessages;

void recordDebugMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        debugMessages.append(message);
}

using WriteCountFunction = int (*)(unsigned long port, int value);

const QString stubNone = QStringLiteral(STUB_DIR_NONE);
const QString stubWriteOnly = QStringLiteral(STUB_DIR_WRITE_ONLY);
const QString stubBoth = QStringLiteral(STUB_DIR_BOTH);

}

Q_DECLARE_METATYPE(PortLibraryStatus)

class TestLptPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loader_data();
    void loader();
    void clickStartNeedsBothFunctions_data();
    void clickStartNeedsBothFunctions();
    void engineThreadRunsOnTheStub();
    void outDispThroughTheLibrary();
    void outDispLeavesARunningEngineItsPort();

private:
    QtMessageHandler previousHandler = nullptr;
    WriteCountFunction writeCount = nullptr;
};

void TestLptPort::initTestCase()
{
    // The "no library" case relies on no DLPortIO in the system's library path.
    QLibrary systemLibrary(QStringLiteral("DLPortIO"));
    QVERIFY2(!systemLibrary.load(),
             "a DLPortIO library is installed in the system's library path; "
             "the missing-library cases cannot be tested on this machine");

    QLibrary stub(stubBoth + QStringLiteral("/DLPortIO"));
    QVERIFY2(stub.load(), qPrintable(stub.errorString()));
    writeCount = reinterpret_cast<WriteCountFunction>(stub.resolve("StubWriteCount"));
    QVERIFY2(writeCount, "the stub library lacks StubWriteCount");
}

void TestLptPort::init()
{
    debugMessages.clear();
    previousHandler = qInstallMessageHandler(recordDebugMessages);
    sharedState.reset();
}

void TestLptPort::cleanup()
{
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
}

void TestLptPort::loader_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("rules");  // logging rules, as QT_LOGGING_RULES gives them
    QTest::addColumn<PortLibraryStatus>("status");
    QTest::addColumn<QStringList>("messages");

    const QString debugOn = QStringLiteral("lumora.port.debug=true");
    const QStringList both{QStringLiteral("inp64 resolved"), QStringLiteral("out64 resolved")};
    QTest::newRow("no library") << stubNone << debugOn << PortLibraryStatus::LibraryMissing << QStringList{};
    QTest::newRow("write function only") << stubWriteOnly << debugOn << PortLibraryStatus::ReadFunctionMissing
                                         << QStringList{QStringLiteral("out64 resolved")};
    QTest::newRow("both functions") << stubBoth << debugOn << PortLibraryStatus::Ready << both;
    QTest::newRow("both functions, debug off by default") << stubBoth << QString() << PortLibraryStatus::Ready
                                                          << QStringList{};
    QTest::newRow("both functions, every debug line on") << stubBoth << QStringLiteral("*.debug=true")
                                                         << PortLibraryStatus::Ready << both;
}

void TestLptPort::loader()
{
    QFETCH(QString, dir);
    QFETCH(QString, rules);
    QFETCH(PortLibraryStatus, status);
    QFETCH(QStringList, messages);

    QLoggingCategory::setFilterRules(rules);
    LptPort port(QStringList{dir});
    QCOMPARE(port.libraryStatus(), status);
    QCOMPARE(debugMessages, messages);
    // The loader's words only when nothing could be loaded.
    QCOMPARE(port.libraryError().isEmpty(), status != PortLibraryStatus::LibraryMissing);
}

void TestLptPort::clickStartNeedsBothFunctions_data()
{
    QTest::addColumn<QString>("dir");
    QTest::newRow("no library") << stubNone;
    QTest::newRow("write function only") << stubWriteOnly;
}

void TestLptPort::clickStartNeedsBothFunctions()
{
    QFETCH(QString, dir);
    LptPort port(QStringList{dir});
    for (int i = 0; i < 3; ++i) {
        port.clickStart();
        QVERIFY(!port.isRunning());
        QVERIFY(!port.isFinished());  // never started at all
    }
    port.outDisp(0, 0);  // no port function: nothing happens
}

void TestLptPort::engineThreadRunsOnTheStub()
{
    sharedState.delayTicks.store(0);  // a step in every tick
    const int resetsBefore = writeCount(PortRegister::Control, 11);
    const int dataBefore = writeCount(PortRegister::Data, -1);

    LptPort port(QStringList{stubBoth});
    port.clickStart();
    QVERIFY(port.isRunning());
    // outDisp(0, 0) at the start of the run, then the running light.
    QTRY_VERIFY(writeCount(PortRegister::Control, 11) > resetsBefore);
    QTRY_VERIFY(writeCount(PortRegister::Data, -1) >= dataBefore + 3);
    QTRY_VERIFY(sharedState.stepCounter.load() >= 3);

    // A second click asks the loop to end after its tick.
    port.clickStart();
    QVERIFY(port.wait(5000));
    QVERIFY(port.isFinished());

    // A third starts it again from the beginning of the run.
    const int resetsAfterFirstRun = writeCount(PortRegister::Control, 11);
    port.clickStart();
    QTRY_VERIFY(writeCount(PortRegister::Control, 11) > resetsAfterFirstRun);
    port.stop();
    QVERIFY(port.isFinished());
}

void TestLptPort::outDispThroughTheLibrary()
{
    LptPort port(QStringList{stubBoth});
    const int elevensBefore = writeCount(PortRegister::Control, 11);
    const int foursBefore = writeCount(PortRegister::Control, 4);
    port.outDisp(0, 0);
    port.outDisp(3, 0);  // reads 11, clears bit 2: 11 again
    port.outDisp(0, 1);
    port.outDisp(5, 1);  // no access
    QCOMPARE(writeCount(PortRegister::Control, 11), elevensBefore + 2);
    QCOMPARE(writeCount(PortRegister::Control, 4), foursBefore + 1);
}

// The indicator lines are a read-modify-write of the control register: from
// a second thread it could undo the engine's own change.
void TestLptPort::outDispLeavesARunningEngineItsPort()
{
    LptPort port(QStringList{stubBoth});
    const int resetsBefore = writeCount(PortRegister::Control, 11);
    port.clickStart();
    QTRY_VERIFY(writeCount(PortRegister::Control, 11) > resetsBefore);  // the engine's own start
    const int foursBefore = writeCount(PortRegister::Control, 4);
    qInstallMessageHandler(previousHandler);  // Qt Test's own, which ignoreMessage needs
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignored from another thread")));
    port.outDisp(0, 1);
    QCOMPARE(writeCount(PortRegister::Control, 4), foursBefore);
    port.stop();

    // Once the engine has ended, the port is free again.
    port.outDisp(0, 1);
    QCOMPARE(writeCount(PortRegister::Control, 4), foursBefore + 1);
}

QTEST_GUILESS_MAIN(TestLptPort)
#include "tst_lptport.moc"
