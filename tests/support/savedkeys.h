#pragma once

// How many keys a save of the window's settings writes: the window's 18 and
// the four of sound sync (on, input, division, beat source). One number for
// every test that counts them, so that a new key is taught to all at once.
inline constexpr int savedSettingsKeyCount = 18 + 4;
