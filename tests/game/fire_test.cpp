// Firing: each weapon's trigger and cadence, its projectiles and their random spreads in
// order, the knock-back and the view shake.
#include "game/fire.h"

#include <map>

#include "game/discs.h"
#include "game/explosives.h"
#include "game/laser.h"
#include "game/projectiles.h"
#include "players_fixture.h"

namespace playertest {
namespace {

// Checks what pulling the trigger does for weapons 1 to 15, in two ways. Some tests hold or press
// the Shoot button and step the world, which shows cadence and cooldowns; the others call scrFire
// directly and inspect the new projectiles before anything moves them. New projectiles are
// recognised by instance ids higher than the newest one noted before the shot. Direct calls run no
// steps, so tests that fire repeatedly set can_shoot back to 1 themselves.
constexpr int Shoot = dp_button_shoot;

// Unlike a fixture that enters its stage in SetUp, this one leaves enter() to the tests, because
// some loops rebuild the world for every case and one test needs a stage with a player placed in
// it.
class Firing : public PlayerWorld {
  protected:
    // The object each weapon fires.
    static int projectile_of(int wep) {
        // Several weapons share an object, such as obj_Bullet for 1, 2, 11 and 13, so a count
        // tells that something was fired but not by which weapon. An id outside 1 to 15 makes at()
        // throw.
        static const std::map<int, int> m = {
            {1, obj_Bullet},  {2, obj_Bullet}, {3, obj_ShotBullet}, {4, obj_BigBullet},
            {5, obj_Slash},   {6, obj_Rocket}, {7, obj_Mine},       {8, obj_Flame},
            {9, obj_Disc},    {10, obj_Nade},  {11, obj_Bullet},    {12, obj_Slash},
            {13, obj_Bullet}, {14, obj_Laser}, {15, obj_Nade},
        };
        return m.at(wep);
    }
    // Instances of obj made since the id `after`.
    static int made_since(int obj, int after) {
        // Relies on ids rising with creation. A projectile that is created and destroyed within
        // the same step is not counted.
        int n = 0;
        for (rt::Instance* i : rt::instances_of(obj)) n += i->id() > after ? 1 : 0;
        return n;
    }
    // Covers every living instance, not just projectiles, and gives 0 for an empty world. Take it
    // right before the shot, or other new instances of the same object would count as well.
    static int newest_id() {
        int n = 0;
        for (rt::Instance* i : rt::instances_of(rt::all)) n = std::max(n, i->id());
        return n;
    }
};

TEST_F(Firing, CadenceOfEveryWeaponWhileShootIsHeld) {
    struct Case {
        int wep;
        std::vector<int> fires;  // the steps (from 1) of 26 held steps in which it fires
        int per_shot;
    };
    const Case cases[] = {
        {1, {1}, 1},  {2, {1, 4, 7, 10, 13, 16, 19, 22, 25}, 1},
        {3, {1}, 6},  {4, {1}, 1},
        {5, {1}, 1},  {6, {1}, 1},
        {7, {1}, 1},  {8, {}, 1},  // every step: filled in below
        {9, {1}, 1},  {10, {1}, 1},
        {11, {1}, 2}, {12, {1, 6, 11, 16, 21, 26}, 1},
        {13, {}, 1},  {14, {1}, 1},
        {15, {1}, 1},
    };
    // Takes the case by copy so that an empty list can be filled with steps 1 to 26, meaning a
    // shot in every step.
    for (Case c : cases) {
        if (c.fires.empty()) {
            for (int t = 1; t <= 26; ++t) c.fires.push_back(t);
        }
        // Builds a fresh world per case, so cooldowns and stray projectiles of one weapon cannot
        // reach the next. This comes on top of the framework's own SetUp and TearDown, so the
        // fixture has to bear being set up and torn down repeatedly.
        SetUp();
        enter();
        // Up on a ledge-less, wide stage so nothing it fires meets a wall or itself too soon.
        Player* p = player(60, floor_y, 0, c.wep);
        const int obj = projectile_of(c.wep);
        hold({Shoot});
        std::vector<int> fired;
        for (int t = 1; t <= 26; ++t) {
            const int before = newest_id();
            step();
            p->shield = 0;
            const int n = made_since(obj, before);
            if (n > 0) {
                fired.push_back(t);
                EXPECT_EQ(n, c.per_shot) << "weapon " << c.wep << " step " << t;
            }
        }
        EXPECT_EQ(fired, c.fires) << "weapon " << c.wep;
        TearDown();
    }
}

TEST_F(Firing, PressWeaponsFireAgainOnTheNextPressUnlessCoolingDown) {
    struct Case {
        int wep;
        int second_press;  // step of the second press
        bool fires_again;
    };
    const Case cases[] = {
        {1, 3, true},   {4, 3, true},   {11, 3, true},  // no cooldown: every press shoots
        {5, 10, false}, {5, 22, true},                  // the katana's 20 steps
        {9, 15, false}, {3, 20, false}, {3, 27, true}, {14, 60, false},
    };
    for (const Case& c : cases) {
        SetUp();
        enter();
        Player* p = player(60, floor_y, 0, c.wep);
        hold({Shoot});
        step();
        release_all();
        // The first press took step 1, so second_press - 2 idle steps put the next press exactly
        // on its step: for 22, 20 steps pass with the button up. The release matters because a
        // button that stays down is not a new press.
        step(c.second_press - 2);
        const int before = newest_id();
        const double gun = p->gunimg;
        hold({Shoot});
        step();
        EXPECT_EQ(made_since(projectile_of(c.wep), before) > 0, c.fires_again)
            << "weapon " << c.wep << " pressed again at " << c.second_press;
        // Firing sets gunimg to a high value (9 for weapon 5) that then runs down. A refused press
        // must let it keep falling; a rise would mean the swing had restarted.
        if (!c.fires_again && (c.wep == 5 || c.wep == 9)) {
            EXPECT_LT(p->gunimg, gun) << "no swing without a shot";
        }
        TearDown();
    }
}

TEST_F(Firing, DrawsPerShotAndTheirOrder) {
    enter();
    struct Case {
        int wep;
        std::uint64_t draws;  // inside the firing call, Create events included
    };
    const Case cases[] = {{1, 0}, {2, 1},  {3, 12}, {4, 0},  {5, 0},  {6, 0},  {7, 0}, {8, 3},
                          {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 1}, {14, 0}, {15, 0}};
    Player* p = player(60, floor_y);
    for (const Case& c : cases) {
        p->wep = c.wep;
        // Clears the cooldown left by the previous weapon, as no steps run here to count it down.
        p->can_shoot = 1;
        const std::uint64_t before = rt::random_draw_count();
        // Some weapons answer to the argument 1 and others to 0, so making both calls covers the
        // whole table without sorting it. The draw count spans both calls, so a draw in the call
        // that does not fire would show up too.
        scrFire(*p, 1);
        scrFire(*p, 0);
        EXPECT_EQ(rt::random_draw_count() - before, c.draws) << "weapon " << c.wep;
    }
}

TEST_F(Firing, ShotgunDrawsSpeedThenSpreadForEachPellet) {
    enter();
    Player* p = player(100, floor_y, 0, 3);
    p->right = -1;
    // Draws the twelve expected numbers first, then reseeds so that the shot gets the same
    // sequence. Swapping speed and spread in the firing code would change the values even though
    // the number of draws stayed the same.
    rt::random_set_seed(31337);
    std::vector<double> draws;
    for (int i = 0; i < 6; ++i) {
        draws.push_back(rt::random_range(4, 9));
        draws.push_back(rt::random_range(-15, 15));
    }
    rt::random_set_seed(31337);
    scrFire(*p, 0);
    const std::vector<ShotBullet*> pellets = all<ShotBullet>();
    ASSERT_EQ(pellets.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(pellets[i]->speed, draws[2 * i], 1e-9) << i;
        // Facing left is 180 degrees, and adding 360 before the remainder keeps the result in 0 to
        // 360: a spread of -15 gives 525, which becomes 165.
        const double want = rt::fmod(180 + draws[2 * i + 1] + 360, 360);
        EXPECT_NEAR(pellets[i]->direction, want, 1e-9) << i;
        EXPECT_EQ(pellets[i]->x, 95);
        EXPECT_EQ(pellets[i]->y, floor_y + 1);
        EXPECT_EQ(pellets[i]->master, p->id());
    }
    EXPECT_EQ(p->x, 102);  // knocked back against its facing
}

// The two positions together pin the rounding rule: rounding halves up would give 106 and 101, and
// cutting off the fraction 105 and 100, while halves to even gives 106 and 100.
TEST_F(Firing, SpawnPointsRoundHalvesToEven) {
    enter();
    Player* p = player(100.5, floor_y, 0, 1);
    scrFire(*p, 0);
    ASSERT_EQ(count<Bullet>(), 1);
    EXPECT_EQ(rt::first<Bullet>()->x, 106);  // 105.5
    EXPECT_EQ(rt::first<Bullet>()->hspeed, 5);
    p->wep = 5;
    scrFire(*p, 0);
    EXPECT_EQ(rt::first<Slash>()->x, 100);  // 100.5
    EXPECT_EQ(rt::first<Slash>()->image_xscale, 1);
    EXPECT_EQ(p->gunimg, 9);
}

TEST_F(Firing, DualPistolsShootBothWays) {
    enter();
    Player* p = player(100, floor_y, 0, 11);
    p->right = -1;
    scrFire(*p, 0);
    const std::vector<Bullet*> b = all<Bullet>();
    ASSERT_EQ(b.size(), 2u);
    // The bullet in the facing direction is created first, so index 0 is the left one here.
    EXPECT_EQ(b[0]->x, 95);
    EXPECT_EQ(b[0]->hspeed, -5);
    EXPECT_EQ(b[1]->x, 105);
    EXPECT_EQ(b[1]->hspeed, 5);
}

TEST_F(Firing, KnockBackAndTheMinigunStopsAFall) {
    enter();
    struct Case {
        int wep;
        double x;
        double moved;
    };
    // Players face right by default, so a knock-back shows as a negative move: weapon 3 takes the
    // player from 100 to 98.
    const Case cases[] = {
        {2, 100, -1}, {3, 100, -2}, {13, 100, -2},
        {1, 100, 0},  {13, 19, 0},  // into the wall: it stays, the shot still happens
    };
    for (const Case& c : cases) {
        Player* p = player(c.x, floor_y, 0, c.wep);
        p->vspeed = 3;
        const int before = newest_id();
        scrFire(*p, 1);
        scrFire(*p, 0);
        EXPECT_EQ(p->x - c.x, c.moved) << c.wep << " at " << c.x;
        EXPECT_GT(made_since(projectile_of(c.wep), before), 0);
        EXPECT_EQ(p->vspeed, c.wep == 13 ? 0 : 3);
        // Removes the player so that the next case starts with one player again; bullets already
        // fired stay, and the id check ignores them.
        p->instance_destroy();
    }
}

TEST_F(Firing, ShakeOfEachWeapon) {
    enter(standard_grid(), {{"Player", 60, floor_y, ""}});  // a room-placed one makes a run record
    ASSERT_EQ(count<BackCont>(), 1);
    rt::create<BackCont>(0, 0);  // a second record gets the same writes
    // Indexed by weapon id, with index 0 for a player without a weapon. A zero entry means the
    // shot must leave the shake at the 0 written before it.
    const double shakes[16] = {0, 1.5, 1.2, 3, 4, 2, 2, 0, 0, 2, 0, 1.5, 0, 2, 1.5, 0};
    Player* p = player(100, floor_y);
    for (int w = 0; w <= 15; ++w) {
        // Resets both records, so a value left by the previous weapon cannot pass for this one's.
        rt::field_set<BackCont>(&BackCont::shake, 0.0);
        p->wep = w;
        p->can_shoot = 1;
        scrFire(*p, 1);
        scrFire(*p, 0);
        for (BackCont* b : all<BackCont>()) EXPECT_EQ(b->shake, shakes[w]) << "weapon " << w;
    }
    // Ids that name no weapon fire nothing.
    for (double w : {16.0, -1.0, 2.5}) {
        const int before = newest_id();
        p->wep = w;
        scrFire(*p, 1);
        scrFire(*p, 0);
        EXPECT_EQ(newest_id(), before);
    }
}

// The player is created directly instead of being placed by the room, so no BackCont exists.
// Weapon 4 would shake by 4, and its bullet must still appear.
TEST_F(Firing, WithoutARunRecordTheShakeIsLost) {
    enter();
    Player* p = player(100, floor_y, 0, 4);
    scrFire(*p, 0);
    EXPECT_EQ(count<BigBullet>(), 1);
    EXPECT_EQ(count<BackCont>(), 0);
}

TEST_F(Firing, DiscsFiredWhileSafeDiscsCountAreSafe) {
    enter();
    Player* p = player(100, floor_y, 0, 9);
    for (double safediscs : {50.0, 1.0, 0.0}) {
        p->safediscs = safediscs;
        p->can_shoot = 1;
        scrFire(*p, 0);
        // Earlier discs are still there, so the last in the list is the one just fired. Any
        // positive safediscs gives a safe value of exactly 1, not the count itself.
        Disc* d = all<Disc>().back();
        EXPECT_EQ(d->safe, safediscs > 0 ? 1 : 0) << safediscs;
        EXPECT_EQ(d->x, 110);
        EXPECT_EQ(d->hspeed, 4);
        EXPECT_EQ(d->image_xscale, 1);
    }
}

TEST_F(Firing, WhatIsSetOnTheProjectiles) {
    enter();
    Player* p = player(100, floor_y, 0, 12);
    // Facing left mirrors horizontal offsets and speeds: the slash starts at 100 - 4 and moves at
    // -4, while the grenade's upward speed of -2 does not depend on the facing.
    p->right = -1;
    scrFire(*p, 1);
    Slash* s = rt::first<Slash>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, 96);
    EXPECT_EQ(s->y, floor_y + 2);
    EXPECT_EQ(s->damage, 2);
    EXPECT_EQ(s->delay, 3);
    EXPECT_EQ(s->hspeed, -4);
    // Setting can_shoot by hand lets the next weapon fire without waiting. Each weapon in this
    // test makes a different object, so first() finds the right projectile although the earlier
    // ones remain.
    p->can_shoot = 1;
    p->wep = 10;
    scrFire(*p, 1);
    Nade* n = rt::first<Nade>();
    EXPECT_EQ(n->hspeed, -3);
    EXPECT_EQ(n->vspeed, -2);
    p->can_shoot = 1;
    p->wep = 6;
    scrFire(*p, 1);
    EXPECT_EQ(rt::first<Rocket>()->image_xscale, -1);
    EXPECT_EQ(rt::first<Rocket>()->hspeed, -1);
    p->can_shoot = 1;
    p->wep = 7;
    scrFire(*p, 1);
    EXPECT_EQ(rt::first<Mine>()->speed, 0);
    EXPECT_EQ(rt::first<Mine>()->master, p->id());
}

}  // namespace
}  // namespace playertest
