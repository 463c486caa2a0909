#include "ui/effecteditcommands.h"

#include <QCoreApplication>

StepsCommand::StepsCommand(EffectEditModel *model, int index, StepsAt before, StepsAt after, const QString &text)
    : QUndoCommand(text), model(model), index(index), before(std::move(before)), after(std::move(after))
{
}

void StepsCommand::undo()
{
    model->setSteps(index, before.steps, before.current);
}

void StepsCommand::redo()
{
    model->setSteps(index, after.steps, after.current);
}

RenameCommand::RenameCommand(EffectEditModel *model, int index, const QString &before, const QString &after)
    : model(model), index(index), before(before), after(after)
{
    setText(QString::fromUtf8(QT_TRANSLATE_NOOP("EffectEditor", "переименование")));
}

void RenameCommand::undo()
{
    model->setName(index, before);
}

void RenameCommand::redo()
{
    model->setName(index, after);
}

bool RenameCommand::mergeWith(const QUndoCommand *other)
{
    const auto *rename = static_cast<const RenameCommand *>(other);
    if (rename->index != index)
        return false;
    after = rename->after;
    return true;
}

EffectPresenceCommand::EffectPresenceCommand(EffectEditModel *model, Kind kind, int index,
                                             const EffectEditModel::Entry &entry, const QString &text,
                                             QUndoCommand *parent)
    : QUndoCommand(text, parent), model(model), kind(kind), index(index), entry(entry)
{
}

void EffectPresenceCommand::undo()
{
    apply(kind == Remove);
}

void EffectPresenceCommand::redo()
{
    apply(kind == Insert);
}

void EffectPresenceCommand::apply(bool inserting)
{
    if (inserting)
        model->insert(index, entry);
    else
        model->remove(index);
}

ReplaceEffectsCommand::ReplaceEffectsCommand(EffectEditModel *model, QList<EffectEditModel::Entry> after,
                                             const QString &text)
    : QUndoCommand(text), model(model), before(model->allEntries()), after(std::move(after))
{
}

void ReplaceEffectsCommand::undo()
{
    model->replace(before);
}

void ReplaceEffectsCommand::redo()
{
    model->replace(after);
}
