#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// The pairing code and who may try it: a 6-digit code that the window shows,
// valid for five minutes, made anew after each use, and five wrong tries
// from one address within a minute make that address wait a minute. Times
// are milliseconds of a monotonic clock the owner gives, so that the tests
// run the rules on a clock of their own.
class PairingRules
{
public:
    static constexpr std::int64_t codeLifetimeMs = 5 * 60 * 1000;
    static constexpr int wrongTriesAllowed = 5;
    static constexpr std::int64_t wrongTryWindowMs = 60 * 1000;
    static constexpr std::int64_t blockMs = 60 * 1000;
    // Addresses whose tries are remembered; beyond that the ones heard from
    // longest ago are forgotten, so that a flood of addresses cannot fill memory.
    static constexpr int rememberedAddresses = 1024;

    using Clock = std::function<std::int64_t()>;
    // Six decimal digits; the program's comes from the system's CSPRNG.
    using CodeSource = std::function<QString()>;

    PairingRules(Clock clock, CodeSource codeSource);

    // A new code, valid from now on; the one before is void.
    QString newCode();
    // The code valid now, made anew when the last one has expired.
    QString currentCode();
    std::int64_t codeExpiresAtMs() const { return expiresAtMs; }

    enum class Outcome { Paired, Wrong, Blocked };
    struct Answer
    {
        Outcome outcome;
        std::int64_t waitMs = 0;   // Blocked: how long the address still waits
        bool blockStarted = false; // this try was the one that made it wait
    };
    // A try of code from address: Paired uses the code up (a new one is made),
    // anything else counts against the address.
    Answer tryCode(const QString &address, const QString &code);

    // The addresses that wait now, with the time each still waits.
    QList<QPair<QString, std::int64_t>> blockedAddresses() const;

    // Six digits, uniformly drawn from the system's CSPRNG.
    static QString randomCode();

private:
    struct Tries
    {
        QList<std::int64_t> wrongAtMs;
        std::int64_t blockedUntilMs = 0;
        std::int64_t lastHeardMs = 0;
    };
    void forgetOldAddresses(std::int64_t now);

    Clock clock;
    CodeSource codeSource;
    QString code;
    std::int64_t expiresAtMs = 0;
    QHash<QString, Tries> tries;
};

// Constant-time comparison of two byte strings of equal length: the time it
// takes does not tell how many leading bytes agree. Strings of different
// lengths are unequal (their lengths are no secret).
bool equalInConstantTime(const QByteArray &a, const QByteArray &b);
