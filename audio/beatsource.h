#pragma once

// Where the sync pulses take their beat from: the sound of an input (the beat
// analysis), an Ableton Link session on the local network, or the operator's
// taps. Stored in the settings (settings/soundsyncchoice.h) and passed to the
// sound-sync module (audio/soundsync.h): plain, no code.
enum class BeatSource {
    Sound,
    Link,
    Tap,
};
