// The game's globals that several of its parts share: the profile file, the control-scheme
// choices of the settings file, the characters of the current match and the match rules.
// game_globals_reset() gives each its start value; a game restart runs it (install.cpp), so a
// restarted game starts clean.
#pragma once

#include <string>

#include "game/grow_array.h"

// The profile file every profile read and write uses: "profile.ini" unless the command line
// names another with -profile.
inline std::string g_game_save_ini = "profile.ini";

// Scheme indices from "settings.ini": `scheme_single` for a lobby of one slot, entry i of
// `scheme_multi` for slot i of a lobby with more slots.
inline double scheme_single = 0;
inline GrowArray scheme_multi = {1, 2, 3, 4};

// The character id per lobby slot for the current match; -1 until that slot's machine's
// setup message has been played.
inline GrowArray dp_skin;

// Match rules, reset at every match start.
inline double g_conf_startwep = 1;
inline double g_conf_nextwep_other = 4;
inline double g_conf_nextwep_self = 1;
inline double g_conf_multimode = 0;
inline double g_conf_respawn = 0;
// The step countdown that limits the pellet-hit and explosion sounds.
inline double bulhit = 10;

// The match rules and `bulhit` back to their start values (every match start does this).
void match_rules_reset();
// Every global above back to its start value, and the window's kept scale (window_scale.h).
void game_globals_reset();
