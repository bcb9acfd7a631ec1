// The library's side of the one shared random generator. Every machine of a match must draw
// the same numbers in the same order, so the library and the game draw from the runtime's one
// generator, and a match starts with the same seed everywhere.
#pragma once

// A number in [0, 1): one draw (or the game's replacement draw when one is installed).
double dp_random();
// Seeds the generator (or calls the game's replacement seeding when one is installed).
void dp_randomSetSeed(double seed);
// Seeds the generator from the clock: the same seed within one second, always 1..2147483646.
void dp_randomize();
