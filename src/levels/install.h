// The level runs' part of the program's start.
#pragma once

// Registers every object of the level runs: the run record, the director, crates, enemies,
// message boxes, bosses, effects, backdrops and the rooms' building blocks. Call it once at
// start-up, after game_install (it takes over the stand-ins the game registers for the run
// record and the boss's shot, and adds the katana cut to the game's corpses) and before the
// progress registers its own objects over the levels' stand-ins (progress_install).
void levels_install();
