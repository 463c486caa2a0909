#pragma once

struct SharedState;

// Brings the fourteen stored variables back into the ranges that the window,
// the keys and the engine produce. Only a hand-edited or foreign settings file
// holds anything else; the load runs this before any widget or the engine sees
// the values:
//   effectIndex outside 0..effectCount-1      -> 0
//   direction negative -> -1, anything else but 1 -> +1
//   negative delayTicks, minRandomDelay, maxRandomDelay -> 0
//   strobeDelayMs below 10                     -> 10 (the on-time box's least value,
//                                                 so the window shows what plays)
//   minRandomDelay > maxRandomDelay            -> the two swapped
//   the six switches: non-zero -> 1
//   outMask                                    -> its low 8 bits
//   negative randomEffectCounter               -> 0
void bringStoredSettingsIntoRange(SharedState &state);
