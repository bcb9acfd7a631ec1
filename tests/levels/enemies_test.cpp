// The enemies: the two Steps of dying, the fire pit's anger, the corpse thrown away from the
// first player, and the row spawner.
#include "levels/enemies.h"

#include "game/effects.h"
#include "game/sprite_ids.h"
#include "levels/tut_spawner.h"
#include "levels_fixture.h"

namespace levelstest {
namespace {

struct HealthCase {
    int kind;
    double health;
    double angry;
    bool dies;
    int kill;  // the entry of UberCont.kill it counts in
};

void PrintTo(const HealthCase& c, std::ostream* os) {
    *os << rt::object_get_name(c.kind) << " health " << c.health << " angry " << c.angry;
}

class HealthTest : public LevelWorld, public ::testing::WithParamInterface<HealthCase> {};

// Health of 0.5 or less flags the enemy in its next Step, and the Step after destroys it,
// leaving a corpse and a kill of its kind; meanwhile it harms nobody.
TEST_P(HealthTest, DiesTwoStepsLater) {
    const HealthCase& c = GetParam();
    enter(rm_level0);
    enemy* e = rt::instance_get_as<enemy>(rt::instance_create(60, 50, c.kind));
    ASSERT_NE(e, nullptr);
    e->my_health = c.health;
    e->angry = c.angry;
    const int id = e->id();
    const double kills = uc().kills;
    const int corpses = count(obj_ZCorpse);
    step();
    ASSERT_NE(rt::instance_get(id), nullptr);
    EXPECT_EQ(e->death, c.dies ? 1 : 0);
    step();
    EXPECT_EQ(rt::instance_get(id) == nullptr, c.dies);
    EXPECT_EQ(uc().kills, kills + (c.dies ? 1 : 0));
    EXPECT_EQ(uc().kill.get(c.kill), c.dies ? 1 : 0);
    EXPECT_EQ(count(obj_ZCorpse), corpses + (c.dies ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, HealthTest,
                         ::testing::Values(HealthCase{obj_Zombie, 0.5, 0, true, 1},
                                           HealthCase{obj_Zombie, 0.51, 0, false, 1},
                                           HealthCase{obj_Zombie, 0, 1, true, 4},
                                           HealthCase{obj_Flyer, 0.5, 0, true, 2},
                                           HealthCase{obj_Flyer, -3, 1, true, 5},
                                           HealthCase{obj_Fattie, 0.5, 0, true, 3},
                                           HealthCase{obj_Fattie, 0.4, 1, true, 6},
                                           HealthCase{obj_Fattie, 19.5, 0, false, 3}));

// With the first Player at exactly its x, the corpse flies to the left, up and off.
TEST_F(LevelWorld, CorpseFliesAwayFromTheFirstPlayer) {
    enter(rm_level0);
    Player* p = rt::first<Player>();
    for (double dx : {0.0, -20.0, 20.0}) {
        Zombie* z = rt::create<Zombie>(p->x + dx, 50);
        const int before = count(obj_ZCorpse);
        z->instance_destroy();
        ASSERT_EQ(count(obj_ZCorpse), before + 1);
        const ZCorpse* c = all<ZCorpse>().back();
        // The player to the left of the corpse throws it right; else left, also when level.
        if (dx > 0) {
            EXPECT_GE(c->hspeed, 1.8);
            EXPECT_LE(c->hspeed, 2.2);
        } else {
            EXPECT_LE(c->hspeed, -1.8);
            EXPECT_GE(c->hspeed, -2.2);
        }
        EXPECT_LE(c->vspeed, -2);
        EXPECT_GE(c->vspeed, -2.1);
    }
}

// A Zombie that falls through the pit comes back in at the top angry, walking two pixels a
// step; the tutorial hears of its first fall (1) and its second (2).
TEST_F(LevelWorld, PitMakesEnemiesAngry) {
    enter(rm_tutorial);
    TutSpawner* tutor = rt::create<TutSpawner>(0, 0);
    Zombie* z = rt::create<Zombie>(130, 150);  // over the pit, in its shaft
    const int id = z->id();
    int steps = 0;
    while (rt::eq(z->angry, 0) && steps < 200) {
        step();
        ++steps;
        ASSERT_NE(rt::instance_get(id), nullptr);
    }
    ASSERT_EQ(z->angry, 1);
    EXPECT_LT(z->y, 20) << "back in at the top";
    EXPECT_EQ(tutor->angry, 1);
    EXPECT_EQ(z->sprite_index, spr_zombie_angry);
    // Nothing spans the shaft in the tutorial: it falls straight through again.
    while (rt::lt(tutor->angry, 2) && steps < 600) {
        step();
        ++steps;
        ASSERT_NE(rt::instance_get(id), nullptr);
    }
    EXPECT_EQ(tutor->angry, 2);
    // On the floor it walks two pixels a step.
    z->x = 60;
    z->y = 142;
    z->vspeed = 0;
    step();
    const double from = z->x;
    step();
    EXPECT_EQ(rt::abs(z->x - from), 2);
}

// An angry Flyer flies at twice the speed.
TEST_F(LevelWorld, FlyerSpeed) {
    enter(rm_level0);
    Flyer* calm = rt::create<Flyer>(60, 60);
    Flyer* angry = rt::create<Flyer>(200, 60);
    angry->angry = 1;
    step();
    EXPECT_NEAR(calm->speed, 0.7, 1e-9);
    EXPECT_NEAR(angry->speed, 1.4, 1e-9);
}

// A heavy enemy's landing shakes the view by 3, once: standing, it adds nothing more.
TEST_F(LevelWorld, FattieLandingShakes) {
    enter(rm_level0);
    rt::create<Fattie>(60, 40);
    bool shook = false;
    for (int k = 0; k < 60 && !shook; ++k) {
        step();
        shook = rt::gt(rt::field<BackCont>(&BackCont::shake), 0);
    }
    ASSERT_TRUE(shook);
    // This frame's Draw has already taken 0.5 off.
    EXPECT_EQ(rt::field<BackCont>(&BackCont::shake), 2.5);
    step();
    EXPECT_EQ(rt::field<BackCont>(&BackCont::shake), 2);
}

struct RowCase {
    double mode;
    int released;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

class RowTest : public LevelWorld, public ::testing::WithParamInterface<RowCase> {};

// A row releases its Zombies 1, 16 and 31 steps after it is made (and 46 for a fourth in
// SFMT), all facing its way, and ends with the last.
TEST_P(RowTest, ReleasesItsZombies) {
    enter(rm_level0, [](UberCont& u) { u.difficulty = GetParam().mode; });
    rt::instance_destroy(obj_Spawner);  // no waves besides
    ZombieRow* row = rt::create<ZombieRow>(130, 20);
    const double facing = row->right;
    std::vector<int> at;
    int seen = 0;
    for (int s = 1; s <= 60; ++s) {
        step();
        const int n = count<Zombie>();
        if (n > seen) {
            at.push_back(s);
            // Facing the row's way (an ambusher is moved first and may have turned since).
            if (GetParam().mode != 4) {
                EXPECT_EQ(all<Zombie>().back()->right, facing);
            }
        }
        seen = n;
    }
    std::vector<int> expected = {1, 16, 31, 46};
    expected.resize(static_cast<size_t>(GetParam().released));
    EXPECT_EQ(at, expected);
    EXPECT_EQ(count<ZombieRow>(), 0);
    EXPECT_EQ(count<Zombie>(), GetParam().released);
}

INSTANTIATE_TEST_SUITE_P(Modes, RowTest,
                         ::testing::Values(RowCase{2, 3}, RowCase{3, 4}, RowCase{4, 3}));

}  // namespace
}  // namespace levelstest
