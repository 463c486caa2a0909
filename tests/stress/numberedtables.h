#pragma once

// Effect tables that say which one they are, for the engine to play while the
// window replaces them: table n has in slot 19 an effect of n % 200 + 1 steps,
// every step n % 254 + 1 (never 0, so each step is one data write), and
// carries n itself in slot 255, which the engine never plays here.

#include "engine/effecttable.h"

#include <memory>
#include <string>

namespace NumberedTables {

constexpr int playedSlot = builtInEffectCount;
constexpr int numberSlot = EffectTable::slotCount - 1;

inline int stepCountOf(long number)
{
    return int(number % 200) + 1;
}

inline int stepValueOf(long number)
{
    return int(number % 254) + 1;
}

inline std::unique_ptr<const EffectTable> make(long number)
{
    auto table = std::make_unique<EffectTable>(builtInEffectTable);
    int *slot = table->elements[playedSlot];
    slot[0] = stepCountOf(number);
    for (int position = 1; position <= slot[0]; ++position)
        slot[position] = stepValueOf(number);
    table->elements[numberSlot][1] = int(number);
    return table;
}

inline long numberOf(const EffectTable &table)
{
    return table.elements[numberSlot][1];
}

// What is wrong with the table the engine holds, or an empty string: a table
// is whole, exactly as made, from its count to the zero after its last step.
inline std::string brokenTable(const EffectTable &table)
{
    const long number = numberOf(table);
    const int *slot = table.elements[playedSlot];
    if (slot[0] != stepCountOf(number))
        return "table " + std::to_string(number) + ": count " + std::to_string(slot[0]);
    for (int position = 1; position <= slot[0]; ++position) {
        if (slot[position] != stepValueOf(number))
            return "table " + std::to_string(number) + ": step " + std::to_string(position) + " reads "
                   + std::to_string(slot[position]);
    }
    if (slot[0] < EffectTable::maxSteps && slot[slot[0] + 1] != 0)
        return "table " + std::to_string(number) + ": an element after the last step is not 0";
    return {};
}

} // namespace NumberedTables
