// Started with no display at all, as in a box with no screen, or with one
// named that nobody serves (an X server not up yet, a stale ssh forwarding, a
// Wayland socket that is gone): the program plays offscreen instead of
// aborting, names in one line on standard error what it could not reach, its
// front-panel keys work and SIGTERM ends it with its settings saved.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/showcheck.h"
#include "tests/e2e/xdisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int stepTimeoutMs = 5000;
const QByteArray offscreenLine = "Lumora: no display";

QList<QByteArray> linesWith(const QByteArray &text, const QByteArray &part)
{
    QList<QByteArray> found;
    for (const QByteArray &line : text.split('\n')) {
        if (line.contains(part))
            found.append(line);
    }
    return found;
}

// What a stale ssh X forwarding looks like from the program: a port on
// 127.0.0.1 that takes the connection and closes it at once.
class StaleForwarding
{
public:
    // The X display number whose TCP port (6000 + number) this listens on;
    // -1 when no port could be had.
    int start()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int number = 90; listener >= 0 && number < 190; ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(quint16(6000 + number));
            if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0
                && ::listen(listener, 8) == 0) {
                closing = std::thread([this] {
                    for (;;) {
                        const int connection = ::accept(listener, nullptr, nullptr);
                        if (connection < 0)
                            return;
                        ::close(connection);
                    }
                });
                return number;
            }
        }
        return -1;
    }

    ~StaleForwarding()
    {
        if (listener >= 0)
            ::shutdown(listener, SHUT_RDWR);  // wakes the accept
        if (closing.joinable())
            closing.join();
        if (listener >= 0)
            ::close(listener);
    }

private:
    int listener = -1;
    std::thread closing;
};

} // namespace

class TestE2eNoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        staleDisplay = forwarding.start();
        QVERIFY2(staleDisplay >= 0, "no free TCP port for an X display on 127.0.0.1");
    }

    void playsOffscreenWithoutADisplay_data()
    {
        QTest::addColumn<QString>("x");         // DISPLAY; unset when null
        QTest::addColumn<QString>("wayland");   // WAYLAND_DISPLAY; unset when null
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM; unset when null
        // What the one line says after "Lumora: "; null: no such line.
        QTest::addColumn<QString>("said");

        const QString unset = QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
        QTest::newRow("nothing names a display") << QString() << QString() << QString() << unset;
        QTest::newRow("display variables empty") << QStringLiteral("") << QStringLiteral("") << QString() << unset;
        // The user's own choice stands, and needs no word.
        QTest::newRow("offscreen asked for") << QString() << QString() << QStringLiteral("offscreen") << QString();

        const QString unserved = QStringLiteral(":%1").arg(unservedDisplayNumber());
        const QString stale = QStringLiteral("127.0.0.1:%1").arg(staleDisplay);
        const QString noX = QStringLiteral("DISPLAY=%1: no X server answers there");
        // Each run has a runtime directory of its own (<runtime>), where the socket is not.
        const QString noWayland =
            QStringLiteral("WAYLAND_DISPLAY=wayland-77: <runtime>/wayland-77: No such file or directory");
        const QString reached = QStringLiteral("no display could be reached (%1)");
        QTest::newRow("X display nobody serves")
            << unserved << QString() << QString() << reached.arg(noX.arg(unserved));
        QTest::newRow("stale ssh forwarding") << stale << QString() << QString() << reached.arg(noX.arg(stale));
        QTest::newRow("Wayland socket gone")
            << QString() << QStringLiteral("wayland-77") << QString() << reached.arg(noWayland);
        QTest::newRow("neither answers") << unserved << QStringLiteral("wayland-77") << QString()
                                         << reached.arg(noWayland + QStringLiteral("; ") + noX.arg(unserved));
    }

    void playsOffscreenWithoutADisplay()
    {
        QFETCH(QString, x);
        QFETCH(QString, wayland);
        QFETCH(QString, platform);
        QFETCH(QString, said);

        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        for (const auto &[name, value] : {std::pair{"DISPLAY", x}, {"WAYLAND_DISPLAY", wayland},
                                          {"QT_QPA_PLATFORM", platform}}) {
            if (value.isNull())
                run.removeFromEnvironment(QLatin1String(name));
            else
                run.setEnvironment(QLatin1String(name), value);
        }
        run.captureErrors();
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        QCOMPARE(run.waitForDataWrites(cursor, 3, stepTimeoutMs).size(), std::size_t(3));

        // The effect key, held until the lamps play the running shadow.
        const int heldMs = run.holdKeyUntil(
            dlportio::statusWithKeyHeld(dlportio::FrontPanelKey::Effect),
            [&] {
                for (const dlportio::RegisterWrite &write : run.writesSince(cursor)) {
                    if (write.address == dlportio::dataAddress && isRunningShadow(write.value))
                        return true;
                }
                return false;
            },
            stepTimeoutMs);
        QVERIFY(heldMs >= 0);

        QCOMPARE(run.terminate(), QString());
        QCOMPARE(QSettings(run.settingsFile(), QSettings::IniFormat).value("Effect", -1).toInt(), 1);
        const QByteArray errors = run.errorOutput();
        const QList<QByteArray> lines = linesWith(errors, offscreenLine);
        if (said.isNull()) {
            QVERIFY2(lines.isEmpty(), errors.constData());
            return;
        }
        QCOMPARE(lines.size(), 1);
        said.replace(QStringLiteral("<runtime>"), QDir(run.directory()).filePath(QStringLiteral("runtime")));
        const QString expected = QStringLiteral("Lumora: %1: the show plays without a window on a screen; "
                                                "lumora-port watch shows its lamps in a terminal")
                                     .arg(said);
        QCOMPARE(QString::fromUtf8(lines.first()), expected);
    }

private:
    StaleForwarding forwarding;
    int staleDisplay = -1;
};

QTEST_GUILESS_MAIN(TestE2eNoDisplay)
#include "tst_e2e_nodisplay.moc"
