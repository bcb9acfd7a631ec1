// Rockets, grenades, mines, explosions and breakable walls over their lifetimes.
#include "game/explosives.h"

#include "game/effects.h"
#include "game/projectiles.h"
#include "game/sound_ids.h"
#include "players_fixture.h"

namespace playertest {
namespace {

// Runs blast-related objects through real world steps and checks when they hurt, burst or set one
// another off. The fixture enters its stage in SetUp, so tests can create objects at once and let
// step() run movement, alarms and collisions. Explosions tie the tests together: rockets,
// grenades, mines and breakable walls end in one, and its damage starts in the step after it
// appears. Objects delete themselves along the way, so tests save an id first and ask whether that
// id still exists.
class Explosives : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        enter();
    }
};

TEST_F(Explosives, AnExplosionGrowsHurtsEveryStepAndEndsInSmoke) {
    rt::create<BackCont>(0, 0);
    TestZombie* z = zombie(100, 100);
    bulhit = 0;
    Explo* e = rt::create<Explo>(100, 100);
    EXPECT_EQ(bulhit, 10);
    EXPECT_EQ(rt::first<BackCont>()->shake, 5);
    EXPECT_EQ(e->image_xscale, 0.5);
    const int frames = rt::sprite_get_number(e->sprite_index);
    const int id = e->id();
    int lived = 0;
    // Looks up the saved id because e must not be read once the explosion has ended. The cap of
    // 200 steps turns an explosion that never ends into a failed count instead of a hang.
    while (rt::instance_exists(id) && lived < 200) {
        step();
        ++lived;
    }
    EXPECT_EQ(lived, frames * 10);  // animated at 0.1
    EXPECT_EQ(z->my_health, 100 - 8 * lived);
    EXPECT_EQ(count<Smoke>(), 5);
}

TEST_F(Explosives, ExplosionSoundsAreRateLimited) {
    rt::audio_load_assets();
    // Zero opens the sound limit. The first explosion sets it to 10, so the second, made before a
    // step has passed, finds it closed and stays silent.
    bulhit = 0;
    rt::create<Explo>(60, 60);
    rt::create<Explo>(200, 60);
    EXPECT_EQ(bulhit, 10);
    int voices = 0;
    for (int v = rt::audio_first_voice; v < rt::audio_first_voice + 50; ++v)
        voices += rt::audio_is_playing(v);
    EXPECT_TRUE(rt::audio_is_playing(snd_explosion));
    // A pellet and an explosion in the same step: only the first to test the limit sounds.
    EXPECT_EQ(voices, 1);
}

// Past the count the test has no check of its own: it passes if creating an explosion and stepping
// a rocket beside its master get by without a BackCont to write to.
TEST_F(Explosives, WithoutARunRecordTheShakeGoesNowhere) {
    rt::create<Explo>(60, 60);
    EXPECT_EQ(count<BackCont>(), 0);
    Player* p = player(100, floor_y);
    Rocket* r = rt::create<Rocket>(100, floor_y);
    r->master = p->id();
    step(3);
}

TEST_F(Explosives, ARocketSpeedsUpTrailsSmokeAndExplodesOnAWall) {
    Player* p = player(60, floor_y);
    Rocket* r = rt::create<Rocket>(100, 100);
    r->hspeed = 1;
    r->master = p->id();
    const int smoke = count<Smoke>();
    const std::uint64_t before = rt::random_draw_count();
    step();
    EXPECT_NEAR(r->speed, 1.2, 1e-9);
    EXPECT_EQ(count<Smoke>(), smoke + 1);
    EXPECT_EQ(rt::random_draw_count() - before, 3u);  // the puff's own draw and two for its motion
    const int id = r->id();
    // The starting x of 100 and the bound of x > 280 below show that the rocket crossed the stage
    // before it burst.
    for (int i = 0; i < 100 && rt::instance_exists(id); ++i) step();
    EXPECT_FALSE(rt::instance_exists(id));
    ASSERT_EQ(count<Explo>(), 1);
    EXPECT_EQ(rt::first<Explo>()->fromrocket, 1);
    EXPECT_EQ(rt::first<Explo>()->master, p->id());
    EXPECT_GT(rt::first<Explo>()->x, 280);
}

TEST_F(Explosives, AVersusRocketTakesTwoThenItsExplosionEightAStep) {
    make_marker(obj_VersusMode);
    Player* a = player(60, floor_y, 0);
    Player* b = player(100, floor_y, 1);
    b->my_health = 100;
    a->my_health = 100;
    Rocket* r = rt::create<Rocket>(96, floor_y);
    r->hspeed = 1;
    r->master = a->id();
    // The hit itself costs 2 (100 to 98) and creates the explosion, which adds nothing until the
    // following steps take 8 apiece: 90, then 82.
    step();
    EXPECT_EQ(b->my_health, 98);
    step();
    EXPECT_EQ(b->my_health, 90);
    step();
    EXPECT_EQ(b->my_health, 82);
    EXPECT_EQ(a->my_health, 100);
}

TEST_F(Explosives, AGrenadeThatStopsDeadExplodesInItsNextStep) {
    Nade* n = rt::create<Nade>(100, floor_y);
    n->speed = 0.12;
    SolidWall* floor = rt::first<SolidWall>();
    // Calls the collision handler directly, which shows that the bounce itself just stops the
    // grenade; the explosion has to wait for the step below.
    n->collide_wall(*floor);
    EXPECT_EQ(n->speed, 0);  // 0.084 after the bounce is below 0.1
    const int id = n->id();
    step();
    EXPECT_FALSE(rt::instance_exists(id));
    EXPECT_EQ(count<Explo>(), 1);
}

TEST_F(Explosives, AGrenadeFuseIs300Steps) {
    Nade* n = rt::create<Nade>(100, 50);
    // With gravity and friction off the grenade does not come to rest, which would set it off
    // before the fuse runs out.
    n->gravity = 0;
    n->friction = 0;
    n->speed = 0.3;
    n->direction = 90;
    n->alarm[0] = 300;  // as its Create left it
    const int id = n->id();
    step(299);
    EXPECT_TRUE(rt::instance_exists(id));
    step();
    EXPECT_FALSE(rt::instance_exists(id));
}

TEST_F(Explosives, AMineArmsAfter40StepsAndEnemiesSetItOff) {
    Mine* m = rt::create<Mine>(100, 100);
    m->master = 12345;
    const int id = m->id();
    step(30);
    EXPECT_EQ(m->bbox_bottom(), 159);  // fell and rests on the floor
    EXPECT_EQ(m->vspeed, 0);
    // The zombie arrives after 30 steps, so steps 31 to 39 touch an unarmed mine and the single
    // step after them is the 40th.
    TestZombie* z = zombie(100, floor_y);
    step(9);  // touched all along, unarmed
    EXPECT_TRUE(rt::instance_exists(id));
    EXPECT_EQ(m->image_speed, 0);
    step();  // the 40th step arms it before the collisions
    EXPECT_FALSE(rt::instance_exists(id));
    EXPECT_EQ(count<Explo>(), 1);
    EXPECT_EQ(z->my_health, 100);  // the explosion hurts from the next step
}

TEST_F(Explosives, BreakableWallsSurviveOneStepAndGoOffInARow) {
    std::vector<ExploWall*> walls;
    for (int i = 0; i < 3; ++i) walls.push_back(rt::create<ExploWall>(100 + 10 * i, 100));
    // Ids are taken while the walls still exist; the pointers in the vector go stale as the walls
    // break.
    const int first = walls[0]->id(), second = walls[1]->id();
    rt::create<Explo>(102, 104);
    step();
    EXPECT_TRUE(rt::instance_exists(first));
    EXPECT_EQ(walls[0]->death, 1);
    step();
    EXPECT_FALSE(rt::instance_exists(first));
    // Its own explosion at (x + 5, y + 5) reaches the next wall, and so on down the row.
    bool chain = false;
    // Waits for the second wall without fixing the exact step, since the new explosion needs time
    // to reach it; 20 steps is the limit.
    for (int i = 0; i < 20 && !chain; ++i) {
        step();
        chain = !rt::instance_exists(second);
    }
    EXPECT_TRUE(chain);
    for (Explo* e : all<Explo>()) EXPECT_EQ(e->fromrocket, 0);
}

TEST_F(Explosives, ABigBulletBreaksAWallAndPlayersStandOnOne) {
    ExploWall* w = rt::create<ExploWall>(100, 100);
    const int id = w->id();
    BigBullet* b = rt::create<BigBullet>(90, 104);
    // A speed of 10 carries the bullet from x 90 to the wall's x of 100 within the one step.
    b->hspeed = 10;
    step();
    EXPECT_FALSE(rt::instance_exists(id));
    // A wall block like any other for walking and landing.
    rt::create<ExploWall>(200, 100);
    Player* p = player(205, 80);
    step(20);
    EXPECT_EQ(p->y, 92);
    EXPECT_EQ(p->vspeed, 0);
}

TEST_F(Explosives, ANapalmGrenadeBurstsIntoThirtyFlamesOfNoOne) {
    NapNade* n = rt::create<NapNade>(100, 100);
    // Destroying the grenade directly shows that the flames come from its destruction, not from
    // its fuse, and counts them before a step can move or remove them.
    n->instance_destroy();
    ASSERT_EQ(count<Flame>(), 30);
    for (Flame* f : all<Flame>()) EXPECT_EQ(f->master, rt::noone);
}

}  // namespace
}  // namespace playertest
