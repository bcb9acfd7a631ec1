// The statistics screen (`StatsNew`, made in the main menu room by the main page's Stats): the
// player's lifetime record on four pages, GENERAL, SCORES, ENEMIES and UNLOCKS, which Left and
// Right walk round. On UNLOCKS, Confirm moves the selected character on to the next unlocked
// one (or the random character after the last), saved at once; it is the one place where
// the character is chosen. Back returns to the main page with its cursor on Stats.
#pragma once

#include <array>
#include <string>

#include "game/characters.h"
#include "game/weapons.h"
#include "runtime/instance.h"

constexpr int stats_weapon_count = 13;

class StatsNew : public rt::Instance {
  public:
    double select = 0;    // the page: 0 GENERAL, 1 SCORES, 2 ENEMIES, 3 UNLOCKS
    double img = 0;       // frames of the animated sprites, one more every Draw
    double canpress = 0;  // 1 once Confirm may change the character
    double dar = -1;      // the character's position in `char_`; -1 the random character
    std::array<double, stats_weapon_count> wep{};  // the weapons' display order
    std::array<double, selectable_count> char_{};  // `char`: the characters' display order
    CharacterTable chars;  // its `idle` sprites
    WeaponTable weps;      // its `wepspr` sprites

    void on_create() override;
    void on_alarm(int k) override;
    void on_step() override;
    void on_draw() override;

  private:
    void draw_general() const;
    void draw_scores() const;
    void draw_enemies() const;
    void draw_unlocks() const;
};

class UberCont;

// The pages' texts: GENERAL's five lines, the SCORES column of a level, the UNLOCKS count
// with its share in percent (rounded, halves to even).
std::string stats_general_text(const UberCont& uc);
std::string stats_level_text(const UberCont& uc, int level);
std::string stats_count_text(double unlocks, double unlockmax);

// The display orders: the five weapons a new profile owns, then the eight that crate totals
// unlock, by rising total; the characters in the selectable order.
void scrStatLists(StatsNew& self);

void stats_register();
