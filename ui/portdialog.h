#pragma once

#include "loader/portlibraryinfo.h"

#include <QDialog>

#include <functional>

class OutputForm;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

// The port dialog: each kind of output that the driver library can play is a
// row, with whether it plays now, can be used, or why not; the checked rows
// play together. The selected row's form sets its output up, checking its
// fields as they are typed, and the setting string that the checked rows make
// is shown as port.conf and DLPORTIO_PORT take it. The choice is stored for
// the next start. It asks the library, never the system: a library that
// learns new kinds of output shows them here too.
class PortDialog : public QDialog
{
    Q_OBJECT

public:
    // Puts a stored choice in play at once; empty when it is on its way,
    // else why not. Null where the library cannot change its outputs while
    // it plays: a stored choice then plays from the next start.
    using PlayNow = std::function<QString(const QString &setting)>;

    // toolsDir: where the program's tools (lumora-panel) are.
    explicit PortDialog(const PortLibraryInfo &library, QWidget *parent = nullptr, const QString &toolsDir = {},
                        PlayNow playNow = {});

signals:
    // After a stored choice: the operator wants it to play now, or from the
    // next start. The dialog closes itself either way.
    void restartNowChosen();
    void restartLaterChosen();
    // The parallel port's access is missing, and the driver installer fixes that.
    void installDriverChosen();

private:
    struct Row
    {
        QString driver;
        QString title;
        QList<PortOutput> outputs;
        OutputForm *form = nullptr;
        QListWidgetItem *item = nullptr;
    };

    void addRows(const std::optional<QList<PortOutput>> &outputs, const QString &toolsDir);
    void addRow(const QString &driver, const QString &title, const QList<PortOutput> &outputs, OutputForm *form);
    void checkTheChoice();
    void showRowStates();
    void showSetting();
    void showState();
    void showStoredChoice();
    void showLibraryNote(const std::optional<QList<PortOutput>> &outputs);
    void storeChoice();
    void showPlayed(const QString &setting);
    void testSelectedOutput();
    void showTestResult(const QString &setting, const std::optional<PortOutputTest> &test);
    bool rowPlays(const Row &row) const;

    const PortLibraryInfo library;
    const PlayNow playNow;
    std::optional<PortLibraryState> state;
    QList<Row> rows;
    QLabel *libraryNote;
    QListWidget *kindList;
    QStackedWidget *forms;
    QPushButton *testButton;
    QLabel *testResult;
    QLineEdit *settingView;
    QLabel *settingProblem;
    QLabel *storedLabel;
    QLabel *environmentLabel;
    QPushButton *storeButton;
    QLabel *resultLabel;
    QPushButton *restartNowButton;
    QPushButton *restartLaterButton;
};
