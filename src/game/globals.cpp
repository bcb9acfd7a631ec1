/*
 * Puts the shared globals back to their start values, which repeat the initialisers in globals.h:
 * change a value in both places.
 */
#include "game/globals.h"

#include "game/progress_record.h"
#include "game/window_scale.h"

void match_rules_reset() {
    g_conf_startwep = 1;
    g_conf_nextwep_other = 4;
    g_conf_nextwep_self = 1;
    g_conf_multimode = 0;
    g_conf_respawn = 0;
    bulhit = 10;
}

void game_globals_reset() {
    g_game_save_ini = "profile.ini";
    scheme_single = 0;
    scheme_multi = {1, 2, 3, 4};
    dp_skin.clear();
    match_rules_reset();
    progress_own_reset();
    window_scale_reset();
}
