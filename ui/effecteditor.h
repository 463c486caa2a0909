#pragma once

#include "engine/effectlibrary.h"
#include "ui/stepedits.h"

#include <QDialog>

#include <functional>

class EffectCatalog;
class EffectEditModel;
class EffectGrid;
class EffectPreview;
class LampRow;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QUndoStack;
struct SharedState;

// The effect editor: every effect in one list (the built-in ones to look at
// and copy, the operator's own to change), a grid of the chosen effect's steps,
// a live preview, undo and redo. Nothing reaches the engine or the file until
// Save (or Play, which saves first): the engine only ever plays saved effects.
class EffectEditor : public QDialog
{
    Q_OBJECT

public:
    EffectEditor(EffectCatalog *catalog, SharedState &shared, QWidget *parent = nullptr);
    ~EffectEditor() override;

    // The chosen effect as a slot: the list shows effects in slot order.
    int currentEffect() const;
    void chooseEffect(int slot);
    QUndoStack *undoStack() const { return undo; }
    // The line under the grid: what is wrong, or what was done.
    QString message() const;

    // Whether the effects differ from the saved ones.
    bool hasUnsavedChanges() const;
    // The effects as they are now, saved or not.
    UserEffectList currentEffects() const;
    // Asks whether to save the unsaved changes (Save, Discard, Cancel) before
    // the editor or the program closes. True when nothing is unsaved any more:
    // saved, or thrown away; false on Cancel or when the save failed (the
    // editor says why).
    bool settleUnsavedChanges();
    // Drops the unsaved changes: the saved effects are shown again.
    void discardChanges();
    // The program ends on a signal, with nobody to answer: the editor closes
    // without asking (its work has been kept elsewhere).
    void closeWithoutAsking();
    // Puts `effects` in place of the operator's effects as one step that
    // can be undone, unsaved: work kept from an earlier run. An effect named
    // as one of the effects now keeps its place in the show.
    void restoreEffects(const UserEffectList &effects);

public slots:
    void addEffect();
    void copyEffect();
    void deleteEffect();
    void addStep();
    void duplicateStep();
    void removeStep();
    void moveStep(int by);
    // Checks every effect, then puts them into play and writes the file.
    // false when an effect has a problem (it is chosen and the problem shown)
    // or the file could not be written.
    bool save();
    // Makes the chosen effect the one the show plays, saving first if needed.
    bool play();
    bool exportEffect(int slot, const QString &path);
    // Adds every whole effect of the file; a name already taken gets a number.
    bool importEffects(const QString &path);

    // Closes the editor, asking first about unsaved changes.
    void reject() override;

protected:
    // A language switch: every text is set again.
    void changeEvent(QEvent *event) override;

private:
    void buildWidgets();
    void retranslate();
    void showBuiltInNames();
    void showUndoTexts();
    void connectModel();
    void showEffectList(int currentSlot);
    void showChosenEffect();
    void showNameProblem();
    // compose runs again at a language change, so it must call tr() itself.
    // details come from elsewhere (a file's problems) and stay as they are.
    void showMessage(const std::function<QString()> &compose, const QString &details = QString());
    void paintCells(const QList<QPoint> &cells, bool lit);
    // Changes the chosen effect's steps as one undoable command, unless
    // `change` (one of StepEdits) gives nothing. what: the command's
    // untranslated text (QT_TR_NOOP).
    void editSteps(const char *what, const std::function<std::optional<StepsAt>(const StepsAt &)> &change);
    void insertEffect(const UserEffect &effect, const char *what);
    void exportChosen();
    void importChosen();
    void togglePreview(bool on);

    int chosenUserEffect() const;  // index in the model, or -1 for a built-in effect
    QString effectName(int slot) const;
    std::vector<std::uint8_t> effectSteps(int slot) const;
    QString freeName(const QString &wanted) const;
    void updateButtons();

    EffectCatalog *catalog;
    SharedState &shared;
    EffectEditModel *model;
    QUndoStack *undo;
    EffectPreview *preview = nullptr;

    QListWidget *effectList = nullptr;
    QLineEdit *nameEdit = nullptr;
    EffectGrid *grid = nullptr;
    QScrollArea *gridScroll = nullptr;
    LampRow *previewLamps = nullptr;
    QLabel *messageLabel = nullptr;
    std::function<QString()> messageText;
    QString messageDetails;
    QLabel *nameLabel = nullptr;
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;
    QPushButton *newButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *addStepButton = nullptr;
    QPushButton *duplicateStepButton = nullptr;
    QPushButton *removeStepButton = nullptr;
    QPushButton *stepUpButton = nullptr;
    QPushButton *stepDownButton = nullptr;
    QPushButton *previewButton = nullptr;
    QPushButton *playButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *closeButton = nullptr;
    bool askBeforeClosing = true;
};
