// The game's fixed tables that the start-up builds before any object of the game exists: the
// weapon table and the character table.
#pragma once

void game_tables_init();
