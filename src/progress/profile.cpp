/*
 * Moves the player's profile between the ini file and the running game. Loading fills the lockstep
 * alias and the first UberCont; the three save functions share one pattern and differ only in how
 * the value is written.
 */
#include "progress/profile.h"

#include "game/globals.h"
#include "game/ini_typed.h"
#include "game/setup_buffer.h"
#include "game/trace.h"
#include "game/uber_cont.h"
#include "lockstep/globals.h"
#include "runtime/ini.h"
#include "runtime/world.h"

void scrGameLoad() {
    rt::ini_open(g_game_save_ini);
    const std::string name = rt::ini_read_string("profile", "name", "");
    // Set before an UberCont is looked for, so the alias is filled even when there is none.
    g_dp_player_local_alias = name;
    if (UberCont* c = rt::first<UberCont>()) {
        c->name = name;
        const double stored = ini_read_int("profile", "char", -1);
        c->char_ = character_choice_checked(stored);
        // The two differ only when the check replaced the stored value, so an accepted choice
        // leaves no trace line.
        if (c->char_ != stored) {
            trace(g_game_save_ini + ": [profile] char=" + rt::string(stored) +
                  " is no character a player can choose; a random one stands in");
        }
    }
    rt::ini_close();
}

void scrGameSaveString(const std::string& section, const std::string& key,
                       const std::string& text) {
    rt::ini_open(g_game_save_ini);
    rt::ini_write_string(section, key, text);
    rt::ini_close();
}

void scrGameSaveInt(const std::string& section, const std::string& key, double value) {
    rt::ini_open(g_game_save_ini);
    ini_write_int(section, key, value);
    rt::ini_close();
}

void scrGameSaveBool(const std::string& section, const std::string& key, double value) {
    rt::ini_open(g_game_save_ini);
    ini_write_bool(section, key, value);
    rt::ini_close();
}
