#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class QMessageBox;
class QWidget;

// The driver installer and its notes, as shipped in the driver/ folder beside
// the program. Paths are absolute and in the platform's separators.
struct DriverInstallFiles
{
    QString installer;
    QString notes;
};

// The two files under programDir (never the working directory: a relative
// path would start whatever file lies there under that name).
DriverInstallFiles driverInstallFiles(const QString &programDir);

// The same under the running program's own directory.
DriverInstallFiles driverInstallFilesBesideProgram();

// The box's text: what the installer will do, for whom (the user it gives
// access to), with a link to the notes file.
QString driverMessageText(const DriverInstallFiles &files, const QString &userName);

// The user the installer gives access to: the one it runs for.
QString installingUserName();

// The File menu's driver entry: a box that asks first (OK starts the
// installer; Cancel, Escape and the close button start nothing), then the
// installer as a process of its own, watched without blocking the window, and
// its result in a box of its own: success, or what it wrote on its error
// output. One installer at a time.
class DriverInstall : public QObject
{
    Q_OBJECT

public:
    DriverInstall(QWidget *window, const DriverInstallFiles &files);

    // Shows the asking box and returns at once.
    void ask();
    bool isRunning() const;

signals:
    // The installer ended (or could not start); report is the text shown.
    void finished(bool succeeded, const QString &report);

private:
    void start();
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void processFailed(QProcess::ProcessError error);
    void showResult(bool succeeded, const QString &report);

    QWidget *window;
    DriverInstallFiles files;
    QPointer<QMessageBox> question;
    QProcess *process = nullptr;
};
