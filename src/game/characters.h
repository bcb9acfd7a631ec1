// The sixteen characters a `Player` can look like: their names, texts and sprites, the ten
// that can be picked, given at random and unlocked (the selectable order), the random choice
// of a character, and the statistics screen's switch to the next unlocked one.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

constexpr int character_ids = 17;  // ids 1 .. 16; entry 0 is unused
constexpr int selectable_count = 10;

// The selectable order, positions 0..9, as the start-up puts it into `g_char_index`. It is also
// the bit order of the character bits that peers exchange, which never changes.
constexpr std::array<double, selectable_count> selectable_order = {1, 2, 5, 7, 6, 4, 9, 3, 12, 11};
inline std::array<double, selectable_count> g_char_index{};
inline double g_char_indexes = 0;
// Sprites by character id 1..16.
inline std::array<double, character_ids> g_char_idle{};
inline std::array<double, character_ids> g_char_walk{};
inline std::array<double, character_ids> g_char_jump{};
inline std::array<double, character_ids> g_char_win{};

// An instance's own copy of the character table (each `Player` and the statistics screen).
struct CharacterTable {
    double maxchars = 0;
    std::array<std::string, character_ids> name;
    std::array<std::string, character_ids> text;
    std::array<double, character_ids> idle{};
    std::array<double, character_ids> walk{};
    std::array<double, character_ids> jump{};
    std::array<double, character_ids> win{};
};

void scrCharInit();
void scrChars(CharacterTable& self);

// True for a whole id 1..16.
bool character_valid(double c);

// A character for a new or set-up `Player`: a uniform choice, by exactly one draw of the shared
// generator, among the characters of the selectable order that are unlocked and none of the
// exclusions. The draw r in [0, m) gives the (m - floor(r))-th of them in the selectable
// order; with none eligible, character 1. Any number of exclusions.
double scrGenCharacter(std::initializer_list<double> exclude = {});
double scrGenCharacter(const std::vector<double>& exclude);
// The same choice over the whole selectable order, unlocked or not: it reads nothing but the
// shared generator, so every machine of a match gets the same answer (one draw).
double scrGenCharacterShared();

// The statistics screen's "next character": its position `dar` in its own copy `char_order`
// of the selectable order moves on to the next unlocked character, or to -1 (a random one)
// after the last; `UberCont.char` follows and is stored in the profile.
void scrCharSwitch(double& dar, const std::array<double, selectable_count>& char_order);

// The id at a position of the selectable order, or -1 past its end (or before its start).
double scrFindCharacter(double pos);
