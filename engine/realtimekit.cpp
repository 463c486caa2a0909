#include "engine/realtimekit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QDBusMessage callService(const QDBusConnection &bus, const QString &interface, const QString &method,
                         const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(realtimekit::service),
                                                       QLatin1String(realtimekit::path), interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, realtimekit::answerTimeoutMs);
}

std::optional<qlonglong> numberProperty(const QDBusConnection &bus, const char *name)
{
    const QDBusMessage reply = callService(bus, QStringLiteral("org.freedesktop.DBus.Properties"),
                                           QStringLiteral("Get"),
                                           {QLatin1String(realtimekit::interface), QLatin1String(name)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(value) : std::nullopt;
}

// The process's cap on a real-time thread's CPU time without a sleep, at most
// maxMicroseconds, as RealtimeKit asks before it lends anything.
bool capRealTimeRuns(qlonglong maxMicroseconds)
{
    if (maxMicroseconds <= 0)
        return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    const auto cap = rlim_t(maxMicroseconds);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= cap)
        return true;
    limit.rlim_max = cap;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > cap)
        limit.rlim_cur = cap;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

}

bool askRealtimeKit(int priority)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    const std::optional<qlonglong> maxPriority = numberProperty(bus, "MaxRealtimePriority");
    const std::optional<qlonglong> maxRunMicroseconds = numberProperty(bus, "RTTimeUSecMax");
    if (!maxPriority || !maxRunMicroseconds || priority > *maxPriority || !capRealTimeRuns(*maxRunMicroseconds))
        return false;
    const QDBusMessage reply = callService(bus, QLatin1String(realtimekit::interface),
                                           QStringLiteral("MakeThreadRealtime"),
                                           {qulonglong(gettid()), uint(priority)});
    return reply.type() == QDBusMessage::ReplyMessage;
}
