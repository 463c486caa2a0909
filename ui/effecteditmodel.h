#pragma once

#include "engine/effectlibrary.h"

#include <QList>
#include <QObject>

// The operator's effects as the editor holds them until they are saved. Each
// effect keeps an identity across edits, undo and redo, so a save can tell
// which saved effect each one was edited from. Changed only by the editor's
// undo commands.
class EffectEditModel : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        UserEffect effect;
        int id = 0;
    };

    explicit EffectEditModel(QObject *parent = nullptr) : QObject(parent) {}

    // Starts afresh from the saved effects.
    void reset(const UserEffectList &saved);
    // What reset() or the last save gave is now the saved state.
    void markSaved();

    int count() const { return int(entries.size()); }
    const UserEffect &effect(int index) const { return entries.at(index).effect; }
    const Entry &entry(int index) const { return entries.at(index); }
    const QList<Entry> &allEntries() const { return entries; }
    UserEffectList effects() const;
    // For each effect, its index among the saved ones, or -1 if it is new.
    QList<int> savedOrigins() const;
    // A fresh identity for an effect that did not exist before.
    int newId() { return nextId++; }

    // cursorStep: the step the grid shows as the current one afterwards.
    void setSteps(int index, const std::vector<std::uint8_t> &steps, int cursorStep);
    void setName(int index, const QString &name);
    void insert(int index, const Entry &entry);
    void remove(int index);
    // Every effect at once.
    void replace(const QList<Entry> &next);

signals:
    void stepsChanged(int index, int cursorStep);
    void nameChanged(int index);
    // Effects were inserted or removed; `current` is the one to show now.
    void listChanged(int current);

private:
    QList<Entry> entries;
    QList<int> savedIds;
    int nextId = 1;
};
