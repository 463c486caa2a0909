#pragma once

// The effect table: 256 slots of 256 integers. Element 0 of a slot is the
// effect's step count, elements 1..count are its step bytes (bit 0 = lamp 1),
// and every other element is 0.
//
// The engine reads the table through a pointer, so a whole table (for example
// one made by an effect editor) can take the place of the built-in one.
struct EffectTable
{
    static constexpr int slotCount = 256;
    static constexpr int slotSize = 256;
    // A slot holds at most this many steps (element 0 is the count itself).
    static constexpr int maxSteps = slotSize - 1;

    int elements[slotCount][slotSize];

    // The element, or 0 for an effect or position outside the table: an
    // effect index that only an edited settings file can produce reads as an
    // empty slot.
    int element(int effect, int position) const
    {
        if (effect < 0 || effect >= slotCount || position < 0 || position >= slotSize)
            return 0;
        return elements[effect][position];
    }

    // The step count brought within 0..maxSteps, so that a step position that
    // wraps at it never leaves the slot.
    int stepCount(int effect) const
    {
        const int count = element(effect, 0);
        if (count < 0)
            return 0;
        return count > maxSteps ? maxSteps : count;
    }
};

// Number of effects in the built-in table (slots 0..18).
constexpr int builtInEffectCount = 19;

// The nineteen built-in effects; effects 6, 7 and 8 are generated (one step of
// value 0 in the table). Constant data, initialised before main runs.
extern const EffectTable builtInEffectTable;
