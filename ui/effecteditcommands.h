#pragma once

#include "ui/effecteditmodel.h"
#include "ui/stepedits.h"

#include <QUndoCommand>

// The editor's changes as undoable commands. Each keeps the whole before and
// after of what it changes: an effect has at most 255 one-byte steps, so a
// copy is cheaper to get right than a separate inverse for every kind of edit.
//
// A command's text is its untranslated source (QT_TR_NOOP in the context
// "EffectEditor"): the undo and redo entries translate it when they show it,
// so they follow a language switch.

// Any change of one effect's steps: lamps toggled or painted, steps added,
// duplicated, removed or moved.
class StepsCommand : public QUndoCommand
{
public:
    StepsCommand(EffectEditModel *model, int index, StepsAt before, StepsAt after, const QString &text);
    void undo() override;
    void redo() override;

private:
    EffectEditModel *model;
    int index;
    StepsAt before;
    StepsAt after;
};

// A new name; the keystrokes of one name edit merge into one command.
class RenameCommand : public QUndoCommand
{
public:
    RenameCommand(EffectEditModel *model, int index, const QString &before, const QString &after);
    void undo() override;
    void redo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    EffectEditModel *model;
    int index;
    QString before;
    QString after;
};

// An effect added (new, copy, import) or, with remove, deleted.
class EffectPresenceCommand : public QUndoCommand
{
public:
    enum Kind { Insert, Remove };

    EffectPresenceCommand(EffectEditModel *model, Kind kind, int index, const EffectEditModel::Entry &entry,
                          const QString &text, QUndoCommand *parent = nullptr);
    void undo() override;
    void redo() override;

private:
    void apply(bool inserting);

    EffectEditModel *model;
    Kind kind;
    int index;
    EffectEditModel::Entry entry;
};

// Every effect at once: work kept from an earlier run put in the place of the
// effects there were.
class ReplaceEffectsCommand : public QUndoCommand
{
public:
    ReplaceEffectsCommand(EffectEditModel *model, QList<EffectEditModel::Entry> after, const QString &text);
    void undo() override;
    void redo() override;

private:
    EffectEditModel *model;
    QList<EffectEditModel::Entry> before;
    QList<EffectEditModel::Entry> after;
};
