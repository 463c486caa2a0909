// Real-time priority for the engine thread: asked of the scheduler, and of
// RealtimeKit where the scheduler refuses it (an ordinary user). RealtimeKit
// is played by a fake on a private bus of the test's own, standing in for
// the system bus; like the real one it insists on a capped RLIMIT_RTTIME and
// then sets the thread's policy itself (which takes root, as the tests run).

#include "engine/promptwakeups.h"
#include "engine/realtimekit.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qlonglong fakeRunCapMicroseconds = 200000;  // RealtimeKit's own default

class FakeRealtimeKit : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rtTimeUSecMax)

public:
    int ceiling = 20;
    bool lends = true;
    int asked = 0;
    qulonglong askedThread = 0;
    uint askedPriority = 0;

    int maxRealtimePriority() const { return ceiling; }
    qlonglong rtTimeUSecMax() const { return fakeRunCapMicroseconds; }

public slots:
    void MakeThreadRealtime(qulonglong thread, uint priority)
    {
        ++asked;
        askedThread = thread;
        askedPriority = priority;
        // The caller is this process: its cap is ours to look at.
        rlimit cap{};
        getrlimit(RLIMIT_RTTIME, &cap);
        if (cap.rlim_max == RLIM_INFINITY || cap.rlim_max > rlim_t(fakeRunCapMicroseconds)) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("RLIMIT_RTTIME not capped"));
            return;
        }
        sched_param parameters{};
        parameters.sched_priority = int(priority);
        if (!lends || sched_setscheduler(pid_t(thread), SCHED_RR | SCHED_RESET_ON_FORK, &parameters) != 0)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not lent"));
    }
};

bool refuseDirectly()
{
    return false;
}

struct ThreadOutcome
{
    PromptWakeUps outcome = PromptWakeUps::Refused;
    int policy = -1;
    int priority = -1;
    long tid = 0;
};

}

class TestPromptWakeUps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void engineThreadGetsPriority_data();
    void engineThreadGetsPriority();

private:
    // preferPromptWakeUps on a thread of its own, while this thread serves
    // the fake.
    ThreadOutcome runEngineLike(bool (*askDirectly)());

    QProcess bus;
    FakeRealtimeKit fake;
    rlimit originalCap{};
};

void TestPromptWakeUps::initTestCase()
{
    // Before the first use of the system bus, which then is this one.
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY2(bus.waitForStarted(10000), qPrintable(bus.errorString()));
    QVERIFY(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fake"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(QLatin1String(realtimekit::path), &fake,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    QVERIFY(getrlimit(RLIMIT_RTTIME, &originalCap) == 0);
}

void TestPromptWakeUps::cleanup()
{
    QDBusConnection(QStringLiteral("fake")).unregisterService(QLatin1String(realtimekit::service));
    setrlimit(RLIMIT_RTTIME, &originalCap);  // as root: rows do not inherit each other's cap
}

void TestPromptWakeUps::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    bus.terminate();
    bus.waitForFinished(10000);
}

ThreadOutcome TestPromptWakeUps::runEngineLike(bool (*askDirectly)())
{
    ThreadOutcome result;
    std::atomic<bool> done{false};
    std::thread engineLike([&] {
        result.outcome = preferPromptWakeUps(askDirectly);
        result.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        sched_param parameters{};
        sched_getparam(0, &parameters);
        result.priority = parameters.sched_priority;
        result.tid = gettid();
        done = true;
    });
    // The thread ends by itself: each question to the bus has a deadline.
    [[maybe_unused]] const bool ended = QTest::qWaitFor([&] { return done.load(); }, 10000);
    engineLike.join();
    return result;
}

void TestPromptWakeUps::engineThreadGetsPriority_data()
{
    QTest::addColumn<bool>("refusedDirectly");
    QTest::addColumn<bool>("serviceOnBus");
    QTest::addColumn<int>("serviceCeiling");
    QTest::addColumn<bool>("serviceLends");
    QTest::addColumn<int>("expectedOutcome");
    QTest::addColumn<int>("expectedPolicy");
    QTest::addColumn<int>("expectedAsks");

    const int granted = int(PromptWakeUps::Granted);
    const int lent = int(PromptWakeUps::LentByRealtimeKit);
    const int refused = int(PromptWakeUps::Refused);
    QTest::newRow("granted directly: RealtimeKit is not asked") << false << true << 20 << true << granted << SCHED_FIFO << 0;
    QTest::newRow("refused directly, lent by RealtimeKit") << true << true << 20 << true << lent << SCHED_RR << 1;
    QTest::newRow("RealtimeKit refuses too") << true << true << 20 << false << refused << SCHED_OTHER << 1;
    QTest::newRow("RealtimeKit's ceiling below the engine's priority")
        << true << true << realTimePriority - 1 << true << refused << SCHED_OTHER << 0;
    QTest::newRow("no RealtimeKit on the bus") << true << false << 20 << true << refused << SCHED_OTHER << 0;
}

void TestPromptWakeUps::engineThreadGetsPriority()
{
    QFETCH(bool, refusedDirectly);
    QFETCH(bool, serviceOnBus);
    QFETCH(int, serviceCeiling);
    QFETCH(bool, serviceLends);
    QFETCH(int, expectedOutcome);
    QFETCH(int, expectedPolicy);
    QFETCH(int, expectedAsks);

    fake.ceiling = serviceCeiling;
    fake.lends = serviceLends;
    fake.asked = 0;
    if (serviceOnBus)
        QVERIFY(QDBusConnection(QStringLiteral("fake")).registerService(QLatin1String(realtimekit::service)));

    const ThreadOutcome got = runEngineLike(refusedDirectly ? refuseDirectly : askSchedulerForRealTime);
    QCOMPARE(int(got.outcome), expectedOutcome);
    QCOMPARE(got.policy, expectedPolicy);
    QCOMPARE(got.priority, expectedPolicy == SCHED_OTHER ? 0 : realTimePriority);
    QCOMPARE(fake.asked, expectedAsks);
    if (expectedAsks > 0) {
        QCOMPARE(fake.askedThread, qulonglong(got.tid));
        QCOMPARE(fake.askedPriority, uint(realTimePriority));
    }
    // The test's own thread keeps its ordinary scheduling.
    QCOMPARE(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
}

QTEST_GUILESS_MAIN(TestPromptWakeUps)
#include "tst_promptwakeups.moc"
