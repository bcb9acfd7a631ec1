// The end-of-run unlock rules: at game over the level director judges the finished run and the
// lifetime crate total against a fixed table of areas, modes, characters, weapons and the
// official state of SFMT. Each rule that fires grants at once: the game record's field
// changes, its one profile key is saved (online too) and an announcement box is queued behind
// the game-over box. Offline, the lifetime totals are then written to the profile.
//
// Online, once peers' progress records are merged into the game record, the rules judge the
// player by their own progress (game/progress_record.h): what a peer brought neither blocks
// an unlock the player earns nor grants one they did not.
#pragma once

#include <string>

#include "runtime/instance.h"

class UNLOCKtext;

// The rules, top to bottom, each on the values as they stand when it is judged: the areas,
// the modes of the run's level, the characters by the run's score, the weapons by the crate
// total from the highest threshold down, and the official state. Boxes are made at `at`'s
// position, in rule order.
void scrUnlockCheck(const rt::Instance& at);

// One announcement box at `at`'s position, hiding the others until it is its turn.
UNLOCKtext* scrUnlockText(const rt::Instance& at, const std::string& text, const std::string& subtext);
