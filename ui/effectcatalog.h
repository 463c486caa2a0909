#pragma once

#include "engine/effectlibrary.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QComboBox;
class QStatusBar;
class StatusNote;

// Every effect the window offers: the built-in ones, named by the form's effect
// list, then the operator's own from the effects file. Keeps the effect list,
// the engine's table, `effectCount` and the file in step with each other.
class EffectCatalog : public QObject
{
    Q_OBJECT

public:
    // The note about a damaged effects file goes into statusBar.
    EffectCatalog(QComboBox *effectList, QStatusBar *statusBar, QObject *parent = nullptr);

    // Reads the effects file and puts its effects into play. Runs before the
    // stored "Effect" is loaded, so that it may name one of them. Without a
    // file nothing changes: the built-in table and the 19 entries stay.
    void load();

    const UserEffectList &userEffects() const { return effects; }
    QStringList builtInNames() const { return builtIns; }
    QString filePath() const { return path; }
    // What the last load skipped, one line each (empty when nothing was).
    QStringList loadProblems() const { return problems; }

    // Puts `next` into play and writes it to the file. origins[i] is the
    // index in userEffects() that effect i of `next` was edited from (-1 for
    // a new one), so the effect playing now keeps playing where it moved to;
    // if it is gone, effect 0 plays. Returns the reason when the file could not
    // be written; the effects play all the same.
    QString save(const UserEffectList &next, const QList<int> &origins);

    // After the form has set its own texts again (a language change): the
    // built-in names in the new language, then the operator's, and the note.
    void retranslate();

signals:
    // The list of the operator's effects changed (after load or save).
    void effectsChanged();
    // The built-in effects have their names in a new language.
    void builtInNamesChanged();

private:
    void putIntoPlay(const UserEffectList &next, const QList<int> &origins);
    void showEffectNames();
    // composeText runs again at a language change, so it must call tr() itself.
    void showNote(const std::function<QString()> &composeText, const QStringList &details);
    void readBuiltInNames();

    QComboBox *effectList;
    QStatusBar *statusBar;
    StatusNote *noteLabel = nullptr;
    std::function<QString()> noteText;
    QStringList noteDetails;
    QStringList builtIns;
    QString path;
    UserEffectList effects;
    QStringList problems;
    // The file on disk is not as this program wrote it: copy it before
    // overwriting it.
    bool keepCopyBeforeSave = false;
};
