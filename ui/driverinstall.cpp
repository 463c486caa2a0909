#include "ui/driverinstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace {
#ifdef Q_OS_WIN
constexpr char installerPath[] = "driver/dlportio-32-exe/Install.exe";
constexpr char notesPath[] = "driver/dlportio-64/DLPortIO-64-installation_rus.txt";
#else
// On Linux the port is reached through ppdev; the script gives the user access.
constexpr char installerPath[] = "driver/linux/install-ppdev.sh";
constexpr char notesPath[] = "driver/linux/port-setup_rus.txt";
#endif
}

DriverInstallFiles driverInstallFiles(const QString &programDir)
{
    const QDir dir(QDir(programDir).absolutePath());
    return {QDir::toNativeSeparators(dir.filePath(QLatin1String(installerPath))),
            QDir::toNativeSeparators(dir.filePath(QLatin1String(notesPath)))};
}

DriverInstallFiles driverInstallFilesBesideProgram()
{
    return driverInstallFiles(QCoreApplication::applicationDirPath());
}

QString driverMessageText(const QString &notesPath)
{
    const QString link = QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(QUrl::fromLocalFile(QDir::fromNativeSeparators(notesPath)).toString(QUrl::FullyEncoded),
                                  notesPath.toHtmlEscaped());
    return QCoreApplication::translate("MainWindow", "<h2>Установка 32-х разрядного драйвера</h2>")
           + QCoreApplication::translate("MainWindow", "<p>Для 64-х разрядных систем порядок установки: ") + link
           + QCoreApplication::translate("MainWindow", "<p>Будет произведена установка 32-х разрядного драйвера");
}
