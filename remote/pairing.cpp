#include "remote/pairing.h"

#include "remote/addresskey.h"

#include <QRandomGenerator>

#include <algorithm>
#include <limits>

PairingRules::PairingRules(Clock clock, CodeSource codeSource, PairingLimits limits)
    : clock(std::move(clock)), codeSource(std::move(codeSource)), limit(limits)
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
    wrongForCode = 0;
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
    currentCode();  // a try is always checked against a live code
    const QString key = limitKey(address);
    Tries *entry = entryOf(key, now);
    if (entry && entry->blockedUntilMs > now)
        return {Outcome::Blocked, entry->blockedUntilMs - now};
    if (everybodyWaitsUntilMs > now)
        return {Outcome::Paused, everybodyWaitsUntilMs - now};

    if (equalInConstantTime(tried.toUtf8(), code.toUtf8())) {
        newCode();
        if (entry && entry != &beyondTable)
            tries.remove(key);  // its wrong tries end with its success
        return {Outcome::Paired};
    }

    if (++wrongForCode >= limit.wrongTriesPerCode)
        newCode();
    if (!entry)
        entry = &tries[key];
    Answer answer{Outcome::Wrong};
    if (countWrong(entry->wrongAtMs, now, limit.wrongTriesPerAddress)) {
        entry->wrongAtMs.clear();
        entry->blockedUntilMs = now + limit.waitMs;
        answer = {Outcome::Blocked, limit.waitMs, true};
    }
    if (countWrong(wrongInAllAtMs, now, limit.wrongTriesInAll)) {
        wrongInAllAtMs.clear();
        everybodyWaitsUntilMs = now + limit.waitMs;
        answer.outcome = answer.addressWaitStarted ? Outcome::Blocked : Outcome::Paused;
        answer.waitMs = limit.waitMs;
        answer.allWaitStarted = true;
    }
    return answer;
}

bool PairingRules::countWrong(QList<std::int64_t> &times, std::int64_t now, int limitCount) const
{
    times.append(now);
    const auto outside = std::find_if(times.begin(), times.end(),
                                      [&](std::int64_t at) { return now - at < limit.triesWindowMs; });
    times.erase(times.begin(), outside);
    return times.size() >= limitCount;
}

std::int64_t PairingRules::Tries::rememberUntilMs(std::int64_t windowMs) const
{
    return std::max(blockedUntilMs, wrongAtMs.isEmpty() ? 0 : wrongAtMs.last() + windowMs);
}

PairingRules::Tries *PairingRules::entryOf(const QString &key, std::int64_t now)
{
    const auto found = tries.find(key);
    if (found != tries.end())
        return &*found;
    return roomForAnother(now) ? nullptr : &beyondTable;
}

// Only entries that no longer count anything are forgotten. A full table is
// looked through again only once one of them can have stopped counting, so
// that a flood of new addresses costs no search each.
bool PairingRules::roomForAnother(std::int64_t now)
{
    if (tries.size() < limit.rememberedAddresses)
        return true;
    if (now < nothingForgettableBeforeMs)
        return false;
    nothingForgettableBeforeMs = std::numeric_limits<std::int64_t>::max();
    for (auto it = tries.begin(); it != tries.end();) {
        const std::int64_t until = it->rememberUntilMs(limit.triesWindowMs);
        if (until <= now) {
            it = tries.erase(it);
            continue;
        }
        nothingForgettableBeforeMs = std::min(nothingForgettableBeforeMs, until);
        ++it;
    }
    return tries.size() < limit.rememberedAddresses;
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

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}
