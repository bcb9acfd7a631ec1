/*
 * Holds the constant character table and copies it out twice: into global sprite arrays through
 * scrCharInit, and into an instance's own CharacterTable through scrChars. Random choice and
 * lookup by position read the order in g_char_index, so scrCharInit has to run first; until then
 * its length is 0 and a choice gives character 1. Which characters are unlocked comes from the
 * first UberCont. The statistics screen's switch steps through the caller's own order instead and
 * saves where it stops.
 */
#include "game/characters.h"

#include "game/draw_choice.h"
#include "game/profile.h"
#include "game/uber_cont.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

struct CharacterRow {
    const char* name;
    const char* text;
    int idle, walk, jump, win;
};

// By id 1..16; entry 0 is unused. Sprite 4 is the winning pose most of them share; 8 and 16
// reuse the sprites of 1 and 11.
constexpr CharacterRow kCharacters[character_ids] = {
    {"", "", 0, 0, 0, 0},
    {"billy", "just an average guy", 1, 3, 2, 4},
    {"billy", "just an average guy", 32, 33, 34, 35},
    {"superheroman",
     "all we know about superheroman is that he came here to fight zombies and that he's from "
     "france",
     29, 31, 30, 4},
    {"03", "just an average security robot", 26, 27, 28, 4},
    {"billy", "just an average girl", 23, 25, 24, 4},
    {"oxford", "a highly intelligent crocodile", 20, 21, 22, 4},
    {"vin", "a smelly monkey who escaped from the zoo", 36, 38, 37, 4},
    {"coin", "a coin", 1, 3, 2, 4},
    {"PLKLUPU", "the moon god", 49, 50, 48, 4},
    {"BJ", "hyperactive killing machine", 42, 47, 46, 4},
    {"sjaak", "some nerd dressed like a ninja", 17, 19, 18, 4},
    {"kip", "they didn't know how", 43, 44, 45, 4},
    {"beep", "japanese robot overlord", 9, 16, 15, 14},
    {"boop", "japanese robot geisha", 10, 13, 12, 11},
    {"mott", "aka dorvik", 5, 8, 7, 6},
    {"sjaak", "some nerd dressed like a ninja", 17, 19, 18, 4},
};

// `unlocked` false: every character of the order counts as unlocked.
double gen_character(std::span<const double> exclude, bool unlocked) {
    // With no UberCont, a choice among unlocked characters finds none eligible and gives 1, but
    // draw_choice still makes its draw.
    const UberCont* uc = rt::first<UberCont>();
    // The order's length is taken once; positions past the table count as nothing.
    const double n = g_char_indexes;
    std::size_t len = 0;
    while (len < selectable_count && rt::lt(static_cast<double>(len), n)) ++len;
    // draw_choice asks this twice per candidate, once to count and once to pick, so it must answer
    // the same both times and make no draw itself.
    auto eligible = [&](double c) {
        if (unlocked && !(uc && uc->gotchar.get(c) > 0.5)) return false;
        return !draw_choice_excluded(c, exclude);
    };
    // With 1, 2 and 5 eligible, a draw of 0.4 leaves k at 3 and picks 5; a draw of 2.7 leaves k at
    // 1 and picks 1.
    return draw_choice(std::span<const double>(g_char_index.data(), len), eligible, 1);
}

}  // namespace

void scrCharInit() {
    for (int i = 0; i < selectable_count; ++i) g_char_index[i] = selectable_order[i];
    g_char_indexes = selectable_count;
    for (int c = 1; c < character_ids; ++c) {
        g_char_idle[c] = kCharacters[c].idle;
        g_char_walk[c] = kCharacters[c].walk;
        g_char_jump[c] = kCharacters[c].jump;
        g_char_win[c] = kCharacters[c].win;
    }
}

void scrChars(CharacterTable& self) {
    for (int c = 1; c < character_ids; ++c) {
        self.name[c] = kCharacters[c].name;
        self.text[c] = kCharacters[c].text;
        self.idle[c] = kCharacters[c].idle;
        self.walk[c] = kCharacters[c].walk;
        self.jump[c] = kCharacters[c].jump;
        self.win[c] = kCharacters[c].win;
    }
    self.maxchars = 15;
}

bool character_valid(double c) {
    return c >= 1 && c < character_ids && c == rt::floor(c);
}

double scrGenCharacter(std::initializer_list<double> exclude) {
    return gen_character({exclude.begin(), exclude.size()}, true);
}

double scrGenCharacter(const std::vector<double>& exclude) {
    return gen_character(exclude, true);
}

double scrGenCharacterShared() {
    return gen_character({}, false);
}

void scrCharSwitch(double& dar, const std::array<double, selectable_count>& char_order) {
    UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    // Locked characters are passed over one by one: each skipped id passes through
    // `UberCont.char` unsaved, and only the one it stops at is stored.
    for (;;) {
        // Starting from -1 the first position tried is 0. Passing 9 ends the loop at -1, so it
        // finishes even when every character is locked.
        dar += 1;
        if (rt::gt(dar, 9)) {
            dar = -1;
            uc->char_ = -1;
            break;
        }
        // The clamp keeps the index inside char_order if dar comes in below -1.
        const int pos = static_cast<int>(rt::clamp(dar, 0, selectable_count - 1));
        uc->char_ = char_order[pos];
        if (!rt::eq(uc->gotchar.get(uc->char_), 0)) break;
    }
    scrGameSaveInt("profile", "char", uc->char_);
}

double scrFindCharacter(double pos) {
    // A fractional position is cut down, so 2.7 reads position 2. The second test protects the
    // array should g_char_indexes exceed its size.
    if (rt::lt(pos, g_char_indexes) && pos >= 0) {
        const int p = static_cast<int>(pos);
        if (p < selectable_count) return g_char_index[p];
    }
    return -1;
}
