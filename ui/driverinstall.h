#pragma once

#include "ui/language.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class QMessageBox;
class QWidget;

// The driver installer and its notes, as shipped in the driver/ folder: beside
// the program in the build tree, in share/lumora/ of an install. Paths are
// absolute and in the platform's separators.
struct DriverInstallFiles
{
    QString installer;
    QString notes;         // in Russian
    QString englishNotes;  // the same in English; empty: there is none

    // The notes in this language where there are such, else the Russian ones.
    QString notesIn(Language language) const;
};

// The two files for a program in programDir: in its driver/ folder, else in
// its install's share/lumora/driver/, else (neither there) the first place.
// Never the working directory: a relative path would start whatever file lies
// there under that name.
DriverInstallFiles driverInstallFiles(const QString &programDir);

// The same for the running program.
DriverInstallFiles driverInstallFilesBesideProgram();

// The box's text: what the installer will do, for whom (the user it gives
// access to), with a link to the notes file in the language of the window
// (the text's own language is the translation's in effect).
QString driverMessageText(const DriverInstallFiles &files, const QString &userName,
                          Language language = Language::Russian);

// The user the installer gives access to: the one it runs for.
QString installingUserName();

// The File menu's driver entry: a box that asks first (OK starts the
// installer; Cancel, Escape and the close button start nothing), then the
// installer as a process of its own, watched without blocking the window, and
// its result in a box of its own: success, or what it wrote on its error
// output. One installer at a time. The box, the notes and the installer's
// own lines speak the window's language (languages; Russian without one).
class DriverInstall : public QObject
{
    Q_OBJECT

public:
    DriverInstall(QWidget *window, const DriverInstallFiles &files, const LanguageSwitch *languages = nullptr);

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

    Language language() const;

    QWidget *window;
    DriverInstallFiles files;
    const LanguageSwitch *languages;
    QPointer<QMessageBox> question;
    QProcess *process = nullptr;
};
