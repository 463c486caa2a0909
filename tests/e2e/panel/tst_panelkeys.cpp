// The status byte that the panel puts on the port for a set of held keys, and
// the panel's command line.

#include "tools/lumora-panel/panelarguments.h"
#include "tools/lumora-panel/panelkeys.h"

#include <QTest>

Q_DECLARE_METATYPE(HeldKeys)
Q_DECLARE_METATYPE(PanelArguments::Action)

namespace {

HeldKeys keys(std::initializer_list<PanelKey> held)
{
    HeldKeys result;
    for (PanelKey key : held)
        result[keyIndex(key)] = true;
    return result;
}

} // namespace

class TestPanelKeys : public QObject
{
    Q_OBJECT

private slots:
    void statusForHeldKeys_data()
    {
        QTest::addColumn<HeldKeys>("held");
        QTest::addColumn<int>("status");
        QTest::newRow("no key") << keys({}) << 127;
        QTest::newRow("reverse: Ack low") << keys({PanelKey::Reverse}) << 63;
        QTest::newRow("delay up: Paper-out low") << keys({PanelKey::DelayUp}) << 95;
        QTest::newRow("delay reset: Select low") << keys({PanelKey::DelayReset}) << 111;
        QTest::newRow("sync: Error low") << keys({PanelKey::Sync}) << 119;
        QTest::newRow("effect: Busy low reads 1") << keys({PanelKey::Effect}) << 255;
        QTest::newRow("reverse and sync") << keys({PanelKey::Reverse, PanelKey::Sync}) << 55;
        QTest::newRow("delay up and delay reset") << keys({PanelKey::DelayUp, PanelKey::DelayReset}) << 79;
        QTest::newRow("effect and reverse") << keys({PanelKey::Effect, PanelKey::Reverse}) << 191;
        QTest::newRow("all five")
            << keys({PanelKey::Reverse, PanelKey::DelayUp, PanelKey::DelayReset, PanelKey::Sync, PanelKey::Effect})
            << 135;
    }

    void statusForHeldKeys()
    {
        QFETCH(HeldKeys, held);
        QFETCH(int, status);
        QCOMPARE(int(dlportio::statusWithKeysHeld(held)), status);
    }

    void parseArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<PanelArguments::Action>("action");
        QTest::addColumn<QString>("port");
        using Action = PanelArguments::Action;
        QTest::newRow("nothing: the library's choice") << QStringList{} << true << Action::ShowPanel << "";
        QTest::newRow("--port sim") << QStringList{"--port", "sim"} << true << Action::ShowPanel << "sim";
        QTest::newRow("--port=sim:/path") << QStringList{"--port=sim:/tmp/x.sim"} << true << Action::ShowPanel
                                          << "sim:/tmp/x.sim";
        QTest::newRow("a device passes the parser") << QStringList{"--port", "/dev/parport0"} << true
                                                    << Action::ShowPanel << "/dev/parport0";
        QTest::newRow("--print-port") << QStringList{"--print-port"} << true << Action::PrintPort << "";
        QTest::newRow("--help") << QStringList{"--help"} << true << Action::Help << "";
        QTest::newRow("Qt's own options pass to Qt")
            << QStringList{"-platform", "offscreen", "--port", "sim", "-qwindowgeometry", "+480+0"} << true
            << Action::ShowPanel << "sim";
        QTest::newRow("Qt option without its value") << QStringList{"-geometry"} << false << Action::ShowPanel << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << false << Action::ShowPanel << "";
        QTest::newRow("--port without value") << QStringList{"--port"} << false << Action::ShowPanel << "";
        QTest::newRow("--port with nonsense") << QStringList{"--port", "lpt1"} << false << Action::ShowPanel << "";
        QTest::newRow("--port twice") << QStringList{"--port", "sim", "--port", "sim"} << false
                                      << Action::ShowPanel << "";
        QTest::newRow("stray word") << QStringList{"sim"} << false << Action::ShowPanel << "";
    }

    void parseArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, valid);
        QFETCH(PanelArguments::Action, action);
        QFETCH(QString, port);
        std::vector<std::string> argv;
        for (const QString &arg : args)
            argv.push_back(arg.toStdString());
        const ParsedPanelArguments parsed = parsePanelArguments(argv);
        QCOMPARE(parsed.arguments.has_value(), valid);
        if (!valid) {
            QVERIFY(!parsed.badArgument.empty());
            return;
        }
        QCOMPARE(parsed.arguments->action, action);
        QCOMPARE(QString::fromStdString(parsed.arguments->port), port);
    }
};

QTEST_GUILESS_MAIN(TestPanelKeys)
#include "tst_panelkeys.moc"
