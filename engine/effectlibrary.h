#pragma once

#include "engine/effecttable.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One of the operator's own effects: a name and its steps, one byte per step
// (bit i lights lamp i + 1), played in order like a built-in effect.
struct UserEffect
{
    QString name;
    std::vector<std::uint8_t> steps;

    bool operator==(const UserEffect &other) const { return name == other.name && steps == other.steps; }
    bool operator!=(const UserEffect &other) const { return !(*this == other); }
};

// The operator's effects in slot order: the first one plays in slot 19.
using UserEffectList = QList<UserEffect>;

namespace UserEffects {
constexpr int firstSlot = builtInEffectCount;
constexpr int maxCount = EffectTable::slotCount - firstSlot;  // 237
constexpr int maxSteps = EffectTable::maxSteps;               // 255
}

// What keeps an effect from being stored or played.
enum class EffectProblem {
    None,
    NoSteps,
    TooManySteps,
    BlankName,      // empty or only spaces
    DuplicateName,  // another of the operator's effects has it (spaces around it ignored)
};

EffectProblem stepsProblem(const std::vector<std::uint8_t> &steps);
// The name of effect `index` within `effects` (or of a new one, index -1).
EffectProblem nameProblem(const UserEffectList &effects, const QString &name, int index = -1);
// The first problem of effect `index`, names checked against the effects before it.
EffectProblem effectProblem(const UserEffectList &effects, int index);

// The built-in effects and, from slot 19 on, the operator's (at most 237 of
// them; the rest are left out). Every element beyond them reads 0.
std::unique_ptr<EffectTable> buildEffectTable(const UserEffectList &effects);

// Built-in effects plus the operator's: the effect list's length and the
// bound of the effect key and of a stored effect index.
int definedEffectCount(const UserEffectList &effects);
