// The character and weapon tables and the random choices made from them.
#include <functional>
#include <map>

#include "game/globals.h"
#include "runtime/ini.h"
#include "runtime/strings.h"
#include "players_fixture.h"

namespace playertest {
namespace {

using WeaponCharacterTables = PlayerWorld;

// Runs `choose` under many seeds and maps each draw r of `random(range)` that the same seed
// gives first to what `choose` returned; every bucket floor(r) must always give the same result.
std::map<int, double> buckets(double range, const std::function<double()>& choose) {
    std::map<int, double> seen;
    for (int seed = 1; seed <= 200; ++seed) {
        rt::random_set_seed(seed);
        const double r = rt::random(range);
        rt::random_set_seed(seed);
        const std::uint64_t before = rt::random_draw_count();
        const double got = choose();
        EXPECT_EQ(rt::random_draw_count() - before, 1u) << "exactly one draw";
        const int b = static_cast<int>(rt::floor(r));
        EXPECT_EQ(seen.emplace(b, got).first->second, got) << "bucket " << b;
    }
    return seen;
}

void unlock_only(GrowArray& flags, std::initializer_list<int> ids, int upto) {
    flags.clear();
    for (int i = 0; i <= upto; ++i) flags.set(i, 0);
    for (int id : ids) flags.set(id, 1);
}

TEST_F(WeaponCharacterTables, CharacterChoiceMapsDrawsInSelectableOrderFromTheTop) {
    enter();
    struct Case {
        std::vector<double> unlocked;
        std::vector<double> exclude;
        double eligible;               // the range of the one draw
        std::map<int, double> expect;  // bucket of the draw -> character
    };
    const Case cases[] = {
        {{1, 2, 5}, {}, 3, {{0, 5}, {1, 2}, {2, 1}}},
        {{1, 2, 5}, {2}, 2, {{0, 5}, {1, 1}}},
        {{1, 2, 5, 7, 11}, {5}, 4, {{0, 11}, {1, 7}, {2, 2}, {3, 1}}},
        {{1, 2, 5}, {1, 2, 5}, 0, {{0, 1}}},  // nothing eligible: still one draw, character 1
        {{8, 10, 13}, {}, 0, {{0, 1}}},       // none of them is in the selectable order
    };
    for (const Case& c : cases) {
        uc().gotchar.clear();
        for (double id : c.unlocked) uc().gotchar.set(id, 1);
        EXPECT_EQ(buckets(c.eligible, [&] { return scrGenCharacter(c.exclude); }), c.expect);
    }
}

TEST_F(WeaponCharacterTables, CharacterChoiceTakesAnyNumberOfExclusions) {
    enter();
    for (int id = 0; id <= 16; ++id) uc().gotchar.set(id, 1);
    // Nine of the ten excluded: only sjaak (11) is left, whatever the draw.
    const std::vector<double> nine = {1, 2, 5, 7, 6, 4, 9, 3, 12};
    EXPECT_EQ(buckets(1, [&] { return scrGenCharacter(nine); }), (std::map<int, double>{{0, 11}}));
}

TEST_F(WeaponCharacterTables, WeaponChoiceMapsDrawsToUnlockedIdsCountedUpward) {
    enter();
    struct Case {
        std::vector<int> unlocked;
        double exclude;
        double eligible;
        std::map<int, double> expect;
    };
    const Case cases[] = {
        {{1, 2, 3, 6, 11}, 3, 3, {{0, 11}, {1, 6}, {2, 2}}},
        {{1, 2, 3, 6, 11}, 0, 4, {{0, 11}, {1, 6}, {2, 3}, {3, 2}}},
        {{1, 2}, 2, 0, {{0, 2}}},  // nothing eligible: the machine gun, one draw all the same
        {{1, 15}, 0, 1, {{0, 15}}},
    };
    for (const Case& c : cases) {
        unlock_only(uc().gotwep, {}, 15);
        for (int id : c.unlocked) uc().gotwep.set(id, 1);
        EXPECT_EQ(buckets(c.eligible, [&] { return scrGenWeapon({c.exclude}); }), c.expect);
    }
}

TEST_F(WeaponCharacterTables, ThePistolNeverComesOutOfACrate) {
    enter();
    unlock_only(uc().gotwep, {1}, 15);
    for (int seed = 1; seed <= 20; ++seed) {
        rt::random_set_seed(seed);
        EXPECT_EQ(scrGenWeapon(), 2);
    }
}

TEST_F(WeaponCharacterTables, NextWeaponUnlockThresholds) {
    const std::pair<double, double> cases[] = {
        {0, 10},    {9, 10},    {10, 30},   {29.5, 30}, {59, 60},
        {100, 150}, {359, 360}, {360, 360}, {500, 360},
    };
    for (auto [total, want] : cases) EXPECT_EQ(scrNextWep(total), want) << total;
}

TEST_F(WeaponCharacterTables, WeaponTable) {
    WeaponTable t;
    scrWeps(t);
    EXPECT_EQ(t.maxweps, 15);
    EXPECT_EQ(g_weapon_count, 15);
    EXPECT_EQ(t.wepnam[0], "");
    EXPECT_EQ(t.wepnam[11], "dual pistols");
    EXPECT_NE(t.wepnam[1], t.wepnam[11]);
    EXPECT_EQ(t.wepspr[1], t.wepspr[11]);
    for (int i = 0; i < weapon_ids; ++i) {
        EXPECT_EQ(t.wepnam[i], g_weapon_name[i]);
        EXPECT_EQ(t.wepspr[i], g_weapon_sprite[i]);
        EXPECT_TRUE(rt::sprite_exists(static_cast<int>(t.wepspr[i]))) << i;
        if (i != 11 && i != 1) {  // the pistols share one sprite
            for (int j = 0; j < i; ++j) {
                if (j == 1) continue;
                EXPECT_NE(t.wepspr[i], t.wepspr[j]) << i << " " << j;
            }
        }
    }
    // Where the gun counts its frame down from 9 it has ten frames to show.
    EXPECT_GE(rt::sprite_get_number(static_cast<int>(t.wepspr[5])), 10);
    EXPECT_GE(rt::sprite_get_number(static_cast<int>(t.wepspr[9])), 10);
}

TEST_F(WeaponCharacterTables, CharacterTableAndSkins) {
    enter();
    EXPECT_EQ(scrFindCharacter(0), 1);
    EXPECT_EQ(scrFindCharacter(9), 11);
    EXPECT_EQ(scrFindCharacter(10), -1);
    EXPECT_EQ(scrFindCharacter(-1), -1);

    Player* p = player(100, floor_y);
    EXPECT_EQ(p->maxchars, 15);
    EXPECT_EQ(p->name[3], "superheroman");
    p->scrPlayerSetSkin(8);  // coin wears billy's sprites
    EXPECT_EQ(p->skin, 8);
    EXPECT_EQ(p->myidle, 1);
    EXPECT_EQ(p->mywalk, 3);
    EXPECT_EQ(p->myjump, 2);
    EXPECT_EQ(p->mywin, 4);
    EXPECT_EQ(p->sprite_index, 1);
    p->scrPlayerSetSkin(15);
    EXPECT_EQ(p->myidle, 5);
    EXPECT_EQ(p->mywin, 6);
    // An id that is no character (a bad stored or announced choice) shows character 1.
    for (double bad : {0.0, 17.0, -3.0, 2.5, 1e9}) {
        p->scrPlayerSetSkin(bad);
        EXPECT_EQ(p->skin, 1) << bad;
        EXPECT_EQ(p->sprite_index, 1) << bad;
    }
    for (int c = 1; c <= 16; ++c) {
        EXPECT_EQ(g_char_idle[c], p->idle[c]) << c;
        for (double s : {p->idle[c], p->walk[c], p->jump[c], p->win[c]}) {
            EXPECT_TRUE(rt::sprite_exists(static_cast<int>(s))) << c;
        }
    }
}

TEST_F(WeaponCharacterTables, CharacterSwitchCyclesThroughUnlockedOnesAndStores) {
    enter();
    const auto stored = [] {
        rt::ini_open(g_game_save_ini);
        std::string v = rt::ini_read_string("profile", "char", "");
        rt::ini_close();
        return v;
    };
    std::array<double, selectable_count> order{};
    for (int i = 0; i < selectable_count; ++i) order[i] = g_char_index[i];

    for (int id = 0; id <= 16; ++id) uc().gotchar.set(id, 1);
    double dar = -1;
    std::vector<double> got;
    for (int i = 0; i < 11; ++i) {
        scrCharSwitch(dar, order);
        got.push_back(uc().char_);
        EXPECT_EQ(stored(), rt::string(uc().char_)) << "each change is stored at once";
    }
    EXPECT_EQ(got, (std::vector<double>{1, 2, 5, 7, 6, 4, 9, 3, 12, 11, -1}));

    // Only 1, 2 and 5 unlocked: from position 1 one call gives 5, the next skips the locked
    // ones to random; each change is stored.
    unlock_only(uc().gotchar, {1, 2, 5}, 12);
    dar = 1;
    scrCharSwitch(dar, order);
    EXPECT_EQ(uc().char_, 5);
    EXPECT_EQ(stored(), "5");
    scrCharSwitch(dar, order);
    EXPECT_EQ(uc().char_, -1);
    EXPECT_EQ(dar, -1);
    EXPECT_EQ(stored(), "-1");
}

}  // namespace
}  // namespace playertest
