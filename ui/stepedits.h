#pragma once

#include <QList>
#include <QPoint>

#include <cstdint>
#include <optional>
#include <vector>

// One effect's steps and the step the editor's grid shows as the current one.
struct StepsAt
{
    std::vector<std::uint8_t> steps;
    int current = 0;

    bool operator==(const StepsAt &other) const { return steps == other.steps && current == other.current; }
};

// The effect editor's changes to one effect's steps. Each gives the steps
// afterwards and the step to show then, or nothing when the change changes
// nothing or would leave an effect that cannot play (no step, or more steps
// than an effect holds): the editor then records no undo step. `at.current`
// must be a step of `at.steps`.
namespace StepEdits {

// Lamp x of step y for every cell, lit or dark.
std::optional<StepsAt> setLamps(const StepsAt &at, const QList<QPoint> &cells, bool lit);
// A dark step after the current one, which becomes current.
std::optional<StepsAt> addStep(const StepsAt &at);
// A copy of the current step after it, which becomes current.
std::optional<StepsAt> duplicateStep(const StepsAt &at);
// The current step goes; the one after it (or the new last) becomes current.
std::optional<StepsAt> removeStep(const StepsAt &at);
// The current step swaps places with the one `by` steps on, and stays current.
std::optional<StepsAt> moveStep(const StepsAt &at, int by);

} // namespace StepEdits
