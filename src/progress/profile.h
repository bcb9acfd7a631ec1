// The profile file (named by g_game_save_ini): the player's name, chosen character, lifetime
// statistics, best scores and unlocks. Every write opens the file, writes one key and closes
// it at once, so the file on disk is always current.
#pragma once

#include <string>

// Reads the profile into the game record: [profile] name into the library's local alias and
// `UberCont.name`, [profile] char into `UberCont.char` (a value no player can choose reads as
// -1, a random character).
void scrGameLoad();
void scrGameSaveString(const std::string& section, const std::string& key, const std::string& text);
void scrGameSaveInt(const std::string& section, const std::string& key, double value);
void scrGameSaveBool(const std::string& section, const std::string& key, double value);
