// Placing an instance at a random spot that meets a test, within a bounded number of tries.
//
// The crates and the ambushing enemies move to random spots until one fits. Unbounded, such a
// loop freezes the game when no spot fits (a player standing high in the tutorial, a room full
// of players in ambush mode). Here the random tries stop after place_tries draws; then the
// room is scanned row by row in a fixed order for the first spot that fits, then for the
// first that at least fits `loose`, and failing both the instance stays at its last random
// spot. Every machine draws the same numbers and scans the same world, so all end alike.
#pragma once

#include "runtime/instance.h"
#include "runtime/world.h"

constexpr int place_tries = 1000;
constexpr double place_scan_step = 4;

enum class Placed { drawn, scanned, loose, stuck };

struct ScanArea {
    double left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
};

// draw() moves self to a random spot (its own draws); fits() and loose() test where self is.
Placed place_bounded(rt::Instance& self, rt::FunctionRef<void()> draw, rt::FunctionRef<bool()> fits,
                     rt::FunctionRef<bool()> loose, const ScanArea& area);
