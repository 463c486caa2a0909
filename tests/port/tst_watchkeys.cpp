// lumora-port watch's keys: what the terminal's bytes mean (plain terminal and
// kitty keyboard protocol), and how long each press holds its key, on a clock
// the test moves.

#include "port/simport.h"
#include "tools/lumora-port/keyhold.h"
#include "tools/lumora-port/keyinput.h"

#include <QTest>

#include <vector>

// Makes the vector usable as a QTest column type for addColumn and QFETCH. The declaration has to
// stand outside the unnamed namespace and before its first use as a column.
Q_DECLARE_METATYPE(std::vector<KeyInput>)

namespace {

using Kind = KeyInput::Kind;
// Nanoseconds in a millisecond: the tests count in milliseconds and multiply by this for the times
// they hand to KeyHolder.
constexpr std::uint64_t ms = 1000000;

const char *kindName(Kind kind)
{
    // With no default label, a compiler can warn when a new Kind is left out here; a value outside
    // the enum falls through to "?".
    switch (kind) {
    case Kind::Press: return "press";
    case Kind::Release: return "release";
    case Kind::Tap: return "tap";
    case Kind::LongPress: return "long press";
    case Kind::Quit: return "quit";
    case Kind::KittyReply: return "kitty reply";
    case Kind::DeviceAttributes: return "device attributes";
    }
    return "?";
}

// Turns a list into text such as "tap 0, tap 4", so that a failed comparison can be read. An empty
// list gives an empty string. The key number is printed for every kind, so for Quit or a reply it
// has to match the default too.
QString describe(const std::vector<KeyInput> &inputs)
{
    QStringList parts;
    for (const KeyInput &input : inputs)
        parts << QStringLiteral("%1 %2").arg(QLatin1String(kindName(input.kind))).arg(input.key);
    return parts.join(QStringLiteral(", "));
}

// Expects a key number from 0 up; -1 for "no key" has to be dealt with by the caller.
unsigned char keyStatus(int key)
{
    return dlportio::statusWithKeyHeld(static_cast<dlportio::FrontPanelKey>(key));
}

} // namespace

class WatchKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void bytesMeanKeys_data();
    void bytesMeanKeys();
    void sequencesSplitAcrossReads();
    void holdsFollowTheClock_data();
    void holdsFollowTheClock();
    void describeSaysHowTheKeyIsHeld();
};

void WatchKeysTest::bytesMeanKeys_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::vector<KeyInput>>("inputs");

    // Key numbers start at 0, so the byte 1 is key 0 and the byte 5 is key 4.
    QTest::newRow("plain digits 1 and 5") << QByteArray("15") << std::vector<KeyInput>{{Kind::Tap, 0}, {Kind::Tap, 4}};
    QTest::newRow("digits 0 and 6 are no keys") << QByteArray("06x") << std::vector<KeyInput>{};
    QTest::newRow("plain Shift+1..5, US layout")
        << QByteArray("!@#$%")
        << std::vector<KeyInput>{{Kind::LongPress, 0}, {Kind::LongPress, 1}, {Kind::LongPress, 2},
                                 {Kind::LongPress, 3}, {Kind::LongPress, 4}};
    // The numero sign is three bytes (e2 84 96) but has to come out as one long press, of key 2.
    QTest::newRow("plain Shift+2..4, Russian layout")
        << QByteArray("\"\xe2\x84\x96;")
        << std::vector<KeyInput>{{Kind::LongPress, 1}, {Kind::LongPress, 2}, {Kind::LongPress, 3}};
    // The euro sign starts with e2 as the numero sign does, so the first byte alone must not
    // decide.
    QTest::newRow("other multi-byte characters are no keys") << QByteArray("\xd0\xb9\xe2\x82\xac") << std::vector<KeyInput>{};
    QTest::newRow("q ends") << QByteArray("q") << std::vector<KeyInput>{{Kind::Quit}};
    // The final 2 shows that the parser is back to plain input after each sequence, while the 1
    // and 5 inside the second sequence must not count as taps.
    QTest::newRow("arrow keys and F1 are no keys") << QByteArray("\x1b[A\x1b[1;5C\x1bOP2")
                                                   << std::vector<KeyInput>{{Kind::Tap, 1}};
    // The literal is split because a hex escape would otherwise take the digit 1 as part of
    // itself.
    QTest::newRow("Alt+1 is no key") << QByteArray("\x1b" "1") << std::vector<KeyInput>{};
    QTest::newRow("Escape, then Alt+3") << QByteArray("\x1b\x1b" "3") << std::vector<KeyInput>{};

    // The number is the key's character code: 50 is the digit 2, hence key 1. Event 2, the repeat,
    // yields no input; event 3 is the release.
    QTest::newRow("kitty press, repeat, release")
        << QByteArray("\x1b[50u\x1b[50;1:2u\x1b[50;1:3u")
        << std::vector<KeyInput>{{Kind::Press, 1}, {Kind::Release, 1}};
    QTest::newRow("kitty press with the event given") << QByteArray("\x1b[52;1:1u") << std::vector<KeyInput>{{Kind::Press, 3}};
    // The modifier field is 1 plus the modifier bits, so 2 means Shift. It turns the press into a
    // long press, but the release stays a plain release.
    QTest::newRow("kitty Shift+5 press and release")
        << QByteArray("\x1b[53;2u\x1b[53;2:3u") << std::vector<KeyInput>{{Kind::LongPress, 4}, {Kind::Release, 4}};
    QTest::newRow("kitty Shift+1 with the shifted key reported")
        << QByteArray("\x1b[49:33;2u") << std::vector<KeyInput>{{Kind::LongPress, 0}};
    // 193 is 1 + 64 + 128, Caps Lock and Num Lock. Lock states must not stop the key or make it a
    // long press.
    QTest::newRow("kitty with Caps Lock and Num Lock on")
        << QByteArray("\x1b[51;193u") << std::vector<KeyInput>{{Kind::Press, 2}};
    // 5 is 1 + 4, which is Ctrl.
    QTest::newRow("kitty Ctrl+1 is no key") << QByteArray("\x1b[49;5u") << std::vector<KeyInput>{};
    QTest::newRow("kitty Ctrl+C and q end") << QByteArray("\x1b[99;5u\x1b[113u")
                                            << std::vector<KeyInput>{{Kind::Quit}, {Kind::Quit}};
    QTest::newRow("kitty Shift key alone is no key") << QByteArray("\x1b[57441;2u") << std::vector<KeyInput>{};
    // Both answers begin alike; the last byte, u or c, tells them apart.
    QTest::newRow("answers to the queries") << QByteArray("\x1b[?11u\x1b[?62;22c")
                                            << std::vector<KeyInput>{{Kind::KittyReply}, {Kind::DeviceAttributes}};
}

void WatchKeysTest::bytesMeanKeys()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::vector<KeyInput>, inputs);
    KeyInputParser parser;
    QCOMPARE(describe(parser.feed(bytes.constData(), std::size_t(bytes.size()))), describe(inputs));
}

void WatchKeysTest::sequencesSplitAcrossReads()
{
    const QByteArray bytes("\x1b[53;2u" "\xe2\x84\x96" "\x1b[?1u" "4");
    const std::vector<KeyInput> whole{{Kind::LongPress, 4}, {Kind::LongPress, 2}, {Kind::KittyReply}, {Kind::Tap, 3}};
    // Cuts the 16 bytes at each inner position, 1 to 15. At 8, for example, the first read ends
    // after the first byte of the numero sign.
    for (int split = 1; split < bytes.size(); ++split) {
        KeyInputParser parser;
        std::vector<KeyInput> inputs = parser.feed(bytes.constData(), std::size_t(split));
        // Has to be the same parser as for the first part, since it carries the unfinished
        // sequence over to this call.
        const std::vector<KeyInput> rest = parser.feed(bytes.constData() + split, std::size_t(bytes.size() - split));
        inputs.insert(inputs.end(), rest.begin(), rest.end());
        QVERIFY2(inputs == whole, qPrintable(QStringLiteral("split at %1: %2").arg(split).arg(describe(inputs))));
    }
}

// Each row: inputs at given times, then the key held (or -1) at given times.
struct Step
{
    // Times in a row do not go backwards, as all its steps run on one KeyHolder.
    std::uint64_t atMs;
    std::optional<KeyInput> input;  // none: only look at the held key
    int heldKey;                    // after the step
};
Q_DECLARE_METATYPE(std::vector<Step>)

void WatchKeysTest::holdsFollowTheClock_data()
{
    QTest::addColumn<std::vector<Step>>("steps");

    // The end is exclusive: still held at 149, free at exactly 150.
    QTest::newRow("tap: 150 ms") << std::vector<Step>{
        {0, KeyInput{Kind::Tap, 0}, 0}, {149, std::nullopt, 0}, {150, std::nullopt, -1}};
    // The second tap starts the 150 ms anew, so the key is let go at 100 + 150 = 250.
    QTest::newRow("repeated taps hold on, a pause lets go") << std::vector<Step>{
        {0, KeyInput{Kind::Tap, 2}, 2}, {100, KeyInput{Kind::Tap, 2}, 2}, {240, std::nullopt, 2},
        {250, std::nullopt, -1}};
    QTest::newRow("another key's tap takes over") << std::vector<Step>{
        {0, KeyInput{Kind::Tap, 0}, 0}, {50, KeyInput{Kind::Tap, 3}, 3}, {190, std::nullopt, 3},
        {200, std::nullopt, -1}};
    // The tap at 500 neither cuts the hold to 650 nor extends it to 2500.
    QTest::newRow("long press: 2 s, its key's release and repeats change nothing") << std::vector<Step>{
        {0, KeyInput{Kind::LongPress, 4}, 4}, {30, KeyInput{Kind::Release, 4}, 4},
        {500, KeyInput{Kind::Tap, 4}, 4}, {1999, std::nullopt, 4}, {2000, std::nullopt, -1}};
    QTest::newRow("held until released, however long") << std::vector<Step>{
        {0, KeyInput{Kind::Press, 1}, 1}, {60000, std::nullopt, 1}, {60001, KeyInput{Kind::Release, 1}, -1}};
    QTest::newRow("another key's release leaves the key held") << std::vector<Step>{
        {0, KeyInput{Kind::Press, 1}, 1}, {10, KeyInput{Kind::Release, 2}, 1}};
    // Releases count for the key now held: key 1's at 20 is ignored, and key 3's at 30 does not
    // bring key 1 back.
    QTest::newRow("a second key pressed takes over; the first's release then does nothing") << std::vector<Step>{
        {0, KeyInput{Kind::Press, 1}, 1}, {10, KeyInput{Kind::Press, 3}, 3}, {20, KeyInput{Kind::Release, 1}, 3},
        {30, KeyInput{Kind::Release, 3}, -1}};
}

void WatchKeysTest::holdsFollowTheClock()
{
    QFETCH(std::vector<Step>, steps);
    KeyHolder holder;
    for (const Step &step : steps) {
        const std::uint64_t now = step.atMs * ms;
        // An input is applied without an update first, so apply itself has to cope with the time
        // passed since the last step; update lets time pass without input.
        if (step.input)
            holder.apply(*step.input, now);
        else
            holder.update(now);
        const QByteArray where = QByteArray::number(qulonglong(step.atMs)) + " ms";
        QVERIFY2(holder.heldKey().value_or(-1) == step.heldKey,
                 where + ": held " + QByteArray::number(holder.heldKey().value_or(-1)));
        // The -1 is handled before keyStatus, which would cast it to a key that does not exist.
        QCOMPARE(holder.status(), step.heldKey < 0 ? dlportio::statusNoKey : keyStatus(step.heldKey));
    }
}

void WatchKeysTest::describeSaysHowTheKeyIsHeld()
{
    KeyHolder holder;
    QCOMPARE(QString::fromStdString(holder.describe(0)), QStringLiteral("none"));
    holder.apply({Kind::Press, 3}, 0);
    // A press has no time limit, so 5 s later the text still shows no time left.
    QCOMPARE(QString::fromStdString(holder.describe(5000 * ms)), QStringLiteral("sync (until released)"));
    holder.apply({Kind::LongPress, 4}, 0);
    // 2000 - 600 = 1400 ms remain, shown as 1.4 s.
    QCOMPARE(QString::fromStdString(holder.describe(600 * ms)), QStringLiteral("effect (long press, 1.4 s left)"));
    // Another key's tap ends the long press early; it runs until 1150, so at 1050 there are 100 ms
    // left.
    holder.apply({Kind::Tap, 0}, 1000 * ms);
    QCOMPARE(QString::fromStdString(holder.describe(1050 * ms)), QStringLiteral("reverse (tap, 0.1 s left)"));
}

QTEST_GUILESS_MAIN(WatchKeysTest)
#include "tst_watchkeys.moc"
