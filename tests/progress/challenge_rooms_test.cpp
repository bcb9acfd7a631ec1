// The eleven challenge rooms: each is lost by the test bot under its rules, and the
// controllers' own rules (enemy timers, the win check, the best of a loss).
#include "progress/challenge_rooms.h"

#include "challenges_fixture.h"
#include "game/player.h"
#include "levels/crates.h"
#include "levels/director.h"
#include "runtime/strings.h"

namespace progresstest {
namespace {

class ChallengeRoom : public ChallengeWorld, public ::testing::WithParamInterface<int> {};

// The bot picks up what it can, then walks into the fire pit: the run is over, the best is
// the run's crates, recorded once; the lifetime total counts each crate once; the game-over
// text types itself one letter per frame; the room stays.
TEST_P(ChallengeRoom, TheBotCanLoseIt) {
    const int n = GetParam();
    enter_challenge(n);
    const double lifetime = uc().crates;
    long long steps = 0;
    while (crates() < 1 && steps++ < 3000 && rt::instance_exists(obj_Player)) bot_step();
    bot.aim_at(125, 160);
    while (rt::instance_exists(obj_Player) && steps++ < 6000) bot_step();
    ASSERT_FALSE(rt::instance_exists(obj_Player)) << "the bot did not get into the pit";
    const double run = crates();
    step();
    ChallengeController* c = controller();
    EXPECT_EQ(c->submit, 1);
    EXPECT_EQ(uc().best.get(3 + n), run);
    EXPECT_EQ(uc().crates, lifetime + run) << "a lost challenge's crates count once";
    const double typed = c->gameover;
    step(5);
    EXPECT_EQ(c->gameover, typed + 5);
    uc().best.set(3 + n, run + 3);
    step();
    EXPECT_EQ(uc().best.get(3 + n), run + 3) << "recorded once per visit";
    EXPECT_EQ(rt::room(), rt::room_find(challenge_room_name(n)));
}

INSTANTIATE_TEST_SUITE_P(Challenges, ChallengeRoom, ::testing::Range(1, 12),
                         [](const auto& info) { return challenge_room_name(info.param); });

// The first enemy comes 30 steps after the room starts, except in challenges 1 and 4, which
// have none; the next one an interval later (60 to 90 steps in challenges 9 and 11).
TEST_F(ChallengeWorld, EnemiesComeOnTheControllersTimer) {
    for (int n = 1; n <= 11; ++n) {
        SCOPED_TRACE(challenge_room_name(n));
        if (n > 1) {
            TearDown();
            SetUp();
        }
        enter_challenge(n);
        const auto arrivals = [] {
            return count(obj_enemy) + count(obj_ZombieRow);
        };
        rt::instance_destroy(obj_Player);  // nothing in the way of counting
        step(29);
        EXPECT_EQ(arrivals(), 0);
        step(1);
        const bool sends = n != 1 && n != 4;
        EXPECT_EQ(arrivals() > 0, sends);
        if (n == 9 || n == 11) {
            for (int k = 0; k < 20; ++k) {
                const double wait = controller()->alarm[0];
                EXPECT_GE(wait, 59);
                EXPECT_LE(wait, 90);
                step(static_cast<int>(wait));
            }
        }
    }
}

// The weapon rules hold after every Step, whatever a pick-up or anything else gave: none in
// challenge 7 (and no weapon texts), the katana in 9, the revolver in 11; the others leave it.
TEST_F(ChallengeWorld, WeaponRulesHoldEveryStep) {
    for (const auto& [n, forced] : {std::pair{7, 0.0}, {9, 5.0}, {11, 4.0}, {8, -1.0}}) {
        SCOPED_TRACE(challenge_room_name(n));
        TearDown();
        SetUp();
        enter_challenge(n);
        Player& p = *rt::first<Player>();
        WepText* text = weptext_at(p.x, p.y - 10, "shotgun");
        for (int k = 0; k < 5; ++k) {
            p.wep = 3;
            step();
            EXPECT_EQ(p.wep, forced < 0 ? 3 : forced);
        }
        EXPECT_EQ(text->mytext, n == 7 ? "" : "shotgun");
    }
}

// Wherever a crate places itself it comes to rest inside the room: no open column over the
// pit is left without crate blockers, where a crate would fall for ever out of reach.
TEST_F(ChallengeWorld, EveryCrateComesToRestInTheRoom) {
    for (int n = 1; n <= challenge_count; ++n) {
        SCOPED_TRACE(challenge_room_name(n));
        TearDown();
        SetUp();
        rt::random_set_seed(n);
        enter_challenge(n);
        for (int k = 0; k < 150; ++k) rt::instance_create(0, 0, obj_Crate);
        rt::instance_destroy(obj_Player);  // takes none of them
        step(150);
        for (Crate* c : all<Crate>()) {
            EXPECT_LT(c->y, rt::room_height()) << "fell at x " << c->x;
        }
    }
}

// The win check: the crates turn into the goal crate once the first player is one short.
TEST_F(ChallengeWorld, CratesTurnIntoTheGoalOneShortOfIt) {
    enter_challenge(2);
    Player& p = *rt::first<Player>();
    p.mycrates = 3;
    step();
    EXPECT_EQ(count<WinCrate>(), 0);
    EXPECT_EQ(count<Crate>(), 1);
    p.mycrates = 4;
    step();
    EXPECT_EQ(count<WinCrate>(), 1);
    EXPECT_EQ(count<Crate>(), 0);
    // A second player's count does not matter.
    TearDown();
    SetUp();
    enter_challenge(2);
    Player* second = rt::create<Player>(60, 142);
    second->mycrates = 9;
    step();
    EXPECT_EQ(count<WinCrate>(), 0);
}

// A loss with fewer or as many crates as the best leaves it; the game-over text is never shown
// while a versus marker stands.
TEST_F(ChallengeWorld, OnlyAHigherLossIsABest) {
    enter_challenge(3);
    uc().best.set(6, 4);
    rt::field_set<BackCont>(&BackCont::crates, 4);
    rt::instance_destroy(obj_Player);
    step();
    EXPECT_EQ(uc().best.get(6), 4);
    EXPECT_EQ(controller()->submit, 1);
    TearDown();
    SetUp();
    enter_challenge(3);
    rt::instance_create(0, 0, obj_VersusMode);
    rt::instance_destroy(obj_Player);
    step(30);
    EXPECT_EQ(controller()->submit, 0);
    EXPECT_EQ(controller()->gameover, 0);
}

}  // namespace
}  // namespace progresstest
