#include "engine/randomsource.h"

int EngineRandom::next()
{
    state = state * 214013u + 2531011u;  // unsigned: wraps modulo 2^32
    return static_cast<int>((state >> 16) & 0x7FFFu);
}
