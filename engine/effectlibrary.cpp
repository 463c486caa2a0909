#include "engine/effectlibrary.h"

#include <algorithm>

EffectProblem stepsProblem(const std::vector<std::uint8_t> &steps)
{
    if (steps.empty())
        return EffectProblem::NoSteps;
    if (steps.size() > std::size_t(UserEffects::maxSteps))
        return EffectProblem::TooManySteps;
    return EffectProblem::None;
}

EffectProblem nameProblem(const UserEffectList &effects, const QString &name, int index)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return EffectProblem::BlankName;
    for (int other = 0; other < effects.size(); ++other) {
        if (other != index && effects.at(other).name.trimmed() == trimmed)
            return EffectProblem::DuplicateName;
    }
    return EffectProblem::None;
}

EffectProblem effectProblem(const UserEffectList &effects, int index)
{
    const UserEffect &effect = effects.at(index);
    const EffectProblem steps = stepsProblem(effect.steps);
    if (steps != EffectProblem::None)
        return steps;
    return nameProblem(effects.mid(0, index), effect.name);
}

std::unique_ptr<EffectTable> buildEffectTable(const UserEffectList &effects)
{
    // Copied whole, so the built-in slots (and the zeros the generators rely
    // on in slot 0) are exactly as in the built-in table.
    auto table = std::make_unique<EffectTable>(builtInEffectTable);
    const int count = std::min<int>(int(effects.size()), UserEffects::maxCount);
    for (int i = 0; i < count; ++i) {
        const std::vector<std::uint8_t> &steps = effects.at(i).steps;
        int *slot = table->elements[UserEffects::firstSlot + i];
        const int stepCount = std::min<int>(int(steps.size()), UserEffects::maxSteps);
        slot[0] = stepCount;
        std::copy(steps.begin(), steps.begin() + stepCount, slot + 1);
    }
    return table;
}

int definedEffectCount(const UserEffectList &effects)
{
    return UserEffects::firstSlot + std::min<int>(int(effects.size()), UserEffects::maxCount);
}
