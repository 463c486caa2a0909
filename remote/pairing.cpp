#include "remote/pairing.h"

#include <QRandomGenerator>

#include <algorithm>

PairingRules::PairingRules(Clock clock, CodeSource codeSource)
    : clock(std::move(clock)), codeSource(std::move(codeSource))
{
}

QString PairingRules::randomCode()
{
    // bounded() draws without the bias of a plain modulo.
    const quint32 value = QRandomGenerator::system()->bounded(1000000u);
    return QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
}

QString PairingRules::newCode()
{
    code = codeSource();
    expiresAtMs = clock() + codeLifetimeMs;
    return code;
}

QString PairingRules::currentCode()
{
    if (code.isEmpty() || clock() >= expiresAtMs)
        newCode();
    return code;
}

PairingRules::Answer PairingRules::tryCode(const QString &address, const QString &tried)
{
    const std::int64_t now = clock();
    forgetOldAddresses(now);
    Tries &entry = tries[address];
    entry.lastHeardMs = now;
    if (entry.blockedUntilMs > now)
        return {Outcome::Blocked, entry.blockedUntilMs - now, false};

    const bool valid = !code.isEmpty() && now < expiresAtMs
        && equalInConstantTime(tried.toUtf8(), code.toUtf8());
    if (valid) {
        newCode();
        entry.wrongAtMs.clear();
        return {Outcome::Paired};
    }

    entry.wrongAtMs.append(now);
    entry.wrongAtMs.erase(std::remove_if(entry.wrongAtMs.begin(), entry.wrongAtMs.end(),
                                         [now](std::int64_t at) { return now - at >= wrongTryWindowMs; }),
                          entry.wrongAtMs.end());
    if (entry.wrongAtMs.size() >= wrongTriesAllowed) {
        entry.wrongAtMs.clear();
        entry.blockedUntilMs = now + blockMs;
        return {Outcome::Blocked, blockMs, true};
    }
    return {Outcome::Wrong};
}

QList<QPair<QString, std::int64_t>> PairingRules::blockedAddresses() const
{
    const std::int64_t now = clock();
    QList<QPair<QString, std::int64_t>> blocked;
    for (auto it = tries.cbegin(); it != tries.cend(); ++it) {
        if (it->blockedUntilMs > now)
            blocked.append({it.key(), it->blockedUntilMs - now});
    }
    std::sort(blocked.begin(), blocked.end());
    return blocked;
}

void PairingRules::forgetOldAddresses(std::int64_t now)
{
    for (auto it = tries.begin(); it != tries.end();) {
        const bool stale = it->blockedUntilMs <= now && now - it->lastHeardMs >= wrongTryWindowMs;
        it = stale ? tries.erase(it) : std::next(it);
    }
    while (tries.size() >= rememberedAddresses) {
        // An address that waits is kept longest: forgetting it would let it try again.
        auto oldest = std::min_element(tries.begin(), tries.end(), [now](const Tries &a, const Tries &b) {
            const bool aWaits = a.blockedUntilMs > now;
            const bool bWaits = b.blockedUntilMs > now;
            if (aWaits != bWaits)
                return bWaits;
            return a.lastHeardMs < b.lastHeardMs;
        });
        tries.erase(oldest);
    }
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}
