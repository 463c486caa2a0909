#include "engine/effecttable.h"

// Elements that are not listed are 0 (aggregate initialisation), which the
// engine relies on: a position beyond the count reads a dark step, and slot 0
// elements 9 and 10 are the "no lamp" results of the lamp draw.
const EffectTable builtInEffectTable = {{
    /*  0 running light */            {8, 1, 2, 4, 8, 16, 32, 64, 128},
    /*  1 running shadow */           {8, 254, 253, 251, 247, 239, 223, 191, 127},
    /*  2 double running light */     {8, 3, 6, 12, 24, 48, 96, 192, 129},
    /*  3 running strobe */           {16, 1, 0, 2, 0, 4, 0, 8, 0, 16, 0, 32, 0, 64, 0, 128, 0},
    /*  4 running light, reflected */ {14, 1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2},
    /*  5 filling */                  {16, 0, 1, 3, 7, 15, 31, 63, 127, 255, 254, 252, 248, 240, 224, 192, 128},
    /*  6 random number */            {1, 0},
    /*  7 random lamp */              {1, 0},
    /*  8 random strobe */            {1, 0},
    /*  9 two running lights */       {4, 17, 34, 68, 136},
    /* 10 4 lit, 4 running light */   {4, 31, 47, 79, 143},
    /* 11 4 blink, 4 running shadow */ {4, 234, 213, 186, 117},
    /* 12 4 blink, 4 running light */ {4, 26, 37, 74, 133},
    /* 13 2 dark, 6 running light */  {6, 16, 32, 64, 128, 4, 8},
    /* 14 2 lit, 6 running light */   {6, 19, 35, 67, 131, 7, 11},
    /* 15 2 lit, 6 dark */            {1, 3},
    /* 16 2 dark, 2 lit, 4 dark */    {1, 12},
    /* 17 all lit */                  {1, 255},
    /* 18 2 lit, 2 blink, 4 lit */    {2, 255, 243},
}};
