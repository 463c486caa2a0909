#pragma once

// How the engine reads values that the window never produces but an edited
// settings file can. Every use in the engine goes through these, so the step
// position stays within its slot and nothing overflows or divides by zero.

// A negative direction walks backwards, zero or positive forwards.
inline int stepDirection(int direction)
{
    return direction < 0 ? -1 : 1;
}

// The direction after a reversal: always +1 or -1 (no overflow at INT_MIN).
inline int reversedDirection(int direction)
{
    return -stepDirection(direction);
}

// A negative delay or on-time counts as 0.
inline int nonNegative(int value)
{
    return value < 0 ? 0 : value;
}

// A mode switch flipped: 0 becomes 1, anything else 0.
inline int toggledSwitch(int value)
{
    return value ? 0 : 1;
}

// The step position after one step in `direction` through an effect of
// `count` steps: 1..count, wrapping at either end. Backwards from a position
// beyond the count it falls by one (the slot reads a dark step there).
inline int nextStepPosition(int position, int direction, int count)
{
    position += stepDirection(direction);
    if (direction >= 0 && position > count)
        return 1;
    if (direction < 0 && position < 1)
        return count;
    return position;
}
