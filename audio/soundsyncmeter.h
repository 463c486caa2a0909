#pragma once

#include <atomic>
#include <cstdint>

// What the window shows of sound sync (or of the beat source in its place), written by the analysis thread and read
// by the window's timer; each value stands on its own. Header-only: the window
// reads it from the sound-sync module without linking any of the analysis.
struct SoundSyncMeter
{
    std::atomic<int> levelPermille{0};   // RMS of the latest sound, 0..1000 of full scale
    std::atomic<int> bpmTenths{0};       // tempo in tenths of a beat per minute, 0 = none
    std::atomic<int> mode{0};            // a PulseScheduler::Mode
    std::atomic<std::int64_t> pulses{0}; // pulses stored so far
    std::atomic<std::int64_t> lastPulseNs{0};
    std::atomic<std::int64_t> lockedSinceNs{0};  // 0 while not locked
    std::atomic<int> noSteadyBeat{0};    // 1: sound plays, but no steady beat was found for seconds
    std::atomic<int> peers{-1};          // the other members of a Link session; -1: not following Link
    std::atomic<int> doubt{0};           // a LineDoubt: why the source's own beats are not followed
                                         // (the last good tempo runs on); 0: they are
};
