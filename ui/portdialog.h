#pragma once

#include "engine/portlibraryinfo.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The port dialog: every output the driver library can use, whether this user
// may use it and what to do when not, which one plays, the stored choice, and
// storing another choice for the next start. It asks the library, never the
// system: a library that learns new kinds of output shows them here unchanged.
class PortDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PortDialog(const PortLibraryInfo &library, QWidget *parent = nullptr);

    // One output's line in the list, in the window's language.
    static QString outputText(const PortOutput &output, bool playing);

signals:
    // After a stored choice: the operator wants it to play now, or from the
    // next start. The dialog closes itself either way.
    void restartNowChosen();
    void restartLaterChosen();

private:
    void showState();
    void showStoredChoice();
    void showOutputs();
    void storeChoice();

    const PortLibraryInfo library;
    std::optional<PortLibraryState> state;
    QLabel *libraryNote;
    QListWidget *outputList;
    QLabel *storedLabel;
    QLabel *environmentLabel;
    QLineEdit *settingEdit;
    QPushButton *storeButton;
    QLabel *resultLabel;
    QPushButton *restartNowButton;
    QPushButton *restartLaterButton;
};
