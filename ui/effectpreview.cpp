#include "ui/effectpreview.h"

#include "engine/effecttable.h"
#include "engine/enginevalues.h"
#include "engine/sharedstate.h"
#include "ui/lamprow.h"

#include <algorithm>

namespace {
constexpr int tickMs = 10;
}

EffectPreview::EffectPreview(LampRow *lamps, const SharedState &shared, QObject *parent)
    : QObject(parent), lamps(lamps), shared(shared)
{
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &EffectPreview::step);
}

void EffectPreview::setSteps(const std::vector<std::uint8_t> &steps)
{
    this->steps = steps;
    generatedEffect = -1;
    stepPosition = std::min(stepPosition, int(steps.size()));
}

void EffectPreview::setGenerated(int effect)
{
    steps.clear();
    generatedEffect = effect;
    stepPosition = 0;
}

void EffectPreview::start()
{
    timer.start(intervalMs());
}

void EffectPreview::stop()
{
    timer.stop();
    lamps->setValue(0);
}

int EffectPreview::intervalMs() const
{
    // As the engine steps: once every delay + 1 ticks.
    return (std::min(nonNegative(shared.delayTicks.load()), 1'000'000) + 1) * tickMs;
}

void EffectPreview::step()
{
    if (generatedEffect >= 0) {
        lamps->setValue(generateStep(generatedEffect, generators, random, builtInEffectTable, 0xFF).mirrorValue);
    } else if (!steps.empty()) {
        stepPosition = nextStepPosition(stepPosition, shared.direction.load(), int(steps.size()));
        lamps->setValue(steps.at(std::size_t(stepPosition - 1)));
    }
    if (timer.isActive())
        timer.setInterval(intervalMs());
}
