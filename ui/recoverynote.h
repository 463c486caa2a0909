#pragma once

#include <QWidget>

class QPushButton;
class StatusNote;

// The status-bar note of a start after a signal ended the program while the
// effect editor held unsaved work (kept in the recovery file beside the
// effects file): it says so, and offers the work back in the editor or to
// throw it away. Either way the file goes.
class RecoveryNote : public QWidget
{
    Q_OBJECT

public:
    RecoveryNote(const QString &file, QWidget *parent = nullptr);

    // Says that something went wrong with the file; the offer stands.
    void sayProblem(const QString &problem);

signals:
    void openChosen();
    void dropChosen();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString file;
    QString problem;
    StatusNote *note;
    QPushButton *openButton;
    QPushButton *dropButton;
};
