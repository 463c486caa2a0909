// The rules of remote control without a network: the pairing code's life,
// the wait after wrong codes, the device tokens and their hashes, a key held
// from a page, and the page's messages. Time is the test's own clock.

#include "engine/frontpanel.h"
#include "engine/sharedstate.h"
#include "remote/devicetokens.h"
#include "remote/keyhold.h"
#include "remote/pairing.h"
#include "remote/protocol.h"
#include "remote/remotemodule.h"
#include "fakehost.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

#include <set>

namespace {

struct FakeClock
{
    std::int64_t ms = 1000000;
    PairingRules::Clock clock() { return [this] { return ms; }; }
};

// Codes in a known order, so that a test can tell them apart.
PairingRules::CodeSource countingCodes()
{
    return [next = 100000]() mutable { return QString::number(next++); };
}

} // namespace

using Step = QPair<QString, std::int64_t>;  // what happens, ms after the previous step
Q_DECLARE_METATYPE(QList<Step>)

class TestRemoteRules : public QObject
{
    Q_OBJECT

private slots:
    void codeTries_data();
    void codeTries();
    void randomCodesAreSixDigits();
    void blockedAddressesAreListed();
    void constantTimeComparison_data();
    void constantTimeComparison();
    void tokensAreStoredHashed();
    void forgottenDeviceIsRefused();
    void keyHold_data();
    void keyHold();
    void pageMessages_data();
    void pageMessages();
    void settingsMakeTheWindowsWrites_data();
    void settingsMakeTheWindowsWrites();
};

// A story of tries, step by step: "new" makes a new code, "right A" tries
// the code valid now from address A, "wrong A" a wrong one, "old A" the code
// before the last new one; each try's outcome is written down.
void TestRemoteRules::codeTries_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("outcomes");

    const std::int64_t life = PairingRules::codeLifetimeMs;
    QTest::newRow("the code pairs") << QList<Step>{{"right A", 0}} << QStringList{"paired"};
    QTest::newRow("a wrong code does not") << QList<Step>{{"wrong A", 0}} << QStringList{"wrong"};
    QTest::newRow("valid until just before five minutes")
        << QList<Step>{{"right A", life - 1}} << QStringList{"paired"};
    QTest::newRow("expired at five minutes") << QList<Step>{{"stale A", life}} << QStringList{"wrong"};
    QTest::newRow("used once only") << QList<Step>{{"right A", 0}, {"old A", 10}} << QStringList{"paired", "wrong"};
    QTest::newRow("a new code after each use")
        << QList<Step>{{"right A", 0}, {"right B", 10}} << QStringList{"paired", "paired"};
    QTest::newRow("a new code voids the one before")
        << QList<Step>{{"new", 0}, {"old A", 10}, {"right A", 10}} << QStringList{"wrong", "paired"};
    QTest::newRow("four wrong tries leave the address free")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"right A", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "paired"};
    QTest::newRow("the fifth wrong try within a minute makes it wait")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"right A", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "blocked 60000 start", "blocked 59999"};
    QTest::newRow("tries more than a minute apart never make it wait")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 20000}, {"wrong A", 20000}, {"wrong A", 20000},
                       {"wrong A", 1}, {"right A", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "wrong", "paired"};
    QTest::newRow("the wait is over after 60 s")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1},
                       {"right A", 59999}, {"right A", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "blocked 60000 start", "blocked 1", "paired"};
    QTest::newRow("another address does not wait")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"right B", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "blocked 60000 start", "paired"};
}

void TestRemoteRules::codeTries()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, outcomes);

    FakeClock time;
    PairingRules rules(time.clock(), countingCodes());
    QString previous;
    QString current = rules.currentCode();
    QStringList seen;
    for (const Step &step : steps) {
        time.ms += step.second;
        const QStringList words = step.first.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("new")) {
            previous = current;
            current = rules.newCode();
            continue;
        }
        QString tried = current;
        if (words[0] == QLatin1String("wrong"))
            tried = QStringLiteral("999999");
        else if (words[0] == QLatin1String("old"))
            tried = previous;
        const PairingRules::Answer answer = rules.tryCode(words[1], tried);
        switch (answer.outcome) {
        case PairingRules::Outcome::Paired:
            seen << QStringLiteral("paired");
            previous = current;
            current = rules.currentCode();
            QVERIFY(current != previous);
            break;
        case PairingRules::Outcome::Wrong:
            seen << QStringLiteral("wrong");
            break;
        case PairingRules::Outcome::Blocked:
            seen << QStringLiteral("blocked %1%2").arg(answer.waitMs).arg(answer.blockStarted ? " start" : "");
            break;
        }
    }
    QCOMPARE(seen, outcomes);
}

void TestRemoteRules::randomCodesAreSixDigits()
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    std::set<QString> distinct;
    for (int i = 0; i < 200; ++i) {
        const QString code = PairingRules::randomCode();
        QVERIFY2(sixDigits.match(code).hasMatch(), qPrintable(code));
        distinct.insert(code);
    }
    // 200 draws of a million codes: a repeat or two is possible, a constant is not.
    QVERIFY(distinct.size() > 190);
}

void TestRemoteRules::blockedAddressesAreListed()
{
    FakeClock time;
    PairingRules rules(time.clock(), countingCodes());
    rules.currentCode();
    for (int i = 0; i < PairingRules::wrongTriesAllowed; ++i)
        rules.tryCode(QStringLiteral("10.0.0.7"), QStringLiteral("x"));
    time.ms += 15000;
    QCOMPARE(rules.blockedAddresses(), (QList<QPair<QString, std::int64_t>>{{"10.0.0.7", 45000}}));
    time.ms += 45000;
    QCOMPARE(rules.blockedAddresses(), (QList<QPair<QString, std::int64_t>>{}));
}

void TestRemoteRules::constantTimeComparison_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << QByteArray("0123abcd") << QByteArray("0123abcd") << true;
    QTest::newRow("first byte differs") << QByteArray("x123abcd") << QByteArray("0123abcd") << false;
    QTest::newRow("last byte differs") << QByteArray("0123abcx") << QByteArray("0123abcd") << false;
    QTest::newRow("one bit differs") << QByteArray("\x01") << QByteArray("\x03") << false;
    QTest::newRow("shorter") << QByteArray("0123abc") << QByteArray("0123abcd") << false;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
}

void TestRemoteRules::constantTimeComparison()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(equalInConstantTime(a, b), equal);
}

// The token is 256 random bits; only its SHA-256 is kept, and the token finds
// its device through it.
void TestRemoteRules::tokensAreStoredHashed()
{
    DeviceTokens tokens;
    const DeviceTokens::Issued first = tokens.pair(QStringLiteral("Android, Chrome"), QStringLiteral("2026-01-02T03:04:05"));
    const DeviceTokens::Issued second = tokens.pair(QStringLiteral("iPhone, Safari"), QStringLiteral("2026-01-02T03:04:06"));

    const QByteArray raw = QByteArray::fromBase64(first.token, QByteArray::Base64UrlEncoding);
    QCOMPARE(raw.size(), DeviceTokens::tokenBytes);
    QVERIFY(first.token != second.token);
    const QByteArray expectedHash = QCryptographicHash::hash(first.token, QCryptographicHash::Sha256).toHex();
    QCOMPARE(QByteArray::fromStdString(first.device.tokenHash), expectedHash);
    for (const remote::PairedDevice &device : tokens.devices()) {
        QVERIFY(!QByteArray::fromStdString(device.tokenHash).contains(first.token));
        QVERIFY(!QByteArray::fromStdString(device.tokenHash).contains(second.token));
        QVERIFY(!QByteArray::fromStdString(device.id).contains(first.token.left(8)));
    }

    // A fresh list, as the program loads it from the settings: hashes only.
    const DeviceTokens loaded(tokens.devices());
    QCOMPARE(loaded.find(first.token)->name, std::string("Android, Chrome"));
    QCOMPARE(loaded.find(second.token)->name, std::string("iPhone, Safari"));
    QVERIFY(!loaded.find(first.token.chopped(1)).has_value());
    QVERIFY(!loaded.find(QByteArray::fromStdString(first.device.tokenHash)).has_value());
    QVERIFY(!loaded.find(QByteArray()).has_value());
}

void TestRemoteRules::forgottenDeviceIsRefused()
{
    DeviceTokens tokens;
    const DeviceTokens::Issued kept = tokens.pair(QStringLiteral("kept"), QString());
    const DeviceTokens::Issued gone = tokens.pair(QStringLiteral("gone"), QString());
    QVERIFY(tokens.forget(gone.device.id));
    QVERIFY(!tokens.forget(gone.device.id));
    QVERIFY(!tokens.find(gone.token).has_value());
    QCOMPARE(tokens.find(kept.token)->id, kept.device.id);
    QCOMPARE(tokens.devices().size(), std::size_t(1));
}

// A story of one or two pages holding keys: "press P K" (page P, key K),
// "release P", "wait MS" (then the lease is looked at); after each step the
// key the engine reads.
void TestRemoteRules::keyHold_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("heldAfter");
    const int none = KeyCode::None;
    const int effect = KeyCode::Effect;
    const int reverse = KeyCode::Reverse;
    QTest::newRow("press and release") << QStringList{"press 1 effect", "release 1"} << QList<int>{effect, none};
    QTest::newRow("held while renewed")
        << QStringList{"press 1 effect", "wait 900", "press 1 effect", "wait 900", "press 1 effect", "wait 900"}
        << QList<int>{effect, effect, effect, effect, effect, effect};
    QTest::newRow("let go when not renewed for a second")
        << QStringList{"press 1 effect", "wait 999", "wait 1"} << QList<int>{effect, effect, none};
    QTest::newRow("another page's release leaves it")
        << QStringList{"press 1 effect", "release 2"} << QList<int>{effect, effect};
    QTest::newRow("a later press takes over")
        << QStringList{"press 1 effect", "press 2 reverse", "release 1", "release 2"}
        << QList<int>{effect, reverse, reverse, none};
}

void TestRemoteRules::keyHold()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, heldAfter);

    SharedState shared;
    FakeClock time;
    KeyHold hold(shared, time.clock());
    const int pages[3] = {};
    QList<int> seen;
    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("press"))
            hold.press(&pages[words[1].toInt()], words[2] == QLatin1String("effect") ? KeyCode::Effect : KeyCode::Reverse);
        else if (words[0] == QLatin1String("release"))
            hold.release(&pages[words[1].toInt()]);
        else
            time.ms += words[1].toInt();
        hold.expire();
        seen.append(shared.heldKey.load());
    }
    QCOMPARE(seen, heldAfter);
}

void TestRemoteRules::pageMessages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("read");  // the command as text, or the start of the error

    QTest::newRow("key down") << QByteArray(R"({"key":"effect","down":true})") << "key 255 down";
    QTest::newRow("key up") << QByteArray(R"({"key":"delay-up","down":false})") << "key 95 up";
    QTest::newRow("effect") << QByteArray(R"({"set":"effect","value":2})") << "set 0 2";
    QTest::newRow("delay at its top") << QByteArray(R"({"set":"delay","value":999})") << "set 1 999";
    QTest::newRow("reverse") << QByteArray(R"({"set":"reverse","value":true})") << "set 2 1";
    QTest::newRow("sound off") << QByteArray(R"({"set":"sound","value":false})") << "set 5 0";
    QTest::newRow("not JSON") << QByteArray("hello") << "error not JSON";
    QTest::newRow("an array") << QByteArray("[1,2]") << "error a message is one JSON object";
    QTest::newRow("neither key nor set") << QByteArray(R"({"go":1})") << "error a message has either";
    QTest::newRow("unknown key") << QByteArray(R"({"key":"power","down":true})") << "error no such key";
    QTest::newRow("down not a switch") << QByteArray(R"({"key":"sync","down":1})") << "error down must be";
    QTest::newRow("extra field") << QByteArray(R"({"key":"sync","down":true,"x":1})") << "error a key message";
    QTest::newRow("unknown setting") << QByteArray(R"({"set":"volume","value":1})") << "error no such setting";
    QTest::newRow("effect past the list") << QByteArray(R"({"set":"effect","value":3})") << "error effect must be";
    QTest::newRow("negative delay") << QByteArray(R"({"set":"delay","value":-1})") << "error delay must be";
    QTest::newRow("delay too long") << QByteArray(R"({"set":"delay","value":1000})") << "error delay must be";
    QTest::newRow("fractional delay") << QByteArray(R"({"set":"delay","value":2.5})") << "error delay must be";
    QTest::newRow("delay as text") << QByteArray(R"({"set":"delay","value":"5"})") << "error delay must be";
    QTest::newRow("huge number") << QByteArray(R"({"set":"delay","value":1e300})") << "error delay must be";
    QTest::newRow("switch as number") << QByteArray(R"({"set":"running","value":1})") << "error running must be";
}

void TestRemoteRules::pageMessages()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, read);

    const auto result = readPageMessage(message, 3);
    QString text;
    if (const QString *error = std::get_if<QString>(&result)) {
        text = QStringLiteral("error ") + *error;
    } else {
        const PageCommand &command = std::get<PageCommand>(result);
        if (const KeyCommand *key = std::get_if<KeyCommand>(&command))
            text = QStringLiteral("key %1 %2").arg(key->keyStatus).arg(key->down ? "down" : "up");
        else
            text = QStringLiteral("set %1 %2").arg(int(std::get<SetCommand>(command).what)).arg(std::get<SetCommand>(command).value);
    }
    QVERIFY2(text.startsWith(read), qPrintable(text));
}

// The same variables as the window's controls write, the same way.
void TestRemoteRules::settingsMakeTheWindowsWrites_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("changed");  // variable=value after the message, from the initial state

    QTest::newRow("effect") << QByteArray(R"({"set":"effect","value":2})") << "effectIndex=2";
    QTest::newRow("delay") << QByteArray(R"({"set":"delay","value":40})") << "delayTicks=40";
    QTest::newRow("reverse on") << QByteArray(R"({"set":"reverse","value":true})") << "direction=-1";
    QTest::newRow("random effect on") << QByteArray(R"({"set":"random","value":true})") << "randomEffect=1";
    QTest::newRow("stop") << QByteArray(R"({"set":"running","value":false})") << "running=0";
    QTest::newRow("start again counts from 0") << QByteArray(R"({"set":"running","value":true})")
                                               << "running=1 stepCounter=0";
    QTest::newRow("sound sync on") << QByteArray(R"({"set":"sound","value":true})") << "sound=1";
}

void TestRemoteRules::settingsMakeTheWindowsWrites()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, changed);

    FakeHost host;
    host.shared.stepCounter.store(57);
    if (changed.contains(QLatin1String("stepCounter")))
        host.shared.running.store(0);
    const auto result = readPageMessage(message, 3);
    applySetting(std::get<SetCommand>(std::get<PageCommand>(result)), host.shared, host);

    QStringList seen;
    if (host.shared.effectIndex.load() != 0)
        seen << QStringLiteral("effectIndex=%1").arg(host.shared.effectIndex.load());
    if (host.shared.delayTicks.load() != 22)
        seen << QStringLiteral("delayTicks=%1").arg(host.shared.delayTicks.load());
    if (host.shared.direction.load() != 1)
        seen << QStringLiteral("direction=%1").arg(host.shared.direction.load());
    if (host.shared.randomEffect.load() != 0)
        seen << QStringLiteral("randomEffect=%1").arg(host.shared.randomEffect.load());
    if (host.shared.running.load() != 1 || changed.contains(QLatin1String("running=1")))
        seen << QStringLiteral("running=%1").arg(host.shared.running.load());
    if (host.shared.stepCounter.load() != 57)
        seen << QStringLiteral("stepCounter=%1").arg(host.shared.stepCounter.load());
    if (host.sound)
        seen << QStringLiteral("sound=1");
    QCOMPARE(seen.join(QLatin1Char(' ')), changed);
}

QTEST_APPLESS_MAIN(TestRemoteRules)
#include "tst_remoterules.moc"
