// The game's part of the program's start: call once, before the first room is entered.
#pragma once

// Installs the link layer under the lock-step library, loads the sounds and music, registers
// every object of the game shell and the rooms' creation code, and has a game restart put the
// game's globals back to their start.
void game_install();
