#include "ui/portstatusnote.h"

#include "engine/lptport.h"
#include "engine/portlibraryinfo.h"

#include <QCoreApplication>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

} // namespace

QString portStatusNote(PortLibraryStatus status, const QString &libraryError)
{
    switch (status) {
    case PortLibraryStatus::Ready:
        return {};
    case PortLibraryStatus::LibraryMissing:
        // The loader may report one line per place it looked; the note is one line.
        return text("Порт недоступен: библиотека драйвера DLPortIO не найдена (%1)")
            .arg(libraryError.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1String("; ")));
    case PortLibraryStatus::ReadFunctionMissing:
        return text("Порт недоступен: в библиотеке DLPortIO нет функции %1").arg(QStringLiteral("DlPortReadPortUchar"));
    case PortLibraryStatus::WriteFunctionMissing:
        return text("Порт недоступен: в библиотеке DLPortIO нет функции %1").arg(QStringLiteral("DlPortWritePortUchar"));
    case PortLibraryStatus::BothFunctionsMissing:
        return text("Порт недоступен: в библиотеке DLPortIO нет функций %1 и %2")
            .arg(QStringLiteral("DlPortReadPortUchar"), QStringLiteral("DlPortWritePortUchar"));
    }
    return {};
}

QString portProblemFix(const PortProblem &problem)
{
    if (problem.reason == QLatin1String("no-permission"))
        return text("нет прав на устройство: добавьте пользователя в группу lp и войдите в систему снова "
                    "(или «Файл → Установить драйвер»)");
    if (problem.reason == QLatin1String("no-ppdev-module"))
        return text("не загружен модуль ядра ppdev: выполните «sudo modprobe ppdev» "
                    "(или «Файл → Установить драйвер»)");
    if (problem.reason == QLatin1String("held-by"))
        return text("его держит %1; закройте эту программу").arg(problem.holder);
    if (problem.reason == QLatin1String("not-found"))
        return text("такого устройства нет");
    if (problem.reason == QLatin1String("no-space"))
        return text("не хватает места для файла имитации порта");
    if (problem.reason == QLatin1String("file-shrunk"))
        return text("файл имитации порта укорочен (его обрезали, или файловая система переполнена)");
    return problem.detail;
}

QString portStateNote(const PortLibraryState &state)
{
    if (state.problem)
        return text("Порт %1 недоступен: %2. Доступа к порту не будет до перезапуска программы.")
            .arg(state.setting, portProblemFix(*state.problem));
    if (state.fallbackFrom && state.fallbackProblem)
        return text("Настоящий порт %1 недоступен: %2. Играет имитация порта (%3).")
            .arg(*state.fallbackFrom, portProblemFix(*state.fallbackProblem), state.setting);
    return {};
}
