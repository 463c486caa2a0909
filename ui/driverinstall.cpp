#include "ui/driverinstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

namespace {

DriverInstallFiles filesUnder(const QDir &dir)
{
    return {QDir::toNativeSeparators(dir.filePath(QLatin1String(installerPath))),
            QDir::toNativeSeparators(dir.filePath(QLatin1String(notesPath)))};
}

}

// The build tree keeps the driver folder beside the program; an install keeps
// it in its data directory (share/lumora). When neither holds the installer,
// the path beside the program is what the operator is told about.
DriverInstallFiles driverInstallFiles(const QString &programDir)
{
    const QDir dir(QDir(programDir).absolutePath());
    const DriverInstallFiles beside = filesUnder(dir);
    if (QFileInfo::exists(beside.installer))
        return beside;
    const DriverInstallFiles installed =
        filesUnder(QDir(QDir::cleanPath(dir.filePath(QStringLiteral(LUMORA_DATADIR_FROM_PROGRAM)))));
    if (QFileInfo::exists(installed.installer))
        return installed;
    return beside;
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
