#include "tests/link/lumoraonlink.h"

#include <QRegularExpression>

namespace {
constexpr std::int64_t msNs = 1'000'000;
constexpr int lineTimeoutMs = 10000;
}

std::optional<std::int64_t> linkStartFrom(const QByteArray &errorOutput)
{
    static const QRegularExpression line(QStringLiteral("following Link from CLOCK_MONOTONIC (\\d+) ns"));
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(errorOutput));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

QString LumoraOnLink::start(const QStringList &arguments, const QVariantMap &settings, const QString &program)
{
    if (!run.setUpError().isEmpty())
        return run.setUpError();
    if (!run.prepareSettings(settings))
        return QStringLiteral("settings could not be written");
    run.captureErrors();
    cursor = run.port().writeCount();
    const QString started = run.start(program, QString(), arguments);
    if (!started.isEmpty())
        return started;
    if (!waitUntil([this] { return linkStartFrom(run.errorOutput()).has_value() || !run.isRunning(); }, lineTimeoutMs))
        return QStringLiteral("no line about Link: %1").arg(QString::fromUtf8(run.errorOutput()));
    startNs = linkStartFrom(run.errorOutput());
    return startNs ? QString() : QStringLiteral("ended: %1").arg(QString::fromUtf8(run.errorOutput()));
}

void LumoraOnLink::collect()
{
    for (const dlportio::RegisterWrite &write : run.port().readWrites(cursor).writes) {
        if (write.address == dlportio::dataAddress)
            steps.push_back(std::int64_t(write.timeNs));
    }
}

void LumoraOnLink::collectFor(int ms)
{
    const std::int64_t until = std::int64_t(dlportio::monotonicNowNs()) + ms * msNs;
    waitUntil([&] {
        collect();
        return std::int64_t(dlportio::monotonicNowNs()) >= until;
    }, ms + 1000);
}
