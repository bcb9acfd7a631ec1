/*
 * Fills the weapon tables, then has the character table set up.
 */
#include "game/tables.h"

#include "game/characters.h"
#include "game/weapons.h"

void game_tables_init() {
    scrInitWeapons();
    scrCharInit();
}
