// The whole game, installed in the order its modules need: each module registers its objects,
// rooms' code and sounds, then fills the hooks through which the modules built before it reach
// the ones built after. The program calls it once at start-up; tests and benchmarks that run
// whole levels call it too.
#pragma once

#include "frontend/install.h"
#include "game/install.h"
#include "levels/install.h"
#include "progress/install.h"

inline void firepit_install() {
    game_install();
    levels_install();
    frontend_install();
    progress_install();
}
