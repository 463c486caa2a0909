#include "ui/portproblemtext.h"

#include "loader/portlibraryinfo.h"
#include "port/dlportioinfo.h"

#include <QCoreApplication>

namespace {

// The context of the table's texts, as QT_TRANSLATE_NOOP names it.
const char *const context = "PortProblem";

// A reason code's words; %1 is the argument named, if any.
struct ReasonText
{
    const char *reason;
    const char *text;
    const char *argument;
};

const ReasonText reasonTexts[] = {
    {DLPORTIO_REASON_NO_PERMISSION,
     QT_TRANSLATE_NOOP("PortProblem",
                       "нет прав на устройство: добавьте пользователя в группу %1 и войдите в систему снова"),
     DLPORTIO_ARGUMENT_GROUP},
    {DLPORTIO_REASON_NO_PPDEV_MODULE,
     QT_TRANSLATE_NOOP("PortProblem", "не загружен модуль ядра ppdev: выполните «sudo modprobe ppdev»"), nullptr},
    {DLPORTIO_REASON_HELD_BY, QT_TRANSLATE_NOOP("PortProblem", "его держит %1; закройте эту программу"),
     DLPORTIO_ARGUMENT_HOLDER},
    {DLPORTIO_REASON_NOT_FOUND, QT_TRANSLATE_NOOP("PortProblem", "такого устройства нет"), nullptr},
    {DLPORTIO_REASON_CANNOT_OPEN, QT_TRANSLATE_NOOP("PortProblem", "не открывается: %1"),
     DLPORTIO_ARGUMENT_SYSTEM_ERROR},
    {DLPORTIO_REASON_CANNOT_CLAIM,
     QT_TRANSLATE_NOOP("PortProblem", "система не отдаёт этот порт (это не параллельный порт, или его уже нет): %1"),
     DLPORTIO_ARGUMENT_SYSTEM_ERROR},
    {DLPORTIO_REASON_UNSAFE_FILE,
     QT_TRANSLATE_NOOP("PortProblem",
                       "файл %1 — ссылка, не обычный файл, чужой файл или файл, в который могут писать другие; "
                       "программа его не трогает"),
     DLPORTIO_ARGUMENT_FILE},
    {DLPORTIO_REASON_NOT_A_PORT_FILE,
     QT_TRANSLATE_NOOP("PortProblem", "файл %1 — не файл имитации порта этой версии; программа его не трогает"),
     DLPORTIO_ARGUMENT_FILE},
    {DLPORTIO_REASON_NO_SPACE, QT_TRANSLATE_NOOP("PortProblem", "не хватает места для файла имитации порта"), nullptr},
    {DLPORTIO_REASON_FILE_SHRUNK,
     QT_TRANSLATE_NOOP("PortProblem",
                       "файл имитации порта укорочен (его обрезали, или файловая система переполнена)"),
     nullptr},
    {DLPORTIO_REASON_BAD_SETTING, QT_TRANSLATE_NOOP("PortProblem", "настройка неверна; её вид: %1"),
     DLPORTIO_ARGUMENT_FORM},
    {DLPORTIO_REASON_NOT_IPV4,
     QT_TRANSLATE_NOOP("PortProblem",
                       "«%1» — не адрес IPv4 (например, 10.0.0.50 или 2.255.255.255); имена здесь не годятся"),
     DLPORTIO_ARGUMENT_ADDRESS},
    {DLPORTIO_REASON_NO_SOCKET, QT_TRANSLATE_NOOP("PortProblem", "система не даёт сокет UDP: %1"),
     DLPORTIO_ARGUMENT_SYSTEM_ERROR},
    {DLPORTIO_REASON_NO_NETWORK_INTERFACE,
     QT_TRANSLATE_NOOP("PortProblem", "не включён ни один сетевой интерфейс"), nullptr},
    {DLPORTIO_REASON_NO_MULTICAST_INTERFACE,
     QT_TRANSLATE_NOOP("PortProblem", "ни один включённый сетевой интерфейс не передаёт групповую рассылку (multicast)"),
     nullptr},
    {DLPORTIO_REASON_NO_FTDI_INTERFACE,
     QT_TRANSLATE_NOOP("PortProblem", "не подключён ни один интерфейс USB-DMX на микросхеме FTDI"), nullptr},
};

const ReasonText *textFor(const QString &reason)
{
    for (const ReasonText &text : reasonTexts) {
        if (reason == QLatin1String(text.reason))
            return &text;
    }
    return nullptr;
}

} // namespace

QString portProblemFix(const PortProblem &problem)
{
    const ReasonText *known = textFor(problem.reason);
    if (!known)
        return problem.detail;
    QString fix = QCoreApplication::translate(context, known->text);
    if (known->argument) {
        const auto argument = problem.arguments.constFind(QLatin1String(known->argument));
        if (argument == problem.arguments.constEnd())
            return problem.detail;
        fix = fix.arg(*argument);
    }
    if (installerFixes(problem))
        fix = QCoreApplication::translate("PortProblem", "%1 (или «Файл → Установить драйвер»)").arg(fix);
    return fix;
}

bool installerFixes(const PortProblem &problem)
{
    if (problem.reason == QLatin1String(DLPORTIO_REASON_NO_PPDEV_MODULE))
        return true;
    return problem.reason == QLatin1String(DLPORTIO_REASON_NO_PERMISSION)
        && problem.arguments.value(QStringLiteral(DLPORTIO_ARGUMENT_GROUP)) == QLatin1String("lp");
}

QString installerNote(const PortLibraryState &state)
{
    const bool fixes = (state.problem && installerFixes(*state.problem))
        || (state.fallbackProblem && installerFixes(*state.fallbackProblem));
    if (!fixes)
        return {};
    return QCoreApplication::translate("PortProblem",
                                       "доступ к параллельному порту настраивает «Файл → Установить драйвер»");
}

QString outputAvailability(const PortOutput &output)
{
    if (output.usable)
        return QCoreApplication::translate("PortDialog", "можно использовать");
    const PortProblem problem = output.problem.value_or(PortProblem{QStringLiteral(DLPORTIO_REASON_UNUSABLE), output.detail, {}});
    QString fix = portProblemFix(problem);
    if (fix.isEmpty())
        fix = problem.reason;
    return QCoreApplication::translate("PortDialog", "нельзя использовать: %1").arg(fix);
}
