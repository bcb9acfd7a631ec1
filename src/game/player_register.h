// Registers every object of the players, weapons and projectiles, and the level objects they
// stand on and leave behind (walls, enemies' parent, run record, effects), which the levels
// module takes over. Call once at start-up, before the first room.
#pragma once

void players_register();
