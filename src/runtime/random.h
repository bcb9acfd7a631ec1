// The one random generator, shared by the game and the lock-step library and seeded alike on
// every peer. Each call below is exactly one draw, whatever its range.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace rt {

void random_set_seed(std::int64_t seed);  // 0 .. 2^31 - 1; other values are reduced into it
std::int64_t random_get_seed();          // the last seed set (reduced); 0 at start
double random(double x);                 // [0, x); random(0) is 0
double random_range(double a, double b); // [a, b)
double irandom(double x);                // whole number in [0, floor(x)]
double irandom_range(double a, double b);
double choose(std::initializer_list<double> values);
// Draws taken since start; tests read it to check that a call costs exactly one draw.
std::uint64_t random_draw_count();

}  // namespace rt
