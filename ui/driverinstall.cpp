#include "ui/driverinstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_WIN
constexpr char installerPath[] = "driver/dlportio-32-exe/Install.exe";
constexpr char notesPath[] = "driver/dlportio-64/DLPortIO-64-installation_rus.txt";
constexpr char englishNotesPath[] = "";  // the driver's own notes come in Russian only
#else
// On Linux the port is reached through ppdev; the script gives the user access.
constexpr char installerPath[] = "driver/linux/install-ppdev.sh";
constexpr char notesPath[] = "driver/linux/port-setup_rus.txt";
constexpr char englishNotesPath[] = "driver/linux/port-setup_eng.txt";
#endif

QString fileLink(const QString &path)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)).toString(QUrl::FullyEncoded),
             path.toHtmlEscaped());
}

QString boxTitle()
{
    return QCoreApplication::translate("MainWindow", "Установка драйвера DLPortIO");
}

// A result's first line, then what the installer wrote (trimmed), or a word
// that it wrote nothing.
QString reportText(const QString &outcome, const QByteArray &output)
{
    const QString written = QString::fromLocal8Bit(output).trimmed();
    return outcome + QStringLiteral("\n\n")
           + (written.isEmpty() ? QCoreApplication::translate("MainWindow", "(сценарий ничего не вывел)") : written);
}

DriverInstallFiles filesUnder(const QDir &dir)
{
    const auto path = [&dir](const char *file) {
        return *file ? QDir::toNativeSeparators(dir.filePath(QLatin1String(file))) : QString();
    };
    return {path(installerPath), path(notesPath), path(englishNotesPath)};
}

} // namespace

QString DriverInstallFiles::notesIn(Language language) const
{
    return language == Language::English && !englishNotes.isEmpty() ? englishNotes : notes;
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

#ifdef Q_OS_WIN
QString driverMessageText(const DriverInstallFiles &files, const QString &, Language language)
{
    return QCoreApplication::translate("MainWindow", "<h2>Установка 32-х разрядного драйвера</h2>")
           + QCoreApplication::translate("MainWindow", "<p>Для 64-х разрядных систем порядок установки: ")
           + fileLink(files.notesIn(language))
           + QCoreApplication::translate("MainWindow", "<p>Будет произведена установка 32-х разрядного драйвера");
}

QString installingUserName()
{
    return qEnvironmentVariable("USERNAME");
}
#else
// Says what install-ppdev.sh does, step by step, so that the operator knows
// what the administrator's password is asked for.
QString driverMessageText(const DriverInstallFiles &files, const QString &userName, Language language)
{
    const QString heading =
        QCoreApplication::translate("MainWindow", "<h2>Доступ к параллельному порту через ppdev</h2>");
    const QString script =
        QCoreApplication::translate("MainWindow",
                                    "<p>Будет запущен сценарий %1. Он запросит права администратора (pkexec) и:")
            .arg(fileLink(files.installer));
    const QString moduleAndRule = QCoreApplication::translate(
        "MainWindow",
        "<ul><li>загрузит модуль ядра <b>ppdev</b> сейчас и при каждой загрузке системы "
        "(/etc/modules-load.d/lumora-ppdev.conf);"
        "<li>добавит правило udev /etc/udev/rules.d/60-lumora-parport.rules: "
        "устройства /dev/parport* принадлежат группе <b>lp</b> (права 0660);");
    const QString group = QCoreApplication::translate("MainWindow",
                                                      "<li>добавит пользователя <b>%1</b> в группу <b>lp</b> "
                                                      "(это вступает в силу после нового входа в систему).</ul>")
                              .arg(userName.toHtmlEscaped());
    const QString notes =
        QCoreApplication::translate("MainWindow", "<p>Подробнее: %1").arg(fileLink(files.notesIn(language)));
    return heading + script + moduleAndRule + group + notes
           + QCoreApplication::translate("MainWindow", "<p>Начать установку?");
}

// The script gives access to the user sudo ran it for, else to whoever runs it.
QString installingUserName()
{
    const QString sudoUser = qEnvironmentVariable("SUDO_USER");
    if (!sudoUser.isEmpty())
        return sudoUser;
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}
#endif

DriverInstall::DriverInstall(QWidget *window, const DriverInstallFiles &files, const LanguageSwitch *languages)
    : QObject(window), window(window), files(files), languages(languages)
{
}

Language DriverInstall::language() const
{
    return languages ? languages->current() : Language::Russian;
}

bool DriverInstall::isRunning() const
{
    return process != nullptr;
}

// Window-modal and without a nested event loop: the refresh and a closing
// signal go on while the box waits.
void DriverInstall::ask()
{
    if (question || isRunning())
        return;
    auto *box = new QMessageBox(QMessageBox::Question, boxTitle(), driverMessageText(files, installingUserName(), language()),
                                QMessageBox::Ok | QMessageBox::Cancel, window);
    box->setObjectName(QStringLiteral("driverInstallQuestion"));
    box->setTextFormat(Qt::RichText);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    // Only the OK button itself: Escape, the close button and a rejection by
    // a closing signal all end without it.
    connect(box, &QMessageBox::finished, this, [this, box, ok] {
        if (box->clickedButton() == ok)
            start();
    });
    question = box;
    box->open();
}

void DriverInstall::start()
{
    process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, &DriverInstall::processFinished);
    connect(process, &QProcess::errorOccurred, this, &DriverInstall::processFailed);
#ifdef Q_OS_WIN
    process->start(files.installer, QStringList());
#else
    // The script's lines end up in the result box.
    process->start(files.installer, {QStringLiteral("--language"), languageCode(language())});
#endif
}

void DriverInstall::processFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!process)
        return;
    const QByteArray output = process->readAllStandardOutput();
    const QByteArray errors = process->readAllStandardError();
    process->deleteLater();
    process = nullptr;
    if (status == QProcess::NormalExit && exitCode == 0) {
        showResult(true, reportText(QCoreApplication::translate("MainWindow", "Драйвер установлен."), output));
    } else if (status == QProcess::NormalExit) {
        const QString outcome =
            QCoreApplication::translate("MainWindow", "Установка драйвера не удалась (код завершения %1).")
                .arg(exitCode);
        showResult(false, reportText(outcome, errors.isEmpty() ? output : errors));
    } else {
        showResult(false, reportText(QCoreApplication::translate("MainWindow", "Установщик драйвера прерван."), errors));
    }
}

// Only a failed start is handled here; a crash also ends in finished().
void DriverInstall::processFailed(QProcess::ProcessError error)
{
    if (!process || error != QProcess::FailedToStart)
        return;
    const QString why = process->errorString();
    process->deleteLater();
    process = nullptr;
    showResult(false, QCoreApplication::translate("MainWindow", "Не удалось запустить установщик драйвера %1: %2")
                          .arg(files.installer, why));
}

void DriverInstall::showResult(bool succeeded, const QString &report)
{
    auto *box = new QMessageBox(succeeded ? QMessageBox::Information : QMessageBox::Warning, boxTitle(), report,
                                QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("driverInstallResult"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit finished(succeeded, report);
}
