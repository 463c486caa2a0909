#include "ui/effecteditmodel.h"

void EffectEditModel::reset(const UserEffectList &saved)
{
    entries.clear();
    for (const UserEffect &effect : saved)
        entries.append({effect, newId()});
    markSaved();
    emit listChanged(-1);
}

void EffectEditModel::markSaved()
{
    savedIds.clear();
    for (const Entry &entry : entries)
        savedIds.append(entry.id);
}

UserEffectList EffectEditModel::effects() const
{
    UserEffectList list;
    for (const Entry &entry : entries)
        list.append(entry.effect);
    return list;
}

QList<int> EffectEditModel::savedOrigins() const
{
    QList<int> origins;
    for (const Entry &entry : entries)
        origins.append(int(savedIds.indexOf(entry.id)));
    return origins;
}

void EffectEditModel::setSteps(int index, const std::vector<std::uint8_t> &steps, int cursorStep)
{
    entries[index].effect.steps = steps;
    emit stepsChanged(index, cursorStep);
}

void EffectEditModel::setName(int index, const QString &name)
{
    entries[index].effect.name = name;
    emit nameChanged(index);
}

void EffectEditModel::insert(int index, const Entry &entry)
{
    entries.insert(index, entry);
    emit listChanged(index);
}

void EffectEditModel::remove(int index)
{
    entries.removeAt(index);
    emit listChanged(qMin(index, count() - 1));
}

void EffectEditModel::replace(const QList<Entry> &next)
{
    entries = next;
    emit listChanged(count() > 0 ? 0 : -1);
}
