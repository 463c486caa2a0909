#pragma once

// How long the front-panel keys must be held before a long press acts, in
// ticks. The press itself is tick 1 of the hold. The help window quotes these
// as seconds, so they live here rather than inside the key scan.
namespace KeyHold {

// Hold counts at which a held key stops counting and acts again.
constexpr int delayUpRepeatAfter = 32;       // repeats from the 34th tick of the press
constexpr int delayResetToggleAfter = 128;   // toggles random delay at the 129th tick
constexpr int syncToggleAfter = 200;         // toggles synchro at the 202nd tick
constexpr int effectToggleAfter = 128;       // toggles random effect at the 130th tick

// The tick of the press at which holding first acts. A hold count is 1 after
// the press and grows by one a tick; the delay-reset key acts on the tick
// after its count reached the limit, the others on the tick after it passed it.
constexpr int delayUpRepeatTick = delayUpRepeatAfter + 2;
constexpr int randomDelayToggleTick = delayResetToggleAfter + 1;
constexpr int synchroToggleTick = syncToggleAfter + 2;
constexpr int randomEffectToggleTick = effectToggleAfter + 2;

// Ticks between two long-press actions while the key stays held.
constexpr int randomDelayTogglePeriod = delayResetToggleAfter;
constexpr int synchroTogglePeriod = syncToggleAfter + 1;
constexpr int randomEffectTogglePeriod = effectToggleAfter + 1;

}
