#include "ui/portstatusnote.h"

#include "loader/portlibraryloader.h"
#include "loader/portlibraryinfo.h"
#include "ui/outputsettings.h"
#include "ui/portproblemtext.h"

#include <QCoreApplication>

QString portStatusNote(PortLibraryStatus status, const QString &libraryError)
{
    switch (status) {
    case PortLibraryStatus::Ready:
        return {};
    case PortLibraryStatus::LibraryMissing:
        // The loader may report one line per place it looked; the note is one line.
        return QCoreApplication::translate("MainWindow",
                                           "Порт недоступен: библиотека драйвера DLPortIO не найдена (%1)")
            .arg(libraryError.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1String("; ")));
    case PortLibraryStatus::ReadFunctionMissing:
        return QCoreApplication::translate("MainWindow", "Порт недоступен: в библиотеке DLPortIO нет функции %1")
            .arg(QStringLiteral("DlPortReadPortUchar"));
    case PortLibraryStatus::WriteFunctionMissing:
        return QCoreApplication::translate("MainWindow", "Порт недоступен: в библиотеке DLPortIO нет функции %1")
            .arg(QStringLiteral("DlPortWritePortUchar"));
    case PortLibraryStatus::BothFunctionsMissing:
        return QCoreApplication::translate("MainWindow", "Порт недоступен: в библиотеке DLPortIO нет функций %1 и %2")
            .arg(QStringLiteral("DlPortReadPortUchar"), QStringLiteral("DlPortWritePortUchar"));
    }
    return {};
}

QString portStateNote(const PortLibraryState &state)
{
    if (state.problem)
        return QCoreApplication::translate("MainWindow",
                                           "Порт %1 недоступен: %2. Доступа к порту не будет до перезапуска "
                                           "программы.")
            .arg(state.setting, portProblemFix(*state.problem));
    if (state.fallbackFrom && state.fallbackProblem)
        return QCoreApplication::translate("MainWindow",
                                           "Настоящий порт %1 недоступен: %2. Играет имитация порта (%3).")
            .arg(*state.fallbackFrom, portProblemFix(*state.fallbackProblem), state.setting);
    if (simulatedPortOfAutomaticChoice(state))
        return QCoreApplication::translate("MainWindow", "Параллельного порта нет: играет имитация порта (%1).")
            .arg(state.setting);
    return {};
}

std::optional<QString> simulatedPortOfAutomaticChoice(const PortLibraryState &state)
{
    if (state.problem || state.source != QLatin1String("automatic") || !readSimulatedPortSetting(state.setting))
        return std::nullopt;
    return state.setting;
}
