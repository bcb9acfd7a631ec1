// How a Player dies, what it leaves behind, and how it comes back.
#include "game/discs.h"
#include "game/effects.h"
#include "game/explosives.h"
#include "game/player_respawn.h"
#include "game/projectiles.h"
#include "players_fixture.h"

namespace playertest {
namespace {

// Kills players in each way the game knows and checks the counters, debris, credits and respawn
// that follow. Each test builds a world with enter(), places players and whatever will harm them,
// then either runs step() so the game finds the contact itself, or calls instance_destroy() to
// look at the destroy code alone. Results are read from the UberCont counters, from instance
// counts and from surviving players. Tests that walk a table of cases rebuild the world for each
// row, so no count carries over.
class TutWinStandIn : public rt::Instance {};
class OtherEnemy : public enemy {};
constexpr int obj_test_tutwin = 590;
constexpr int obj_test_other_enemy = 591;

class PlayerDeath : public PlayerWorld {
  protected:
    // The base set-up goes first, as the two extra kinds are added to the world it prepares.
    // OtherEnemy gets obj_enemy as its parent, so contact code written for enemies also meets a
    // kind that has no death cause of its own.
    void SetUp() override {
        PlayerWorld::SetUp();
        rt::object_register<TutWinStandIn>({.index = obj_test_tutwin, .name = "TutWin"});
        rt::object_register<OtherEnemy>({.index = obj_test_other_enemy,
                                         .name = "OtherEnemy",
                                         .parent = obj_enemy,
                                         .sprite = 1});
    }
};

TEST_F(PlayerDeath, EnemyContactByKind) {
    struct Case {
        int kind;
        double angry, death, shield;
        bool dies;
        double cause;  // 0: none counted
    };
    // Being angry adds 3 to the cause of a kind: Zombie goes from 1 to 4, Flyer from 2 to 5,
    // Fattie from 3 to 6. The last row still dies and raises deaths, but must leave every cause
    // counter at 0.
    const Case cases[] = {
        {obj_Zombie, 0, 0, 0, true, 1},
        {obj_Flyer, 0, 0, 0, true, 2},
        {obj_Fattie, 0, 0, 0, true, 3},
        {obj_Zombie, 1, 0, 0, true, 4},
        {obj_Flyer, 1, 0, 0, true, 5},
        {obj_Fattie, 1, 0, 0, true, 6},
        {obj_Flyer, 1, 0, 3, false, 0},            // shielded
        {obj_Zombie, 0, 1, 0, false, 0},           // the enemy is dying
        {obj_test_other_enemy, 0, 0, 0, true, 0},  // another kind: no cause
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once before the body; running it again here, with
        // TearDown at the end of the pass, gives each row fresh counters.
        SetUp();
        enter();
        Player* p = player(100, floor_y);
        p->shield = c.shield;
        auto* e = static_cast<enemy*>(rt::instance_get(rt::instance_create(100, floor_y, c.kind)));
        e->angry = c.angry;
        e->death = c.death;
        // The id is kept because the step may destroy the player, and existence is then asked by
        // id, not through the pointer.
        const int id = p->id();
        step();
        EXPECT_EQ(!rt::instance_exists(id), c.dies) << c.kind << " " << c.angry;
        EXPECT_EQ(uc().deaths, c.dies ? 1 : 0);
        // All eight counters are checked, so a death booked under a wrong cause fails too. With
        // cause 0 no k matches and all must be 0.
        for (int k = 1; k <= 8; ++k) EXPECT_EQ(uc().death.get(k), k == c.cause ? 1 : 0) << k;
        EXPECT_EQ(uc().lastdeath, c.cause);
        TearDown();
    }
}

TEST_F(PlayerDeath, TwoEnemiesInOneStepKillOnce) {
    enter();
    player(100, floor_y);
    rt::instance_create(100, floor_y, obj_Zombie);
    rt::instance_create(101, floor_y, obj_Flyer);
    step();
    EXPECT_EQ(uc().deaths, 1);
    // Which of the two enemies is handled first is left open; the sum only demands that one cause
    // was counted, once.
    EXPECT_EQ(uc().death.get(1) + uc().death.get(2), 1);
    EXPECT_EQ(count<Player>(), 0);
}

TEST_F(PlayerDeath, FallingOutOfTheRoom) {
    std::vector<std::string> grid = standard_grid();
    // The gap is columns 9 and 10, which at 16 pixels a cell is x 144 to 175, so a player at 152
    // has no floor under it.
    grid[10] = "#########..#########";
    enter(grid);
    Player* p = player(152, floor_y);
    const int id = p->id();
    step(60);
    EXPECT_FALSE(rt::instance_exists(id));
    EXPECT_EQ(uc().deaths, 1);
    EXPECT_EQ(uc().death.get(8), 1);
    EXPECT_EQ(uc().lastdeath, 8);
}

TEST_F(PlayerDeath, WhatADeathLeavesBehind) {
    struct Case {
        double wep;
        int corpses, rifles;  // the body is one of the corpses
        std::uint64_t draws;
    };
    // The draws fit one for the death plus three for each thrown piece: weapon 0 throws one (1 + 3
    // = 4), weapon 11 throws two (1 + 6 = 7). Weapon 14 also throws one, but as a ZCorpseLaser,
    // which leaves the body as the only ZCorpse.
    const Case cases[] = {{0, 2, 0, 4}, {3, 2, 0, 4}, {11, 3, 0, 7}, {14, 1, 1, 4}};
    for (const Case& c : cases) {
        SetUp();
        enter();
        Player* p = player(100, floor_y, 0, c.wep);
        // Facing left makes the image_xscale check below meaningful, since an unset scale would be
        // 1.
        p->right = -1;
        const std::uint64_t before = rt::random_draw_count();
        // Destroyed directly, with no step run afterwards, so the draws counted are those of the
        // death alone and the pieces still have their launch speeds.
        p->instance_destroy();
        EXPECT_EQ(rt::random_draw_count() - before, c.draws) << c.wep;
        EXPECT_EQ(count<ZCorpse>(), c.corpses) << c.wep;
        EXPECT_EQ(count<ZCorpseLaser>(), c.rifles) << c.wep;
        EXPECT_EQ(uc().deaths, 1);
        std::vector<rt::Instance*> thrown;
        // The order matters: the body is expected at index 0, so the ZCorpse list has to come
        // before the rifles.
        for (rt::Instance* i : rt::instances_of(obj_ZCorpse)) thrown.push_back(i);
        for (rt::Instance* i : rt::instances_of(obj_ZCorpseLaser)) thrown.push_back(i);
        ASSERT_FALSE(thrown.empty());
        EXPECT_EQ(thrown[0]->sprite_index, static_cast<int>(p->myidle));  // the body first
        for (std::size_t i = 1; i < thrown.size(); ++i) {
            EXPECT_EQ(thrown[i]->sprite_index,
                      static_cast<int>(p->wepspr[static_cast<int>(c.wep)]));
            EXPECT_EQ(thrown[i]->image_xscale, -1);
            // The weakest throw is -2 + 1.5 = -0.5, which still passes the -0.4 limit.
            EXPECT_LT(thrown[i]->vspeed, -0.4);  // thrown up by 2 beside a push of up to 1.5
        }
        TearDown();
    }
}

TEST_F(PlayerDeath, HealthDeathCreditsEveryOtherPlayerAndRespawnCarriesCounters) {
    g_conf_respawn = 1;
    enter();
    make_marker(obj_VersusMode);
    std::vector<Player*> ps;
    for (int slot = 0; slot < 4; ++slot) ps.push_back(player(40 + 60 * slot, floor_y, slot));
    // The values differ from one another, so a counter copied into the wrong field shows up.
    ps[1]->mycrates = 3;
    ps[1]->mykills = 2;
    ps[1]->mydeaths = 1;
    ps[1]->skin = 7;
    ps[1]->my_health = 0;
    step();
    EXPECT_EQ(count<Player>(), 3);
    EXPECT_EQ(ps[0]->mykills, 1);
    EXPECT_EQ(ps[2]->mykills, 1);
    EXPECT_EQ(ps[3]->mykills, 1);
    ASSERT_EQ(count<respawn>(), 1);
    const respawn* r = rt::first<respawn>();
    EXPECT_EQ(r->mykills, 2);  // handed over before the others were credited
    EXPECT_EQ(r->mycrates, 3);
    // The death itself is already included: 1 before it, plus 1.
    EXPECT_EQ(r->mydeaths, 2);
    EXPECT_EQ(r->skin, 7);
    EXPECT_EQ(r->dp_index, 1);
    EXPECT_EQ(r->x, 100);
    EXPECT_EQ(r->y, floor_y);
}

TEST_F(PlayerDeath, RespawnTimeline) {
    g_conf_respawn = 2;
    enter();
    Player* p = player(100, floor_y, 3);
    // The start differs from the place of death at x 100, so finding the new player at 60 shows
    // that it returns to its start.
    p->xstart = 60;
    p->ystart = floor_y;
    p->mycrates = 5;
    p->scrPlayerSetSkin(9);
    p->my_health = 0;
    step();  // the death, in step t
    ASSERT_EQ(count<Player>(), 0);
    int explo_at = 0, player_at = 0;
    // Here t counts steps after the death. The first sighting of each is kept, and if no player
    // appears within 120 steps player_at stays 0 and the check below fails.
    for (int t = 1; t <= 120 && !player_at; ++t) {
        step();
        if (!explo_at && count<Explo>() > 0) explo_at = t;
        if (count<Player>() > 0) player_at = t;
    }
    // The explosion 2 seconds (100 steps) after the death; the Player 4 alarm counts later,
    // which the alarm stage makes 3 steps (an alarm set by a lower alarm of the same step).
    EXPECT_EQ(explo_at, 100);
    EXPECT_EQ(player_at, 103);
    Player* q = rt::first<Player>();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->x, 60);
    EXPECT_EQ(q->dp_index, 3);
    EXPECT_EQ(q->mycrates, 5);
    EXPECT_EQ(q->mydeaths, 1);
    EXPECT_EQ(q->skin, 9);
    EXPECT_EQ(q->sprite_index, 49);
    EXPECT_EQ(q->alarm[7], -1);  // no character set-up
    // A new Player starts with a shield of 25, and one Step has taken 1 off.
    EXPECT_EQ(q->shield, 24);    // fresh, and its first Step ran in the step that made it
    // The respawn's explosion never hurts a player.
    const rt::Instance* e = rt::first<Explo>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<const Explo*>(e)->fromrocket, 0);
}

TEST_F(PlayerDeath, VersusSlash) {
    struct Case {
        bool versus;
        bool by_self;
        double shield;
        bool dies;
    };
    // Only a slash by somebody else in versus mode kills. The last row has the victim as its own
    // master, and it survives.
    const Case cases[] = {
        {true, false, 0, true},
        {true, false, 20, true},  // the shield does not help
        {false, false, 0, false},
        {true, true, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        enter();
        if (c.versus) make_marker(obj_VersusMode);
        Player* a = player(60, floor_y, 0);
        Player* b = player(160, floor_y, 2);
        Player* other = player(260, floor_y, 3);
        b->shield = c.shield;
        Slash* s = rt::create<Slash>(b->x, b->y);
        s->master = c.by_self ? b->id() : a->id();
        const int bid = b->id();
        step();
        EXPECT_EQ(!rt::instance_exists(bid), c.dies);
        EXPECT_EQ(a->mykills, c.dies ? 1 : 0);
        // Unlike a death by health, which credits every other player, a slash credits its master
        // alone.
        EXPECT_EQ(other->mykills, 0);
        TearDown();
    }
}

TEST_F(PlayerDeath, SlashOfAGoneMasterStillKills) {
    enter();
    make_marker(obj_VersusMode);
    Player* b = player(160, floor_y, 1);
    Slash* s = rt::create<Slash>(b->x, b->y);
    // No instance has this id, so there is nobody to credit; the kill must not depend on finding
    // the master.
    s->master = 123456789;
    step();
    EXPECT_EQ(count<Player>(), 0);
}

TEST_F(PlayerDeath, BossShotKillsThroughTheShield) {
    enter();
    Player* p = player(100, floor_y);
    // A shield stops an enemy's touch, as the shielded Flyer row above shows, but not this shot.
    p->shield = 20;
    rt::instance_create(100, floor_y, obj_Boss1Attack);
    step();
    EXPECT_EQ(count<Player>(), 0);
}

TEST_F(PlayerDeath, AFlameMakesAStandingPlayerHop) {
    enter();
    Player* p = player(100, floor_y);
    rt::create<Flame>(100, floor_y);
    step();
    EXPECT_EQ(p->vspeed, -2);
}

TEST_F(PlayerDeath, ADyingPlayerSetsOffAllItsMines) {
    enter();
    Player* a = player(60, floor_y, 0);
    Player* b = player(200, floor_y, 1);
    Mine* armed = rt::create<Mine>(80, floor_y);
    armed->master = a->id();
    // The running image sets this mine apart from the next one, which stays as created; both must
    // explode when their master dies.
    armed->image_speed = 0.2;
    Mine* unarmed = rt::create<Mine>(100, floor_y);
    unarmed->master = a->id();
    Mine* others = rt::create<Mine>(120, floor_y);
    others->master = b->id();
    a->instance_destroy();
    EXPECT_EQ(count<Mine>(), 1);
    EXPECT_EQ(rt::first<Mine>(), others);
    ASSERT_EQ(count<Explo>(), 2);
    for (Explo* e : all<Explo>()) {
        // The mines' explosions carry fromrocket 1 and the dead player's id, whereas the one made
        // by a respawn has fromrocket 0.
        EXPECT_EQ(e->fromrocket, 1);
        EXPECT_EQ(e->master, a->id());
    }
}

TEST_F(PlayerDeath, AfterTheTutorialIsWonAFallLeavesNothing) {
    std::vector<std::string> grid = standard_grid();
    grid[10] = "#########..#########";
    // Respawning is switched on, so the absence of a respawn below comes from the TutWin instance
    // and not from the setting.
    g_conf_respawn = 1;
    enter(grid);
    rt::instance_create(0, 0, obj_test_tutwin);
    player(152, floor_y);
    step(60);
    EXPECT_EQ(count<Player>(), 0);
    EXPECT_EQ(count<ZCorpse>(), 0);
    EXPECT_EQ(count<respawn>(), 0);
    // The fall is still booked under cause 8, but the total stays at 0, while the same fall
    // without TutWin raises both.
    EXPECT_EQ(uc().deaths, 0);
    EXPECT_EQ(uc().death.get(8), 1);
    EXPECT_EQ(uc().lastdeath, 8);
}

}  // namespace
}  // namespace playertest
