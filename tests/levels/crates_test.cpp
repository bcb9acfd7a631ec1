// The crate: what a pick-up scores and whose weapons it swaps, the tutorial's crates, the goal
// crate, the crate locker and the katana rule.
#include "levels/crates.h"

#include <algorithm>

#include "game/effects.h"
#include "game/laser.h"
#include "game/markers.h"
#include "levels/challenge_win.h"
#include "levels/director.h"
#include "levels/enemies.h"
#include "levels/tut_spawner.h"
#include "levels_fixture.h"
#include "runtime/strings.h"

namespace levelstest {
namespace {

// The challenge controllers belong to the progress module; a crate only asks whether one exists.
template <int Index>
class ChallengeStandIn : public rt::Instance {
  public:
    void on_draw() override {}
};

void register_challenges() {
    rt::object_register<ChallengeStandIn<obj_Chall07>>({.index = obj_Chall07, .name = "Chall07"});
    rt::object_register<ChallengeStandIn<obj_Chall09>>({.index = obj_Chall09, .name = "Chall09"});
    rt::object_register<ChallengeStandIn<obj_Chall11>>({.index = obj_Chall11, .name = "Chall11"});
}

// The floating texts made since `after` (by id), in the order they were made.
std::vector<std::string> texts_after(int after) {
    std::vector<std::string> out;
    for (rt::Instance* i : rt::instances_of(obj_WepText)) {
        if (i->id() > after) out.push_back(static_cast<WepText*>(i)->mytext);
    }
    return out;
}

int newest_id() {
    int n = 0;
    for (const rt::Instance* i : rt::instances_of(rt::all)) n = std::max(n, i->id());
    return n;
}

struct PickCase {
    const char* name;
    int players = 1;  // the picker is the first
    int marker = -1;  // obj_CoopMode, obj_VersusMode, or -1
    double self = 1, other = 4;
    std::vector<double> countdown = {};  // each player's nextwep_in before; the rule's start
    double wep = 2;                      // the picker's weapon
    bool laser = false;                  // a laser beam exists
    double newwep = 0;
    std::vector<int> challenges = {};
    // What follows: each player's nextwep_in, the texts over them in instance order ("NAME"
    // for the new weapon's name), the guns thrown, and the picker's weapon (-1: another one
    // drawn from the unlocked weapons).
    std::vector<double> countdown_after;
    std::vector<std::string> texts;
    int corpses;
    double picker_wep;
};

void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

class PickUpTest : public LevelWorld, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickUpTest, ScoresAndSwaps) {
    const PickCase& c = GetParam();
    register_challenges();
    enter(rm_level0);
    std::vector<Player*> players = {rt::first<Player>()};
    for (int k = 1; k < c.players; ++k) {
        Player* q = rt::create<Player>(60.0 + 100 * (k - 1), 142);
        q->dp_index = k;
        players.push_back(q);
    }
    g_conf_nextwep_self = c.self;
    g_conf_nextwep_other = c.other;
    for (size_t k = 0; k < c.countdown.size(); ++k) players[k]->nextwep_in = c.countdown[k];
    if (c.marker >= 0) rt::instance_create(0, 0, c.marker);
    if (c.laser) rt::create<Laser>(0, 0);
    for (int obj : c.challenges) rt::instance_create(0, 0, obj);
    uc().newwep = c.newwep;
    Player& picker = *players[0];
    picker.wep = c.wep;
    std::vector<double> weps_before;
    for (Player* p : players) weps_before.push_back(p->wep);
    const double lifetime = uc().crates;
    Crate* crate = rt::first<Crate>();
    ASSERT_NE(crate, nullptr);
    const int crate_id = crate->id();
    const int before = newest_id();
    const int corpses_before = count(obj_ZCorpse);

    crate->collide_player(picker);

    EXPECT_EQ(count(obj_ZCorpse) - corpses_before, c.corpses);
    // "NAME" stands for the new weapon's name of the swapped players, in instance order.
    std::vector<std::string> expected = c.texts;
    size_t named = 0;
    for (size_t k = 0; k < players.size(); ++k) {
        if (players[k]->wep == weps_before[k]) continue;
        while (named < expected.size() && expected[named] != "NAME") ++named;
        if (named == expected.size()) break;
        expected[named] = players[k]->wepnam[static_cast<size_t>(players[k]->wep)];
    }
    EXPECT_EQ(texts_after(before), expected);
    for (size_t k = 0; k < players.size(); ++k) {
        EXPECT_EQ(players[k]->nextwep_in, c.countdown_after[k]) << "player " << k;
    }
    if (c.picker_wep >= 0) {
        EXPECT_EQ(picker.wep, c.picker_wep);
    } else {
        EXPECT_NE(picker.wep, c.wep);
        EXPECT_GE(picker.wep, 2);
        EXPECT_EQ(picker.lastwep, c.wep);
    }
    EXPECT_EQ(uc().newwep, 0);
    // It scores whatever the swap rules: for the run, the picker and the lifetime total, and
    // the next crate stands in its place.
    EXPECT_EQ(crates(), 1);
    EXPECT_EQ(picker.mycrates, 1);
    EXPECT_EQ(uc().crates, lifetime + 1);
    EXPECT_EQ(rt::instance_get(crate_id), nullptr);
    ASSERT_EQ(count<Crate>(), 1);
    EXPECT_GT(rt::first<Crate>()->id(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, PickUpTest,
                         ::testing::Values(PickCase{.name = "single",
                                                    .countdown_after = {5},
                                                    .texts = {"NAME"},
                                                    .corpses = 1,
                                                    .picker_wep = -1},
                                           PickCase{.name = "single_dual_pistols_throw_two",
                                                    .wep = 11,
                                                    .countdown_after = {5},
                                                    .texts = {"NAME"},
                                                    .corpses = 2,
                                                    .picker_wep = -1},
                                           PickCase{.name = "laser_rifle_while_a_beam_is_out",
                                                    .wep = 14,
                                                    .laser = true,
                                                    .countdown_after = {5},
                                                    .texts = {"NAME"},
                                                    .corpses = 0,
                                                    .picker_wep = -1},
                                           PickCase{.name = "laser_rifle_without_a_beam",
                                                    .wep = 14,
                                                    .countdown_after = {5},
                                                    .texts = {"NAME"},
                                                    .corpses = 1,
                                                    .picker_wep = -1},
                                           PickCase{.name = "unlocked_weapon_comes_first",
                                                    .newwep = 9,
                                                    .countdown_after = {5},
                                                    .texts = {"NAME"},
                                                    .corpses = 1,
                                                    .picker_wep = 9},
                                           PickCase{.name = "own_rule_off",
                                                    .self = 0,
                                                    .countdown_after = {4},
                                                    .texts = {},
                                                    .corpses = 0,
                                                    .picker_wep = 2},
                                           PickCase{.name = "coop_three",
                                                    .players = 3,
                                                    .marker = obj_CoopMode,
                                                    .countdown_after = {5, 3, 3},
                                                    .texts = {"NAME", "3!", "3!"},
                                                    .corpses = 1,
                                                    .picker_wep = -1},
                                           PickCase{.name = "coop_others_fourth_count_swaps",
                                                    .players = 3,
                                                    .marker = obj_CoopMode,
                                                    .countdown = {4, 1, 2},
                                                    .countdown_after = {5, 5, 1},
                                                    .texts = {"NAME", "NAME", "1!"},
                                                    .corpses = 2,
                                                    .picker_wep = -1},
                                           PickCase{.name = "coop_after_a_swap_counts_from_five",
                                                    .players = 2,
                                                    .marker = obj_CoopMode,
                                                    .countdown = {4, 5},
                                                    .countdown_after = {5, 3},
                                                    .texts = {"NAME", "3!"},
                                                    .corpses = 1,
                                                    .picker_wep = -1},
                                           PickCase{.name = "coop_own_pick_up_swaps_at_once",
                                                    .players = 3,
                                                    .marker = obj_CoopMode,
                                                    .countdown = {2, 4, 4},
                                                    .countdown_after = {5, 3, 3},
                                                    .texts = {"NAME", "3!", "3!"},
                                                    .corpses = 1,
                                                    .picker_wep = -1},
                                           PickCase{.name = "coop_others_rule_off",
                                                    .players = 3,
                                                    .marker = obj_CoopMode,
                                                    .other = 0,
                                                    .countdown_after = {5, 4, 4},
                                                    .texts = {"NAME"},
                                                    .corpses = 1,
                                                    .picker_wep = -1},
                                           PickCase{.name = "versus_two",
                                                    .players = 2,
                                                    .marker = obj_VersusMode,
                                                    .countdown_after = {5, 3},
                                                    .texts = {"NAME", "3!"},
                                                    .corpses = 1,
                                                    .picker_wep = -1},
                                           PickCase{.name = "no_shooting_challenge_counts_nothing",
                                                    .players = 2,
                                                    .marker = obj_CoopMode,
                                                    .challenges = {obj_Chall07},
                                                    .countdown_after = {4, 4},
                                                    .texts = {},
                                                    .corpses = 0,
                                                    .picker_wep = 2},
                                           PickCase{.name = "katana_challenge",
                                                    .challenges = {obj_Chall09},
                                                    .countdown_after = {5},
                                                    .texts = {"NAME"},
                                                    .corpses = 1,
                                                    .picker_wep = 5},
                                           PickCase{.name = "revolver_beats_katana",
                                                    .challenges = {obj_Chall09, obj_Chall11},
                                                    .countdown_after = {5},
                                                    .texts = {"NAME"},
                                                    .corpses = 1,
                                                    .picker_wep = 4}));

struct TutorialCase {
    double run_crates;  // the run's crates before the pick-up
    double goal;        // UberCont.tutorial
    bool armed;         // the swap hands out a weapon (else none, "excellent")
};

void PrintTo(const TutorialCase& c, std::ostream* os) {
    *os << c.run_crates << " crates, goal " << c.goal;
}

class TutorialPickUpTest : public LevelWorld, public ::testing::WithParamInterface<TutorialCase> {};

// In the tutorial the first two crates leave the player unarmed until the goal is set; later
// ones hand out one of its four weapons, never the one held. They count for the tutorial's
// enemies, not for the lifetime total.
TEST_P(TutorialPickUpTest, HandsOutTheTutorialsWeapons) {
    const TutorialCase& c = GetParam();
    enter(rm_tutorial, [&c](UberCont& u) { u.tutorial = c.goal; });
    TutSpawner* tutor = rt::create<TutSpawner>(0, 0);
    tutor->angry = 2;  // the third crate does not wait
    rt::field_set<BackCont>(&BackCont::crates, c.run_crates);
    Player& p = *rt::first<Player>();
    for (double held : {2.0, 3.0, 6.0, 11.0}) {
        p.wep = held;
        const double lifetime = uc().crates;
        const int before = newest_id();
        Crate* crate = rt::create<Crate>(0, 0);
        rt::field_set<BackCont>(&BackCont::crates, c.run_crates);
        crate->collide_player(p);
        const std::vector<std::string> texts = texts_after(before);
        ASSERT_EQ(texts.size(), 1u);
        if (c.armed) {
            EXPECT_NE(p.wep, held);
            EXPECT_TRUE(p.wep == 2 || p.wep == 3 || p.wep == 6 || p.wep == 11) << p.wep;
            EXPECT_EQ(texts[0], p.wepnam[static_cast<size_t>(p.wep)]);
        } else {
            EXPECT_EQ(p.wep, 0);
            EXPECT_EQ(texts[0], "excellent");
        }
        EXPECT_EQ(tutor->enemymax, c.run_crates);
        EXPECT_EQ(uc().crates, lifetime);
        rt::instance_destroy(obj_Crate);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TutorialPickUpTest,
                         ::testing::Values(TutorialCase{0, 0, false}, TutorialCase{1, 0, false},
                                           TutorialCase{2, 0, true}, TutorialCase{5, 0, true},
                                           TutorialCase{0, 1, true}));

// The tutorial's crates: the first lies below the player, the second high up by a side wall,
// and the third waits in the corner, without smoke, until an enemy has come back angry twice.
TEST_F(LevelWorld, TutorialCratesTakeTheirPlaces) {
    enter(rm_tutorial);
    TutSpawner* tutor = rt::first<TutSpawner>();  // the room's director
    ASSERT_NE(tutor, nullptr);
    rt::instance_destroy(obj_Crate);
    const Player& p = *rt::first<Player>();
    for (int k = 0; k < 20; ++k) {
        rt::field_set<BackCont>(&BackCont::crates, 0);
        Crate* first = rt::create<Crate>(0, 0);
        EXPECT_GT(first->y, p.y + 10);
        EXPECT_GT(first->distance_to_object(obj_Player), 50);
        EXPECT_TRUE(first->place_free(first->x, first->y));
        first->instance_destroy();
    }
    // The player below the high ledges.
    rt::first<Player>()->y = 142;
    for (int k = 0; k < 20; ++k) {
        rt::field_set<BackCont>(&BackCont::crates, 1);
        Crate* second = rt::create<Crate>(0, 0);
        EXPECT_GT(second->y, 50);
        EXPECT_LT(second->y, 80);
        EXPECT_TRUE(second->x < 50 || second->x > rt::room_width() - 50) << second->x;
        second->instance_destroy();
    }
    rt::field_set<BackCont>(&BackCont::crates, 2);
    const int smoke = count<Smoke>();
    Crate* third = rt::create<Crate>(0, 0);
    EXPECT_EQ(third->x, 0);
    EXPECT_EQ(third->y, 0);
    EXPECT_EQ(count<Smoke>(), smoke);
    const int id = third->id();
    step(10);
    ASSERT_EQ(count<Crate>(), 1);
    EXPECT_NE(rt::first<Crate>()->id(), id) << "replaced after 10 steps";
    EXPECT_EQ(rt::first<Crate>()->x, 0);
    tutor->angry = 2;
    step(10);
    ASSERT_EQ(count<Crate>(), 1);
    EXPECT_GT(rt::first<Crate>()->x, 0) << "placed once an enemy was angry twice";
}

// The goal crate ends the room: every enemy destroyed (and counted), every countdown gone, all
// players unarmed with a carrier of the won challenge each; no new crate, and the lifetime
// total stays.
TEST_F(LevelWorld, GoalCrateWinsTheRoom) {
    enter(rm_level0, [](UberCont& u) {
        u.challenge = 7;
        u.tutorial = 0;
    });
    rt::instance_destroy(obj_Crate);
    Player* second = rt::create<Player>(60, 142);
    second->wep = 6;
    rt::first<Player>()->wep = 3;
    rt::create<Zombie>(60, 60);
    rt::create<Flyer>(200, 60);
    rt::create<Fattie>(100, 40)->angry = 1;
    rt::create<Timer>(0, 0)->time = 20;
    const double kills = uc().kills, lifetime = uc().crates;
    const int before = newest_id();
    WinCrate* goal = rt::create<WinCrate>(130, 50);
    Player& picker = *rt::first<Player>();
    picker.can_shoot = 0;
    goal->collide_player(picker);

    EXPECT_EQ(count(obj_enemy), 0);
    EXPECT_EQ(uc().kills, kills + 3);
    EXPECT_EQ(uc().kill.get(1), 1);
    EXPECT_EQ(uc().kill.get(2), 1);
    EXPECT_EQ(uc().kill.get(6), 1);
    EXPECT_EQ(count<Timer>(), 0);
    std::vector<double> carriers;
    for (challengewin* c : all<challengewin>()) carriers.push_back(c->level);
    EXPECT_EQ(carriers, (std::vector<double>{7, 7}));
    for (Player* p : all<Player>()) {
        EXPECT_EQ(p->wep, 0);
        EXPECT_EQ(p->won, 1);
    }
    EXPECT_EQ(picker.mycrates, 1);
    EXPECT_EQ(picker.can_shoot, 1);
    EXPECT_EQ(uc().tutorial, 1);
    EXPECT_EQ(crates(), 1);
    EXPECT_EQ(uc().crates, lifetime);
    EXPECT_EQ(count<Crate>() + count<WinCrate>(), 0);
    EXPECT_EQ(texts_after(before), std::vector<std::string>{"success"});
}

// A crate locker holds the crate at its own place for the first 10 steps of the room.
TEST_F(LevelWorld, CrateLockerHoldsTheCrate) {
    enter(rm_level0);
    rt::create<CrateLocker>(60, 40);
    // Taken back every step; it only falls by the step's own motion.
    for (int k = 0; k < 9; ++k) {
        step();
        const Crate* c = rt::first<Crate>();
        EXPECT_EQ(c->x, 60);
        EXPECT_NEAR(c->y, 40 + c->vspeed, 1e-9);
    }
    step(2);
    EXPECT_EQ(count<CrateLocker>(), 0);
    step(20);
    EXPECT_GT(rt::first<Crate>()->y, 40) << "it falls once the locker is gone";
}

// Rooms played with blades only have no crates.
TEST_F(LevelWorld, KatanaRoomsHaveNoCrates) {
    enter(rm_level0);
    rt::create<KatanaMode>(0, 0);
    step();
    EXPECT_EQ(count<Crate>(), 0);
}

// A floating text sticking out of the view is pushed back by 2 pixels per frame while it rises
// ever faster.
TEST_F(LevelWorld, FloatingTextKeepsToTheView) {
    enter(rm_level0);
    WepText* t = weptext_at(12, 100, "machine gun");
    const int id = t->id();
    step();
    EXPECT_EQ(t->x, 14);
    EXPECT_NEAR(t->vspeed, -0.04, 1e-9);
    step();
    EXPECT_EQ(t->x, 16);
    EXPECT_LT(t->y, 100);
    // It stops once its half width (in the text state its drawing leaves) fits in the view.
    step(20);
    ASSERT_NE(rt::instance_get(id), nullptr);
    const double rest = t->x;
    EXPECT_GT(rest, 16);
    step(3);
    EXPECT_EQ(t->x, rest);
}

}  // namespace
}  // namespace levelstest
