// The profile file (named by g_game_save_ini): the player's name, chosen character, lifetime
// statistics, best scores and unlocks. It is read once at start-up into the game record, and
// every change is written at once, one key per open and close of the file (or, for the
// lifetime totals, all of them in one), so the file on disk is always current. The ini layer
// writes each file whole through a temporary name, so a crash leaves the old file or the new.
#pragma once

#include <string>

class GrowArray;
class UberCont;

// Reads the whole profile into the game record (missing keys give the record's start values).
// What a hand edit or a damaged file may hold is brought back into range, with a trace line:
// the name to what the name entry accepts (letters and digits, at most 12; shorter than two
// reads as no name, so the name entry asks again); `char` to -1 or a selectable character;
// `levelmax` to 0..2, each `modemax` to 1..3; every count and score to 0..4294967295.
void scrGameLoad();

void scrGameSaveString(const std::string& section, const std::string& key, const std::string& text);
// The value rounded to a whole number.
void scrGameSaveInt(const std::string& section, const std::string& key, double value);
// "true" when the value is above 0.5, else "false".
void scrGameSaveBool(const std::string& section, const std::string& key, double value);

// The lifetime totals ([general] crates, kills, deaths, mins, [kills] 1..6, [deaths] 1..8) as
// the record holds them, in one open and close of the file. Written at the end of every
// offline run, when a level, challenge or tutorial room is left offline and when the program
// ends; never while online, when the record holds what peers counted too.
void profile_totals_write();

// The totals as profile_totals_write writes them, when they differ from what the file holds and
// the player has a profile (a name) and is not online: leaving a level, challenge or tutorial
// room and the end of the program keep what was counted there, whatever way it was left.
void profile_totals_keep();

// The stored best of a level in a mode: `best` for 2, `bestS` for 3, `bestA` for 4, 0 for any
// other mode (both arguments taken as whole numbers).
double scrLevelScore(double level, double difficulty);

// The game record's best scores of a mode, the mode taken as a whole number: `best` (2),
// `bestS` (3) or `bestA` (4), with the profile key they are saved under; none for other modes.
struct ModeBests {
    GrowArray* scores = nullptr;
    const char* key = "";
};
ModeBests mode_bests(UberCont& record, double mode);

// How many of the 31 things that can be unlocked the record holds: the ten selectable
// characters, the thirteen weapons a profile can earn, the two further areas and the two
// further modes of each level. A fresh profile holds 8.
double unlock_count(const UberCont& record);
