#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// How many wrong codes the pairing takes before it stops listening for a
// while. Three limits, each for a guesser the others miss:
// - per code: a code dies after a few wrong tries from anybody, so that no
//   number of addresses gets more guesses at one code (a new code is made);
// - per address: one address that tries too many wrong codes waits, so that
//   one guesser does not use up everybody's tries and every code;
// - in all: too many wrong codes from everybody make everybody wait, so
//   that many addresses do not get through code after code at speed.
// The tests lower or raise them to look at one at a time.
struct PairingLimits
{
    int wrongTriesPerCode = 10;
    int wrongTriesPerAddress = 5;  // within triesWindowMs
    int wrongTriesInAll = 30;      // within triesWindowMs, from every address together
    std::int64_t triesWindowMs = 60 * 1000;
    std::int64_t waitMs = 60 * 1000;  // an address, or everybody, waits this long
    // Addresses whose tries are remembered, so that a flood of addresses
    // cannot fill memory. An address with wrong tries still counted, or one
    // that waits, is never forgotten to make room: the addresses beyond the
    // table share one entry of their own, and so share one address's tries.
    int rememberedAddresses = 1024;
};

// The pairing code and who may try it: a 6-digit code that the window shows,
// valid for five minutes, made anew after each use and after too many wrong
// tries, and the limits above. Addresses count as limitKey() counts them (an
// IPv6 address by its /64). Times are milliseconds of a monotonic clock the
// owner gives, so that the tests run the rules on a clock of their own.
class PairingRules
{
public:
    static constexpr std::int64_t codeLifetimeMs = 5 * 60 * 1000;

    using Clock = std::function<std::int64_t()>;
    // Six decimal digits; the program's comes from the system's CSPRNG.
    using CodeSource = std::function<QString()>;

    PairingRules(Clock clock, CodeSource codeSource, PairingLimits limits = {});

    const PairingLimits &limits() const { return limit; }

    // A new code, valid from now on; the one before is void.
    QString newCode();
    // The code valid now, made anew when the last one has expired.
    QString currentCode();
    std::int64_t codeExpiresAtMs() const { return expiresAtMs; }

    enum class Outcome {
        Paired,   // the code is used up: a new one is made
        Wrong,    // checked, and wrong
        Blocked,  // not checked: this address waits
        Paused,   // not checked: everybody waits
    };
    struct Answer
    {
        Outcome outcome;
        std::int64_t waitMs = 0;          // Blocked, Paused: how long still
        bool addressWaitStarted = false;  // this try made its address wait
        bool allWaitStarted = false;      // this try made everybody wait
    };
    // A try of code from address. A wrong try that reaches a limit is
    // answered as the wait it starts.
    Answer tryCode(const QString &address, const QString &code);

    // The addresses (as counted) that wait now, with the time each still
    // waits; the ones beyond the table are not named.
    QList<QPair<QString, std::int64_t>> blockedAddresses() const;

    // Six digits, uniformly drawn from the system's CSPRNG.
    static QString randomCode();

private:
    struct Tries
    {
        QList<std::int64_t> wrongAtMs;  // within the window, oldest first
        std::int64_t blockedUntilMs = 0;
        // Until when it must be remembered: its wait, or its last wrong try's window.
        std::int64_t rememberUntilMs(std::int64_t windowMs) const;
    };
    // The entry that counts address's tries: its own, a new one (nullptr:
    // there is room for it), or the one the addresses beyond the table share.
    Tries *entryOf(const QString &key, std::int64_t now);
    bool roomForAnother(std::int64_t now);
    // A wrong try counted in times; true when it reaches limit.
    bool countWrong(QList<std::int64_t> &times, std::int64_t now, int limit) const;

    Clock clock;
    CodeSource codeSource;
    const PairingLimits limit;
    QString code;
    std::int64_t expiresAtMs = 0;
    int wrongForCode = 0;
    QHash<QString, Tries> tries;
    Tries beyondTable;
    std::int64_t nothingForgettableBeforeMs = 0;
    QList<std::int64_t> wrongInAllAtMs;
    std::int64_t everybodyWaitsUntilMs = 0;
};

// Constant-time comparison of two byte strings of equal length: the time it
// takes does not tell how many leading bytes agree. Strings of different
// lengths are unequal (their lengths are no secret).
bool equalInConstantTime(const QByteArray &a, const QByteArray &b);
