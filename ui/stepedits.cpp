#include "ui/stepedits.h"

#include "engine/effectlibrary.h"

namespace StepEdits {

namespace {

std::optional<StepsAt> playable(StepsAt after)
{
    if (stepsProblem(after.steps) != EffectProblem::None)
        return std::nullopt;
    return after;
}

} // namespace

std::optional<StepsAt> setLamps(const StepsAt &at, const QList<QPoint> &cells, bool lit)
{
    StepsAt after = at;
    for (const QPoint &cell : cells) {
        const auto bit = static_cast<std::uint8_t>(1 << cell.x());
        std::uint8_t &step = after.steps.at(std::size_t(cell.y()));
        step = lit ? (step | bit) : (step & ~bit);
    }
    if (after.steps == at.steps)
        return std::nullopt;
    return playable(std::move(after));
}

std::optional<StepsAt> addStep(const StepsAt &at)
{
    StepsAt after = at;
    after.steps.insert(after.steps.begin() + at.current + 1, 0);
    after.current = at.current + 1;
    return playable(std::move(after));
}

std::optional<StepsAt> duplicateStep(const StepsAt &at)
{
    StepsAt after = at;
    after.steps.insert(after.steps.begin() + at.current + 1, at.steps.at(std::size_t(at.current)));
    after.current = at.current + 1;
    return playable(std::move(after));
}

std::optional<StepsAt> removeStep(const StepsAt &at)
{
    StepsAt after = at;
    after.steps.erase(after.steps.begin() + at.current);
    after.current = qMin(at.current, int(after.steps.size()) - 1);
    return playable(std::move(after));
}

std::optional<StepsAt> moveStep(const StepsAt &at, int by)
{
    const int to = at.current + by;
    if (to < 0 || to >= int(at.steps.size()))
        return std::nullopt;
    StepsAt after = at;
    std::swap(after.steps.at(std::size_t(at.current)), after.steps.at(std::size_t(to)));
    after.current = to;
    return after;
}

} // namespace StepEdits
