// The rules of remote control without a network: the pairing code's life,
// the limits on wrong codes (per code, per address, in all) and the table
// they are counted in, the device tokens and their hashes, a key held from a
// page, and the page's messages. Time is the test's own clock.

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

#include <limits>
#include <set>

namespace {

// Time stands still until a test adds to ms, so waits and lifetimes can be checked to the
// millisecond.
struct FakeClock
{
    std::int64_t ms = 1000000;
    // The function keeps a pointer to this object, so the FakeClock must stay in place and outlive
    // the rules that use it. The tests declare it first for that reason.
    PairingRules::Clock clock() { return [this] { return ms; }; }
};

// Codes in a known order, so that a test can tell them apart.
PairingRules::CodeSource countingCodes()
{
    // The first code is 100000, the next 100001 and so on. The counter lives in the function
    // object itself, hence mutable. The codes stay far below the 999999 and the 500000 and up that
    // the tests use as wrong guesses.
    return [next = 100000]() mutable { return QString::number(next++); };
}

// A wrong try that was checked against the code: answered Wrong, or with the
// wait that it started.
bool checked(const PairingRules::Answer &answer)
{
    // The try that starts a wait is not answered Wrong, although its code was compared: the fifth
    // wrong try gives Blocked with addressWaitStarted. Later tries during the wait carry no such
    // flag and do not count as checked.
    return answer.outcome == PairingRules::Outcome::Wrong || answer.addressWaitStarted || answer.allWaitStarted;
}

// The limits with only the per-address one left in force.
PairingLimits perAddressOnly()
{
    // Limits this high are not reached in a test, so neither a replaced code nor a pause for
    // everybody can hide what the per-address limit does.
    PairingLimits limits;
    limits.wrongTriesPerCode = std::numeric_limits<int>::max();
    limits.wrongTriesInAll = std::numeric_limits<int>::max();
    return limits;
}

// The n-th of many addresses of one kind: IPv4 addresses, or IPv6 addresses
// of one /64.
QString manyAddresses(const QString &kind, int n)
{
    // The first four groups are the /64 and stay the same; n fills the next two in hexadecimal.
    // For n = 65537 the address is 2001:db8:5:7:1:1::1.
    if (kind == QLatin1String("ipv6 /64"))
        return QStringLiteral("2001:db8:5:7:%1:%2::1").arg(n >> 16, 0, 16).arg(n & 0xffff, 0, 16);
    // The low 24 bits of n become the last three bytes: n = 65793 gives 10.1.1.1. Addresses repeat
    // only from n = 16777216 on.
    if (kind == QLatin1String("ipv4"))
        return QStringLiteral("10.%1.%2.%3").arg((n >> 16) & 0xff).arg((n >> 8) & 0xff).arg(n & 0xff);
    // Any other kind is a single address, whatever n is.
    return QStringLiteral("192.168.1.20");
}

} // namespace

using Step = QPair<QString, std::int64_t>;  // what happens, ms after the previous step
// Lets a list of steps be a column of a data table.
Q_DECLARE_METATYPE(QList<Step>)

class TestRemoteRules : public QObject
{
    Q_OBJECT

private slots:
    void codeTries_data();
    void codeTries();
    void atMostAHundredWrongCodesPerCode_data();
    void atMostAHundredWrongCodesPerCode();
    void fullTableStillCountsEveryAddress_data();
    void fullTableStillCountsEveryAddress();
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
// before the last new one; each try's outcome is written down, with
// "replaced" when a try that did not pair came with a new code.
void TestRemoteRules::codeTries_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("outcomes");

    const std::int64_t life = PairingRules::codeLifetimeMs;
    QTest::newRow("the code pairs") << QList<Step>{{"right A", 0}} << QStringList{"paired"};
    QTest::newRow("a wrong code does not") << QList<Step>{{"wrong A", 0}} << QStringList{"wrong"};
    // The lifetime excludes its last point: at life - 1 ms the code still pairs, at life it does
    // not.
    QTest::newRow("valid until just before five minutes")
        << QList<Step>{{"right A", life - 1}} << QStringList{"paired"};
    // "stale" is no special word for codeTries: like "right" it tries the code that was read last,
    // here before the time moved on. By now that code has expired, so the try is wrong and a new
    // code is there afterwards.
    QTest::newRow("expired at five minutes") << QList<Step>{{"stale A", life}} << QStringList{"wrong replaced"};
    // Pairing replaces the code, so "old" is the one just used.
    QTest::newRow("used once only") << QList<Step>{{"right A", 0}, {"old A", 10}} << QStringList{"paired", "wrong"};
    QTest::newRow("a new code after each use")
        << QList<Step>{{"right A", 0}, {"right B", 10}} << QStringList{"paired", "paired"};
    QTest::newRow("a new code voids the one before")
        << QList<Step>{{"new", 0}, {"old A", 10}, {"right A", 10}} << QStringList{"wrong", "paired"};
    QTest::newRow("four wrong tries leave the address free")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"right A", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "paired"};
    // The fifth wrong try comes at 4 ms and starts a wait of 60000 ms. One millisecond later even
    // the right code is refused, with 59999 ms left.
    QTest::newRow("the fifth wrong try within a minute makes it wait")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"right A", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "blocked 60000 start", "blocked 59999"};
    // The tries fall at 0, 20000, 40000, 60000 and 60001 ms. At the fifth the first is more than a
    // minute old, so only four count.
    QTest::newRow("tries more than a minute apart never make it wait")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 20000}, {"wrong A", 20000}, {"wrong A", 20000},
                       {"wrong A", 1}, {"right A", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "wrong", "paired"};
    // The try made 1 ms before the end is refused but does not lengthen the wait: one millisecond
    // later the same address pairs.
    QTest::newRow("the wait is over after 60 s")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1},
                       {"right A", 59999}, {"right A", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "blocked 60000 start", "blocked 1", "paired"};
    QTest::newRow("another address does not wait")
        << QList<Step>{{"wrong A", 0}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"wrong A", 1}, {"right B", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "blocked 60000 start", "paired"};
    // The five tries differ only behind the first four groups, so they add up. 2001:db8:1:3 is
    // another /64 and is free to pair.
    QTest::newRow("an IPv6 /64 counts as one address")
        << QList<Step>{{"wrong 2001:db8:1:2::1", 0}, {"wrong 2001:db8:1:2::2", 1}, {"wrong 2001:db8:1:2:a::3", 1},
                       {"wrong 2001:db8:1:2:ffff::4", 1}, {"wrong 2001:db8:1:2::5", 1}, {"right 2001:db8:1:2::6", 1},
                       {"right 2001:db8:1:3::1", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "blocked 60000 start", "blocked 59999", "paired"};
    QTest::newRow("an IPv4 address mapped into IPv6 counts as itself")
        << QList<Step>{{"wrong ::ffff:10.0.0.1", 0}, {"wrong 10.0.0.1", 1}, {"wrong ::ffff:10.0.0.1", 1},
                       {"wrong 10.0.0.1", 1}, {"wrong ::ffff:10.0.0.1", 1}, {"right 10.0.0.2", 1}}
        << QStringList{"wrong", "wrong", "wrong", "wrong", "blocked 60000 start", "paired"};

    // Ten addresses, one wrong try each: the tenth ends the code.
    QList<Step> tenAddresses;
    QStringList tenOutcomes;
    for (int i = 0; i < 10; ++i) {
        // Each try comes from a fresh address, so no per-address wait gets in the way of the count
        // per code.
        tenAddresses.append({QStringLiteral("wrong 10.0.1.%1").arg(i), 1});
        tenOutcomes.append(i < 9 ? QStringLiteral("wrong") : QStringLiteral("wrong replaced"));
    }
    // "old" is the code that the tenth try ended: it no longer pairs, its successor does.
    QTest::newRow("ten wrong tries in all replace the code")
        << (tenAddresses + QList<Step>{{"old B", 1}, {"right B", 1}}) << (tenOutcomes + QStringList{"wrong", "paired"});
    // Nine tries, a new code, nine more: 18 in all, but neither code gets to ten. Each address
    // tries only twice, so none has to wait.
    QTest::newRow("a new code starts its count anew")
        << (tenAddresses.mid(0, 9) + QList<Step>{{"new", 1}} + tenAddresses.mid(0, 9))
        << (tenOutcomes.mid(0, 9) + tenOutcomes.mid(0, 9));

    // Thirty addresses, one wrong try each within a minute: everybody waits.
    QList<Step> thirtyAddresses;
    QStringList thirtyOutcomes;
    for (int i = 0; i < 30; ++i) {
        thirtyAddresses.append({QStringLiteral("wrong 10.0.2.%1").arg(i), 1});
        // Tries 10 and 20 each end a code. Try 30 ends the third one and also reaches the limit
        // for all, so it is answered with the pause instead of "wrong".
        thirtyOutcomes.append(i == 29 ? QStringLiteral("paused 60000 start replaced")
                                      : i % 10 == 9 ? QStringLiteral("wrong replaced") : QStringLiteral("wrong"));
    }
    // B has not tried before and has the right code, yet it has to wait out the pause like
    // everybody else.
    QTest::newRow("thirty wrong tries in all within a minute make everybody wait")
        << (thirtyAddresses + QList<Step>{{"right B", 1}, {"right B", 59999}})
        << (thirtyOutcomes + QStringList{"paused 59999", "paired"});
    QList<Step> slowThirty = thirtyAddresses;
    // The sixteenth try now comes a minute after the fifteenth, so at the last try only 15 lie
    // within a minute. The count per code does not depend on that minute: each tenth try still
    // replaces the code.
    slowThirty[15].second = 60000;
    QTest::newRow("thirty wrong tries spread over more than a minute do not")
        << (slowThirty + QList<Step>{{"right B", 1}}) << (thirtyOutcomes.mid(0, 29) + QStringList{"wrong replaced", "paired"});
}

// Plays the steps against one PairingRules, keeping track of the current code and the one before
// it, and compares the list of outcomes as text.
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
        // The time passes before the step is carried out, so a step's number is the pause in front
        // of it.
        time.ms += step.second;
        const QStringList words = step.first.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("new")) {
            // Makes no entry in seen, so a row has fewer outcomes than steps when it uses "new".
            previous = current;
            current = rules.newCode();
            continue;
        }
        QString tried = current;
        // The codes count up from 100000, so 999999 is never the valid one here.
        if (words[0] == QLatin1String("wrong"))
            tried = QStringLiteral("999999");
        else if (words[0] == QLatin1String("old"))
            tried = previous;
        // The second word is passed on as the address just as it stands, also when it is only a
        // letter.
        const PairingRules::Answer answer = rules.tryCode(words[1], tried);
        QString outcome;
        switch (answer.outcome) {
        case PairingRules::Outcome::Paired:
            outcome = QStringLiteral("paired");
            break;
        case PairingRules::Outcome::Wrong:
            outcome = QStringLiteral("wrong");
            break;
        case PairingRules::Outcome::Blocked:
            // The number is the wait still to come; " start" marks the one try that set it off.
            outcome = QStringLiteral("blocked %1%2").arg(answer.waitMs).arg(answer.addressWaitStarted ? " start" : "");
            break;
        case PairingRules::Outcome::Paused:
            outcome = QStringLiteral("paused %1%2").arg(answer.waitMs).arg(answer.allWaitStarted ? " start" : "");
            break;
        }
        // Read after each try to notice a code that was replaced by the try or has expired. The
        // change after a successful pairing is expected and gets no "replaced".
        const QString now = rules.currentCode();
        if (now != current) {
            previous = current;
            current = now;
            if (answer.outcome != PairingRules::Outcome::Paired)
                outcome += QStringLiteral(" replaced");
        } else {
            // The code has not changed, which is wrong after a pairing: each code may be used
            // once.
            QVERIFY2(answer.outcome != PairingRules::Outcome::Paired, "a used code stays valid");
        }
        seen << outcome;
    }
    QCOMPARE(seen, outcomes);
}

// Guessing as fast as the server answers (a try every millisecond, the code
// counting up from one that is never valid) for 15 minutes, from many
// addresses or from one: no code is checked more than 100 times, and the
// tries checked in all stay within the limits' rate.
void TestRemoteRules::atMostAHundredWrongCodesPerCode_data()
{
    QTest::addColumn<QString>("addresses");
    QTest::addColumn<int>("mostCheckedInAll");

    const PairingLimits limits;
    const int minutes = 15;
    // One full limit for each minute, and one more for the burst at the very start. With the 30
    // tries in all that codeTries expects, this is 16 * 30 = 480.
    QTest::newRow("many IPv4 addresses") << "ipv4" << (minutes + 1) * limits.wrongTriesInAll;
    // The addresses share one /64, so they get no more tries together than the single address of
    // the next row.
    QTest::newRow("many IPv6 addresses of one /64") << "ipv6 /64" << (minutes + 1) * limits.wrongTriesPerAddress;
    QTest::newRow("one address") << "one" << (minutes + 1) * limits.wrongTriesPerAddress;
}

void TestRemoteRules::atMostAHundredWrongCodesPerCode()
{
    QFETCH(QString, addresses);
    QFETCH(int, mostCheckedInAll);

    FakeClock time;
    PairingRules rules(time.clock(), countingCodes());
    QHash<QString, int> checkedPerCode;
    int checkedInAll = 0;
    // One try per millisecond: 900000 tries in 15 minutes.
    const int tries = 15 * 60 * 1000;
    for (int i = 0; i < tries; ++i) {
        // Read before the try, as the try may replace the code and has to be counted for the one
        // it was compared with.
        const QString code = rules.currentCode();
        // The guesses run from 500000 to 899999 and then start over, which stays clear of the
        // codes counting up from 100000.
        const PairingRules::Answer answer =
            rules.tryCode(manyAddresses(addresses, i), QString::number(500000 + i % 400000));
        QVERIFY(answer.outcome != PairingRules::Outcome::Paired);
        if (checked(answer)) {
            ++checkedPerCode[code];
            ++checkedInAll;
        }
        time.ms += 1;
    }
    int mostPerCode = 0;
    for (const int count : checkedPerCode)
        mostPerCode = std::max(mostPerCode, count);
    // The upper bounds below would also hold if nothing had been checked at all, so this makes
    // sure that something was.
    QVERIFY2(mostPerCode > 0, "the attack was never checked: the test tried nothing");
    QVERIFY2(mostPerCode <= 100, qPrintable(QStringLiteral("%1 wrong codes checked against one code").arg(mostPerCode)));
    QVERIFY2(checkedInAll <= mostCheckedInAll,
             qPrintable(QStringLiteral("%1 wrong codes checked in all, at most %2 expected").arg(checkedInAll).arg(mostCheckedInAll)));
}

// More addresses than the table holds try wrong codes first; then one more
// address tries 20 wrong codes. An address whose tries still count, or one
// that waits, keeps its entry, so the newcomer shares the entry of the
// addresses beyond the table (which already waits); once they have all gone
// quiet it gets an entry of its own and its own five tries. Only the
// per-address limit is in force.
void TestRemoteRules::fullTableStillCountsEveryAddress_data()
{
    QTest::addColumn<int>("triesEach");     // wrong tries of each address before
    QTest::addColumn<std::int64_t>("quietMs");  // then the time that passes
    QTest::addColumn<int>("checkedAfter");  // the newcomer's wrong tries checked

    const int perAddress = PairingLimits().wrongTriesPerAddress;
    // The addresses beyond the table have all been counted in the shared entry, which waits by
    // now, so none of the newcomer's tries is checked.
    QTest::newRow("full of waiting addresses") << perAddress << std::int64_t(1) << 0;
    // Each address stays one try short of the limit, but the ones beyond the table add up in the
    // shared entry and make it wait.
    QTest::newRow("full of addresses whose tries still count") << perAddress - 1 << std::int64_t(1) << 0;
    // After a minute the waits are over and the old tries no longer count, so the newcomer has its
    // full number of tries before it has to wait.
    QTest::newRow("full of addresses gone quiet") << perAddress << std::int64_t(60000) << perAddress;
}

void TestRemoteRules::fullTableStillCountsEveryAddress()
{
    QFETCH(int, triesEach);
    QFETCH(std::int64_t, quietMs);
    QFETCH(int, checkedAfter);

    FakeClock time;
    // Under the usual limits the crowd would soon make everybody wait, and the newcomer would be
    // refused for that reason instead of the full table.
    const PairingLimits limits = perAddressOnly();
    PairingRules rules(time.clock(), countingCodes(), limits);
    // Twice as many addresses as the table remembers, so half of them find no entry of their own.
    const int crowd = limits.rememberedAddresses * 2;
    for (int i = 0; i < crowd; ++i) {
        // The clock stands still here, so all these tries fall within the same minute. "x" can
        // never equal a code of six digits.
        for (int t = 0; t < triesEach; ++t)
            rules.tryCode(manyAddresses(QStringLiteral("ipv4"), i), QStringLiteral("x"));
    }
    time.ms += quietMs;
    int checkedCount = 0;
    // The 20 tries take 20 ms, far less than a wait, so an address that has started to wait stays
    // refused until the end.
    for (int i = 0; i < 20; ++i) {
        checkedCount += checked(rules.tryCode(QStringLiteral("192.168.7.7"), QStringLiteral("x"))) ? 1 : 0;
        time.ms += 1;
    }
    QCOMPARE(checkedCount, checkedAfter);
}

void TestRemoteRules::randomCodesAreSixDigits()
{
    // Leading zeros have to be kept: one in ten of the million codes is below 100000 and would
    // come out too short as a plain number.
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
    // Uses up the tries of one address, so its wait of 60000 ms starts now.
    for (int i = 0; i < PairingLimits().wrongTriesPerAddress; ++i)
        rules.tryCode(QStringLiteral("10.0.0.7"), QStringLiteral("x"));
    time.ms += 15000;
    // 15000 of the 60000 ms are over, so 45000 are left. Once these have passed, the address is
    // gone from the list instead of standing there with 0.
    QCOMPARE(rules.blockedAddresses(), (QList<QPair<QString, std::int64_t>>{{"10.0.0.7", 45000}}));
    time.ms += 45000;
    QCOMPARE(rules.blockedAddresses(), (QList<QPair<QString, std::int64_t>>{}));
}

// The rows put the difference at the start, at the end and in the length. They check the answer,
// not the time it takes.
void TestRemoteRules::constantTimeComparison_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << QByteArray("0123abcd") << QByteArray("0123abcd") << true;
    QTest::newRow("first byte differs") << QByteArray("x123abcd") << QByteArray("0123abcd") << false;
    QTest::newRow("last byte differs") << QByteArray("0123abcx") << QByteArray("0123abcd") << false;
    // 0x01 and 0x03 differ in a single bit, so the differences found must not cancel out or be
    // masked.
    QTest::newRow("one bit differs") << QByteArray("\x01") << QByteArray("\x03") << false;
    // One is the beginning of the other: comparing only the common length would call them equal.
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

    // The token is handed out as base64url text; decoded, it must have the full number of random
    // bytes.
    const QByteArray raw = QByteArray::fromBase64(first.token, QByteArray::Base64UrlEncoding);
    QCOMPARE(raw.size(), DeviceTokens::tokenBytes);
    QVERIFY(first.token != second.token);
    // The hash is taken over the token's text as it was handed out, not over the decoded bytes,
    // and kept in hexadecimal.
    const QByteArray expectedHash = QCryptographicHash::hash(first.token, QCryptographicHash::Sha256).toHex();
    QCOMPARE(QByteArray::fromStdString(first.device.tokenHash), expectedHash);
    // Neither token may appear in what is kept of any device, and the id must not give away the
    // first eight characters of the first token.
    for (const remote::PairedDevice &device : tokens.devices()) {
        QVERIFY(!QByteArray::fromStdString(device.tokenHash).contains(first.token));
        QVERIFY(!QByteArray::fromStdString(device.tokenHash).contains(second.token));
        QVERIFY(!QByteArray::fromStdString(device.id).contains(first.token.left(8)));
    }

    // A fresh list, as the program loads it from the settings: hashes only.
    const DeviceTokens loaded(tokens.devices());
    // The new list never saw the tokens, so a device can only be found by hashing the token and
    // comparing the result.
    QCOMPARE(loaded.find(first.token)->name, std::string("Android, Chrome"));
    QCOMPARE(loaded.find(second.token)->name, std::string("iPhone, Safari"));
    // A token with its last character missing finds nothing.
    QVERIFY(!loaded.find(first.token.chopped(1)).has_value());
    // The stored hash does not work as a token: it would be hashed once more and match nothing.
    // Reading the settings is therefore not enough to get in.
    QVERIFY(!loaded.find(QByteArray::fromStdString(first.device.tokenHash)).has_value());
    QVERIFY(!loaded.find(QByteArray()).has_value());
}

void TestRemoteRules::forgottenDeviceIsRefused()
{
    DeviceTokens tokens;
    const DeviceTokens::Issued kept = tokens.pair(QStringLiteral("kept"), QString());
    const DeviceTokens::Issued gone = tokens.pair(QStringLiteral("gone"), QString());
    // forget answers whether there was such a device, so a second call with the same id returns
    // false. The other device keeps its id and its token.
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
    // Held as int, since the column is a list of int like the value read from heldKey.
    const int none = KeyCode::None;
    const int effect = KeyCode::Effect;
    const int reverse = KeyCode::Reverse;
    QTest::newRow("press and release") << QStringList{"press 1 effect", "release 1"} << QList<int>{effect, none};
    // Each renewal comes 900 ms after the last press and starts the second anew, so the key stays
    // down for 2700 ms altogether.
    QTest::newRow("held while renewed")
        << QStringList{"press 1 effect", "wait 900", "press 1 effect", "wait 900", "press 1 effect", "wait 900"}
        << QList<int>{effect, effect, effect, effect, effect, effect};
    // Held at 999 ms, let go at exactly 1000.
    QTest::newRow("let go when not renewed for a second")
        << QStringList{"press 1 effect", "wait 999", "wait 1"} << QList<int>{effect, effect, none};
    QTest::newRow("another page's release leaves it")
        << QStringList{"press 1 effect", "release 2"} << QList<int>{effect, effect};
    // From the second press on the key belongs to page 2, so page 1's release changes nothing.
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
    // A page is known to KeyHold only by a pointer, so the addresses of these elements serve as
    // pages; their values do not matter. The steps use numbers 1 and 2 as indices.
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
        // The test's clock wakes nobody, so the lease is checked by hand after each step, also
        // after a press or a release.
        hold.expire();
        seen.append(shared.heldKey.load());
    }
    QCOMPARE(seen, heldAfter);
}

void TestRemoteRules::pageMessages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("read");  // the command as text, or the start of the error

    // The number is the status that the key's name stands for; codes and names of settings are
    // turned into plain text by pageMessages.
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
    // 1 is not taken for true: switches must be JSON booleans, for keys as well as for settings.
    QTest::newRow("down not a switch") << QByteArray(R"({"key":"sync","down":1})") << "error down must be";
    QTest::newRow("extra field") << QByteArray(R"({"key":"sync","down":true,"x":1})") << "error a key message";
    QTest::newRow("unknown setting") << QByteArray(R"({"set":"volume","value":1})") << "error no such setting";
    // The test passes a count of 3 effects, so 2 is the last index and 3 the first refused.
    QTest::newRow("effect past the list") << QByteArray(R"({"set":"effect","value":3})") << "error effect must be";
    QTest::newRow("negative delay") << QByteArray(R"({"set":"delay","value":-1})") << "error delay must be";
    QTest::newRow("delay too long") << QByteArray(R"({"set":"delay","value":1000})") << "error delay must be";
    QTest::newRow("fractional delay") << QByteArray(R"({"set":"delay","value":2.5})") << "error delay must be";
    QTest::newRow("delay as text") << QByteArray(R"({"set":"delay","value":"5"})") << "error delay must be";
    // Far beyond any integer type. The range has to be checked before the number is converted, as
    // such a conversion from double is undefined.
    QTest::newRow("huge number") << QByteArray(R"({"set":"delay","value":1e300})") << "error delay must be";
    QTest::newRow("switch as number") << QByteArray(R"({"set":"running","value":1})") << "error running must be";
}

void TestRemoteRules::pageMessages()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, read);

    // The result is either an error text or a PageCommand, which in turn is either a KeyCommand or
    // a SetCommand. The branches below unpack it in that order.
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
    // Only the beginning is compared, so the rows need not repeat the whole wording of an error.
    QVERIFY2(text.startsWith(read), qPrintable(text));
}

// The same variables as the window's controls write, the same way.
void TestRemoteRules::settingsMakeTheWindowsWrites_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("changed");  // variable=value after the message, from the initial state

    QTest::newRow("effect") << QByteArray(R"({"set":"effect","value":2})") << "effectIndex=2";
    QTest::newRow("delay") << QByteArray(R"({"set":"delay","value":40})") << "delayTicks=40";
    // The direction is a sign: 1 in the initial state, -1 when reversed.
    QTest::newRow("reverse on") << QByteArray(R"({"set":"reverse","value":true})") << "direction=-1";
    QTest::newRow("random effect on") << QByteArray(R"({"set":"random","value":true})") << "randomEffect=1";
    QTest::newRow("stop") << QByteArray(R"({"set":"running","value":false})") << "running=0";
    QTest::newRow("start again counts from 0") << QByteArray(R"({"set":"running","value":true})")
                                               << "running=1 stepCounter=0";
    // The only row whose change goes through the host, by switchSoundSync, and not into the shared
    // state.
    QTest::newRow("sound sync on") << QByteArray(R"({"set":"sound","value":true})") << "sound=1";
}

void TestRemoteRules::settingsMakeTheWindowsWrites()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, changed);

    FakeHost host;
    // Any value but 0 would do: it makes the reset of the counter visible and shows that the other
    // settings leave it alone.
    host.shared.stepCounter.store(57);
    // The initial state is running, so for the row that starts again the program has to be stopped
    // first.
    if (changed.contains(QLatin1String("stepCounter")))
        host.shared.running.store(0);
    const auto result = readPageMessage(message, 3);
    // std::get throws if the message was refused or read as a key, so a row that cannot be parsed
    // does not pass by accident.
    applySetting(std::get<SetCommand>(std::get<PageCommand>(result)), host.shared, host);

    // Lists what differs from the initial values, in a fixed order. A setting that also wrote some
    // other variable listed here would add an entry and fail the comparison.
    QStringList seen;
    if (host.shared.effectIndex.load() != 0)
        seen << QStringLiteral("effectIndex=%1").arg(host.shared.effectIndex.load());
    if (host.shared.delayTicks.load() != 22)
        seen << QStringLiteral("delayTicks=%1").arg(host.shared.delayTicks.load());
    if (host.shared.direction.load() != 1)
        seen << QStringLiteral("direction=%1").arg(host.shared.direction.load());
    if (host.shared.randomEffect.load() != 0)
        seen << QStringLiteral("randomEffect=%1").arg(host.shared.randomEffect.load());
    // running=1 is also the initial value and would be left out, so it is written down whenever
    // the row expects it.
    if (host.shared.running.load() != 1 || changed.contains(QLatin1String("running=1")))
        seen << QStringLiteral("running=%1").arg(host.shared.running.load());
    if (host.shared.stepCounter.load() != 57)
        seen << QStringLiteral("stepCounter=%1").arg(host.shared.stepCounter.load());
    if (host.sound)
        seen << QStringLiteral("sound=1");
    QCOMPARE(seen.join(QLatin1Char(' ')), changed);
}

// No application object is created: the clock is the test's own and nothing here waits for an
// event loop.
QTEST_APPLESS_MAIN(TestRemoteRules)
#include "tst_remoterules.moc"
