#include "levels/unlocks.h"

#include <optional>

#include "game/backcont.h"
#include "game/profile.h"
#include "game/progress_record.h"
#include "game/uber_cont.h"
#include "levels/boxes.h"
#include "lockstep/queries.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

struct Grant {
    int id;
    const char* name;
    const char* text;
};

// The weapons the crate total unlocks, from the highest threshold down: a run that passes
// several unlocks each one still locked, and the newest unlock is the lowest of them.
struct WeaponRule {
    double total;
    Grant weapon;
};
constexpr WeaponRule weapon_rules[] = {
    {360, {14, "LASER RIFLE", "Fry your opponents from a distance!"}},
    {280, {10, "GRENADE LAUNCHER", "Shoots 10% faster than the bazooka!"}},
    {210, {5, "KATANA", "Useful for cutting bamboo and stuff."}},
    {150, {13, "MINIGUN", "This one has a tiny bit of recoil."}},
    {100, {7, "MINES", "These seem tricky to use, but yeah."}},
    {60, {9, "DISCGUN", "We hereby sincerely apologize."}},
    {30, {8, "FLAMETHROWER", "Burns enemies and your feet."}},
    {10, {4, "REVOLVER", "It's like the pistol, but not useless."}},
};

// The characters the run's score unlocks: by mode (2 normal, 3 SFMT, 4 ambush) or by level.
struct CharacterRule {
    double score;
    double mode;   // -1: any mode
    double level;  // -1: any level
    Grant character;
};
constexpr CharacterRule character_rules[] = {
    {100, 2, -1, {3, "BILLY", "Unlocked for scoring 100 on normal!"}},
    {50, 3, -1, {12, "CHICKEN", "Unlocked for scoring 50 on SFMT!"}},
    {20, 4, -1, {11, "NINJA", "Unlocked for scoring 20 on Ambush!"}},
    {25, -1, 0, {6, "CROCODILE", "Unlocked for scoring 25 on this level!"}},
    {30, -1, 1, {4, "ROBOT", "Unlocked for scoring 30 on this level!"}},
    {35, -1, 2, {9, "PLKLUPU", "Unlocked for scoring 35 on this level!"}},
    {10, -1, 2, {7, "ASTRONAUT", "Unlocked for scoring 10 on this level!"}},
};

// One judgement: the game record the grants go to, and the progress the rules judge by (the
// record's own, or online the player's own beside the merged record).
struct Judgement {
    const rt::Instance& at;
    UberCont& uc;
    ProgressRecord me;

    // An area or mode: the count follows the record, the box is queued, then the key saved.
    void announce_and_save(const std::string& title, const std::string& subtext,
                           const std::string& section, const std::string& key, double value) {
        uc.unlocks = unlock_count(uc);
        scrUnlockText(at, title, subtext);
        scrGameSaveInt(section, key, value);
    }

    // A character or weapon still locked: saved first, then the flag, the newest unlock, the
    // count and the box.
    void unlock(bool character, const Grant& g) {
        if (character ? me.has_char(g.id) : me.has_weapon(g.id)) return;
        scrGameSaveBool(character ? "char" : "weapon", rt::string(g.id), 1);
        if (character) {
            me.set_char(g.id);
            uc.gotchar.set(g.id, 1);
            uc.newchar = g.id;
        } else {
            me.set_weapon(g.id);
            uc.gotwep.set(g.id, 1);
            uc.newwep = g.id;
        }
        uc.unlocks = unlock_count(uc);
        scrUnlockText(at, std::string(character ? "NEW CHARACTER!#" : "NEW WEAPON!#") + g.name,
                      g.text);
    }
};

}  // namespace

UNLOCKtext* scrUnlockText(const rt::Instance& at, const std::string& text,
                          const std::string& subtext) {
    UNLOCKtext* box = rt::create<UNLOCKtext>(at.x, at.y);
    if (box) {
        box->mytext = text;
        box->subtext = subtext;
    }
    return box;
}

void scrUnlockCheck(const rt::Instance& at) {
    UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    const std::optional<ProgressRecord> own = progress_own();
    Judgement j{at, *uc, own ? *own : progress_record_of(*uc)};
    const double r = rt::field<BackCont>(&BackCont::crates);
    const double T = j.me.crates;
    const double L = uc->lastlevel;
    const double D = uc->difficulty;
    const bool level_known = L == 0 || L == 1 || L == 2;
    const int l = level_known ? static_cast<int>(L) : 0;
    const std::string section = "level" + rt::string(L);

    // Areas.
    if (rt::ge(r, 10) && rt::eq(L, 0) && rt::eq(j.me.levelmax, 0)) {
        j.me.levelmax = 1;
        uc->levelmax = rt::max(uc->levelmax, 1);
        j.announce_and_save("NEW AREA!#ROCKET SILO", "Give it a try!", "general", "levelmax", 1);
    }
    if (rt::ge(r, 10) && rt::eq(L, 1) && rt::eq(j.me.levelmax, 1)) {
        j.me.levelmax = 2;
        uc->levelmax = rt::max(uc->levelmax, 2);
        j.announce_and_save("NEW AREA!#MOON TEMPLE", "Give it a try!", "general", "levelmax", 2);
    }
    // Modes of the run's level.
    if (level_known && rt::ge(r, 40) && rt::eq(D, 2) && rt::eq(j.me.modemax[l], 1)) {
        j.me.modemax[l] = 2;
        uc->modemax.set(l, rt::max(uc->modemax.get(l), 2));
        j.announce_and_save("NEW MODE!#SFMT", "Play this when the kids are in bed.", section,
                            "modemax", 2);
    }
    if (level_known && rt::ge(r, 20) && rt::eq(D, 3) && rt::eq(j.me.modemax[l], 2)) {
        j.me.modemax[l] = 3;
        uc->modemax.set(l, rt::max(uc->modemax.get(l), 3));
        j.announce_and_save("NEW MODE!#AMBUSH", "ambush: GAME OVER, 0 CRATES", section, "modemax", 3);
    }
    // Characters by the run's score.
    for (const CharacterRule& rule : character_rules) {
        if (!rt::ge(r, rule.score)) continue;
        if (rule.mode >= 0 && !rt::eq(D, rule.mode)) continue;
        if (rule.level >= 0 && !rt::eq(L, rule.level)) continue;
        j.unlock(true, rule.character);
    }
    // Weapons by the crate total.
    for (const WeaponRule& rule : weapon_rules) {
        if (rt::ge(T, rule.total)) j.unlock(false, rule.weapon);
    }
    // SFMT becomes official once the laser rifle and some level's SFMT are held.
    const bool some_sfmt =
        rt::gt(j.me.modemax[0], 1) || rt::gt(j.me.modemax[1], 1) || rt::gt(j.me.modemax[2], 1);
    if (rt::eq(j.me.official, 0) && j.me.has_weapon(14) && some_sfmt) {
        j.me.official = 1;
        uc->official = 1;
        scrUnlockText(at, "CONGRATULATIONS!#SFMT NOW OFFICIAL", "You've unlocked all weapons and SFMT!");
        scrGameSaveBool("general", "official", 1);
    }
    if (own) progress_own_update(j.me);

    // Online the totals hold what every peer counted: they are not this player's to keep.
    if (!dp_get_is_online()) profile_totals_write();
}
