// libFuzzer: arbitrary bytes as the effects file. Whatever the text, the
// effects taken from it are whole and storable, written back they read the
// same and undamaged, and the engine plays every one of them inside its slot.

#include "engine/effectlibrary.h"
#include "settings/effectsfile.h"
#include "tests/fuzz/fuzzengine.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

constexpr int ticksPerEffect = 20;

void requireStorable(const EffectsRead &read)
{
    if (read.effects.size() > UserEffects::maxCount)
        violated(std::to_string(read.effects.size()) + " effects taken");
    for (int i = 0; i < read.effects.size(); ++i) {
        if (effectProblem(read.effects, i) != EffectProblem::None)
            violated("effect " + std::to_string(i + 1) + " taken with a problem");
    }
    if (!read.damaged && (read.skipped != 0 || !read.problems.isEmpty()))
        violated("effects skipped from a file not marked damaged");
    if (read.skipped > 0 && read.problems.isEmpty())
        violated("effects skipped without a word why");
}

void requireRoundTrip(const UserEffectList &effects)
{
    const EffectsRead again = parseEffects(effectsJson(effects));
    if (again.damaged || again.effects != effects)
        violated("the effects written back do not read the same");
}

// Each effect a few steps forward and back on the engine.
void play(const UserEffectList &effects)
{
    const std::unique_ptr<EffectTable> table = buildEffectTable(effects);
    SharedState shared;
    shared.effectCount.store(definedEffectCount(effects));
    shared.delayTicks.store(0);
    PanelPort port;
    NonSleepingPacer pacer;
    EngineLoopState state;
    state.effects = table.get();
    state.changeLog = discardedChangeLog();
    for (int i = 0; i < effects.size(); ++i) {
        shared.effectIndex.store(UserEffects::firstSlot + i);
        for (int tick = 0; tick < ticksPerEffect; ++tick) {
            shared.direction.store(tick < ticksPerEffect / 2 ? 1 : -1);
            tickAndCheck(shared, port, pacer, state);
            if (state.stepPosition > int(effects.at(i).steps.size()))
                violated("step position " + std::to_string(state.stepPosition) + " beyond the effect");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const EffectsRead read = parseEffects(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    requireStorable(read);
    requireRoundTrip(read.effects);
    play(read.effects);
    return 0;
}
