// The tutorial room: hints by the crate count, the director's enemies, the checkpoint across a
// death, the door, the completion box and the way back to the main menu.
#include "progress/tutorial.h"

#include "challenges_fixture.h"
#include "game/player.h"
#include "levels/crates.h"
#include "levels/enemies.h"
#include "runtime/draw.h"

namespace progresstest {
namespace {

class Tutorial : public ChallengeWorld {
  protected:
    void enter_tutorial() {
        enter(rm_tutorial, [](UberCont& u) { u.tutorial = 0; });
    }
    static TutorialDirector* director() { return rt::first<TutorialDirector>(); }
    static std::string hint() {
        const TutorialDirector* d = director();
        return tutorial_hint(uc().tutorial, crates(), d->angry, d->enemymax,
                             rt::instance_number(obj_enemy));
    }
    void set_crates(double c) { rt::field_set<BackCont>(&BackCont::crates, c); }
    // Kills the player and waits for the room to start again (bounded).
    void die_and_restart() {
        rt::instance_destroy(obj_Player);
        for (int i = 0; i < 600 && !rt::instance_exists(obj_Player); ++i) step();
        step(2);  // the checkpoint is read one step after the start
    }
};

struct HintCase {
    double reached, crates, angry, enemymax;
    int enemies;
    const char* hint;
};

TEST(TutorialHints, FollowTheCrateCount) {
    for (const HintCase& c : {
             HintCase{0, 0, 0, 2, 0, "Arrow keys walk.#Get the crate."},
             HintCase{0, 1, 0, 2, 0, "Z/up jumps.#Hold to jump higher."},
             HintCase{0, 2, 0, 1, 1, "Avoid the enemy."},
             HintCase{0, 2, 1, 1, 1, "The fire makes enemies angry."},
             HintCase{0, 2, 2, 1, 1, "The fire makes enemies angry.#Get the crate."},
             HintCase{0, 3, 2, 1, 0, "Kill enemies that get in your way.#X fires."},
             HintCase{0, 3, 2, 0, 1, "Kill enemies that get in your way.#X fires."},
             HintCase{0, 3, 2, 0, 0, "Get the crate."},
             HintCase{0, 4, 2, 0, 0, "Get 10 crates.#Crates are score."},
             HintCase{0, 9, 2, 0, 3, "Get 10 crates.#Crates are score."},
             HintCase{1, 0, 0, 0, 0, "Get to the door!"},
             HintCase{1, 5, 0, 0, 0, "Get to the door!"},
         }) {
        EXPECT_EQ(tutorial_hint(c.reached, c.crates, c.angry, c.enemymax, c.enemies), c.hint)
            << c.crates << " crates";
    }
}

// The first crate after 30 steps; no enemy at 0 or 1 crates; one Zombie at 2 crates.
TEST_F(Tutorial, EnemiesFollowTheCrates) {
    enter_tutorial();
    ASSERT_NE(director(), nullptr);
    ASSERT_NE(rt::first<TutDoor>(), nullptr);
    step(30);
    EXPECT_EQ(count<Crate>(), 1);
    EXPECT_EQ(hint(), "Arrow keys walk.#Get the crate.");
    rt::instance_destroy(obj_Crate);  // out of the player's way
    step(200);
    EXPECT_EQ(count(obj_enemy), 0);
    set_crates(1);
    step(200);
    EXPECT_EQ(count(obj_enemy), 0);
    set_crates(2);
    director()->enemymax = 1;
    for (int i = 0; i < 100 && count<Zombie>() == 0; ++i) step();
    EXPECT_EQ(count<Zombie>(), 1);
    EXPECT_EQ(director()->enemymax, 0);
}

// With the player within 55 pixels of the top no enemy comes; the director looks again every
// 30 steps.
TEST_F(Tutorial, NoEnemyWhileThePlayerIsUpTop) {
    enter_tutorial();
    set_crates(4);
    Player& p = *rt::first<Player>();
    for (int i = 0; i < 150; ++i) {
        p.y = 40;
        p.vspeed = 0;
        p.gravity = 0;
        step();
    }
    EXPECT_EQ(count(obj_enemy), 0);
    EXPECT_LE(director()->alarm[0], 30);
}

TEST_F(Tutorial, DyingBeforeTheCheckpointStartsAgainAtZero) {
    enter_tutorial();
    step(3);
    set_crates(2);
    die_and_restart();
    EXPECT_EQ(crates(), 0);
    EXPECT_EQ(count<playtut>(), 1) << "a fresh marker for this attempt";
}

// After a death the room waits for Restart: once the key works, the room says which it is, in
// black under the hint (room y 96, screen y 86 through the view at (10, 10)); not before.
TEST_F(Tutorial, AfterADeathTheRoomNamesTheRestartKeyOnceItWorks) {
    const auto key_line = [] {
        const std::uint32_t* px = rt::framebuffer_pixels();
        int n = 0;
        for (int y = 82; y <= 90; ++y) {
            for (int x = 70; x < 170; ++x) n += (px[y * 240 + x] & 0xFFFFFF) == 0;
        }
        return n;
    };
    rt::renderer_set_rasterize(true);
    enter_tutorial();
    step(3);
    set_crates(1);
    rt::instance_destroy(obj_Player);
    step(3);
    EXPECT_EQ(key_line(), 0);
    EXPECT_EQ(rt::room(), rm_tutorial);
    // "GAME OVER#crates: 1" has 19 letters: from the 20th Draw after the death the key works.
    step(15);
    EXPECT_EQ(key_line(), 0);
    step(3);
    ASSERT_FALSE(rt::instance_exists(obj_Player)) << "the room started again by itself";
    EXPECT_GT(key_line(), 20);
    tap(dp_button_restart);
    step(2);
    EXPECT_TRUE(rt::instance_exists(obj_Player));
    EXPECT_EQ(key_line(), 0);
}

TEST_F(Tutorial, DyingPastTheCheckpointResumesAtThree) {
    enter_tutorial();
    step(3);
    set_crates(5);
    die_and_restart();
    EXPECT_EQ(crates(), 3);
    EXPECT_EQ(hint(), "Kill enemies that get in your way.#X fires.");
    EXPECT_EQ(count<playtut>(), 1);
    // After the goal: again at 3, the door open.
    set_crates(10);
    step();
    EXPECT_EQ(uc().tutorial, 1);
    die_and_restart();
    EXPECT_EQ(crates(), 3);
    EXPECT_EQ(hint(), "Get to the door!");
    step();
    EXPECT_EQ(rt::first<TutDoor>()->image_index, 1);
    // The main menu clears the checkpoint.
    rt::room_goto(rm_menu);
    step();
    EXPECT_EQ(count<playtut>(), 0);
}

// The door opens at 10 crates and blinks; touching it before does nothing; after, the
// completion box shows, cannot be closed for 45 steps, and leads to the main menu.
TEST_F(Tutorial, TheDoorCompletesTheTutorial) {
    enter_tutorial();
    TutDoor& door = *rt::first<TutDoor>();
    Player& p = *rt::first<Player>();
    door.collide_player(p);
    EXPECT_EQ(count<TutWin>(), 0);
    EXPECT_EQ(door.image_index, 0);
    set_crates(10);
    step(2);
    EXPECT_EQ(door.image_index, 1);
    int hidden = 0;
    for (int i = 0; i < 40; ++i) {
        step();
        hidden += door.visible ? 0 : 1;
    }
    EXPECT_GT(hidden, 10);
    EXPECT_LT(hidden, 30);
    const double deaths = uc().deaths;
    door.collide_player(*rt::first<Player>());
    ASSERT_EQ(count<TutWin>(), 1);
    EXPECT_EQ(count<Player>(), 0);
    EXPECT_EQ(uc().deaths, deaths) << "no death counted";
    EXPECT_EQ(count(obj_ZCorpse), 0);
    step(40);
    tap(dp_button_restart);
    EXPECT_EQ(rt::room(), rm_tutorial) << "not closable yet";
    step(10);
    tap(dp_button_restart);
    EXPECT_EQ(rt::room(), rm_menu);
}

}  // namespace
}  // namespace progresstest
