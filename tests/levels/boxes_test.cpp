// The message boxes at the end of a run: when the Restart control may close a box, the order
// in which they are shown, where closing the last one leads, and the game-over box's hints and
// sliding score line.
#include "levels/boxes.h"

#include "levels/director.h"
#include "levels_fixture.h"
#include "runtime/strings.h"

namespace levelstest {
namespace {

struct CloseCase {
    const char* name;
    int kind;  // obj_UNLOCKtext or obj_GameOver
    const char* text;
    double unimportant;
    double crates;
    int first_step;  // the first shown Step in which a press closes it
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseTest : public LevelWorld, public ::testing::WithParamInterface<CloseCase> {
  protected:
    // Makes the box in a running level and presses Restart in its n-th shown Step only; true
    // when the box is gone after that Step.
    bool closes_at(int n) {
        const CloseCase& c = GetParam();
        enter(rm_level0);
        rt::field_set<BackCont>(&BackCont::crates, c.crates);
        gameend* box = rt::instance_get_as<gameend>(rt::instance_create(130, 90, c.kind));
        EXPECT_NE(box, nullptr);
        if (!box) return false;
        if (c.kind == obj_UNLOCKtext) box->mytext = c.text;
        box->unimportant = c.unimportant;
        const int id = box->id();
        step(n - 1);
        EXPECT_NE(rt::instance_get(id), nullptr) << "nothing closes it unpressed";
        hold({dp_button_restart});
        step();
        release_all();
        const bool gone = rt::instance_get(id) == nullptr;
        dp_reset();
        rt::world_reset();
        return gone;
    }
};

TEST_P(CloseTest, ClosesFromItsThreshold) {
    EXPECT_FALSE(closes_at(GetParam().first_step - 1)) << "a press before is ignored";
    EXPECT_TRUE(closes_at(GetParam().first_step));
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseTest,
                         ::testing::Values(
                             // 14 letters typed, then 10 Steps more.
                             CloseCase{"unlock_box", obj_UNLOCKtext, "NEW MODE!#SFMT", 0, 0, 25},
                             // The usual game over may close before its text is typed.
                             CloseCase{"game_over", obj_GameOver, "", 1, 25, 11},
                             // After a new best it waits for "GAME OVER#crates: 25" (20 letters).
                             CloseCase{"game_over_new_best", obj_GameOver, "", 0, 25, 31},
                             CloseCase{"game_over_new_best_one_digit", obj_GameOver, "", 0, 7,
                                       30}));

struct EndCase {
    const char* name;
    int level;
    double levelmax;
    double run;    // the run's crates
    double total;  // the lifetime crates
    std::vector<const char*> unlocks;  // the titles of the unlocks granted, in grant order
    bool to_menu;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EndTest : public LevelWorld, public ::testing::WithParamInterface<EndCase> {};

// The game-over box is shown first, then the unlock boxes in the order they were granted; the
// last box's subtext decides between the main menu (a new area: "Give it a try!") and playing
// the level again.
TEST_P(EndTest, LastBoxDecides) {
    const EndCase& c = GetParam();
    const int room = rm_level0 + c.level;
    enter(room, [&c](UberCont& u) {
        u.lastlevel = c.level;
        u.levelmax = c.levelmax;
        u.crates = c.total;
    });
    rt::field_set<BackCont>(&BackCont::crates, c.run);
    const int director = rt::first<Spawner>()->id();
    rt::instance_destroy(obj_Player);
    step();
    ASSERT_EQ(count(obj_gameend), static_cast<int>(c.unlocks.size()) + 1);
    std::vector<std::string> shown;
    for (int i = 0; i < 200 && rt::instance_exists(obj_gameend); ++i) {
        for (gameend* b : all<gameend>()) {
            const std::string what = b->object_index() == obj_GameOver ? "GAME OVER" : b->mytext;
            if (b->visible && (shown.empty() || shown.back() != what)) shown.push_back(what);
        }
        tap(dp_button_restart);
    }
    std::vector<std::string> expected = {"GAME OVER"};
    for (const char* title : c.unlocks) expected.push_back(title);
    EXPECT_EQ(shown, expected);
    if (c.to_menu) {
        EXPECT_EQ(rt::room(), rm_menu);
    } else {
        EXPECT_EQ(rt::room(), room);
        ASSERT_EQ(count<Spawner>(), 1);
        EXPECT_NE(rt::first<Spawner>()->id(), director) << "the room was restarted";
        EXPECT_EQ(count<Player>(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndTest,
    ::testing::Values(
        EndCase{"no_unlocks", 2, 2, 0, 0, {}, false},
        EndCase{"new_area_only", 1, 1, 10, 0, {"NEW AREA!#MOON TEMPLE"}, true},
        EndCase{"new_area_then_a_character", 1, 1, 30, 0,
                {"NEW AREA!#MOON TEMPLE", "NEW CHARACTER!#ROBOT"}, false},
        EndCase{"new_area_then_a_weapon", 0, 0, 10, 10,
                {"NEW AREA!#ROCKET SILO", "NEW WEAPON!#REVOLVER"}, false},
        EndCase{"a_character_only", 2, 2, 10, 0, {"NEW CHARACTER!#ASTRONAUT"}, false}));

// In the tutorial room the last box always leads to the main menu.
TEST_F(LevelWorld, TutorialsLastBoxLeadsToTheMenu) {
    enter(rm_tutorial);
    auto* box = rt::create<UNLOCKtext>(130, 90);
    box->mytext = "WELL DONE";
    box->subtext = "Play again!";
    step(30);
    tap(dp_button_restart);
    EXPECT_EQ(rt::room(), rm_menu);
}

struct HintCase {
    const char* name;
    bool laser_unlocked;  // weapon 14
    double mode;
    double crates;  // the run's
    double best;    // the stored best of the level in the mode
    double unimportant;
    double total;  // crates ever
    int waiting;   // unlock boxes waiting behind the game-over box
    const char* subtext;
};

void PrintTo(const HintCase& c, std::ostream* os) {
    *os << c.name;
}

class HintTest : public LevelWorld, public ::testing::WithParamInterface<HintCase> {};

TEST_P(HintTest, ScoreLine) {
    const HintCase& c = GetParam();
    enter(rm_level1, [&c](UberCont& u) {
        u.lastlevel = 1;
        u.difficulty = c.mode;
        u.gotwep.set(14, c.laser_unlocked ? 1 : 0);
        u.best.set(1, c.best);
        u.bestS.set(1, c.best);
        u.bestA.set(1, c.best);
        u.crates = c.total;
    });
    rt::field_set<BackCont>(&BackCont::crates, c.crates);
    for (int k = 0; k < c.waiting; ++k) rt::create<UNLOCKtext>(130, 90);
    auto* box = rt::create<GameOver>(130, 90);
    box->unimportant = c.unimportant;
    box->gameovertext = "CRATES: " + rt::string(c.crates);
    step();
    EXPECT_EQ(box->subtext, c.subtext);
    EXPECT_EQ(box->mytext, "GAME OVER#crates: " + rt::string(c.crates));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintTest,
    ::testing::Values(
        HintCase{"one_unlock_waiting", true, 2, 3, 10, 1, 50, 1, "You have acquired 1 new unlock!"},
        HintCase{"three_unlocks_waiting", false, 2, 3, 10, 1, 50, 3,
                 "You have acquired 3 new unlocks!"},
        HintCase{"new_best", true, 2, 12, 12, 0, 50, 0, "New highscore!"},
        HintCase{"tie", true, 2, 10, 10, 1, 50, 0, "Your old highscore!"},
        HintCase{"one_short", true, 3, 9, 10, 1, 50, 0, "Just 1 crate to your highscore!"},
        HintCase{"six_short", true, 4, 4, 10, 1, 50, 0, "Only 6 crates to your highscore!"},
        HintCase{"ambush_without_crates", true, 4, 0, 3, 1, 50, 0, "Playing ambush I see?"},
        // No best in this mode: nothing is chosen, and the box keeps the "" it was made with.
        HintCase{"mode_without_best", true, 5, 4, 10, 1, 50, 0, ""},
        HintCase{"two_to_the_next_weapon", false, 2, 3, 10, 1, 58, 0,
                 "Only 2 crates to the next weapon."},
        HintCase{"one_to_the_next_weapon", false, 2, 3, 10, 1, 59, 0,
                 "Just 1 crate to the next weapon!"},
        HintCase{"every_weapon_unlocked", false, 2, 3, 10, 1, 360, 0, "Good job."}));

// A box closed before anything gave it a subtext reads "" and plays the level again.
TEST_F(LevelWorld, GameOverWithoutAHintStillRestarts) {
    enter(rm_level0, [](UberCont& u) {
        u.difficulty = 5;
        u.gotwep.set(14, 1);
    });
    const int director = rt::first<Spawner>()->id();
    rt::instance_destroy(obj_Player);
    step();
    GameOver* box = rt::first<GameOver>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->subtext, "");
    step(10);
    tap(dp_button_restart);
    EXPECT_EQ(rt::room(), rm_level0);
    ASSERT_EQ(count<Spawner>(), 1);
    EXPECT_NE(rt::first<Spawner>()->id(), director);
}

struct UnlockHintCase {
    const char* name;
    double level, mode, modes, levelmax;
    int missing;  // a character not yet unlocked, 0 for none
    const char* hint;
};

void PrintTo(const UnlockHintCase& c, std::ostream* os) {
    *os << c.name;
}

class UnlockHintTest : public LevelWorld, public ::testing::WithParamInterface<UnlockHintCase> {};

// The hint under the score names the next unlock; where several rows hold, the last one wins.
TEST_P(UnlockHintTest, LastRowWins) {
    const UnlockHintCase& c = GetParam();
    enter(rm_level0, [&c](UberCont& u) {
        u.lastlevel = c.level;
        u.difficulty = c.mode;
        u.modemax.set(c.level, c.modes);
        u.levelmax = c.levelmax;
        for (int k = 0; k <= 12; ++k) u.gotchar.set(k, k == c.missing ? 0 : 1);
    });
    EXPECT_EQ(gameover_unlock_hint(), c.hint);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnlockHintTest,
    ::testing::Values(UnlockHintCase{"sfmt_open", 2, 2, 3, 2, 0, "Why don't you give SFMT a try?"},
                      UnlockHintCase{"hundred_for_a_character", 2, 2, 3, 2, 3,
                                     "Score 100 to unlock a new character."},
                      UnlockHintCase{"next_level_beats_sfmt", 0, 2, 1, 0, 0,
                                     "Score 10 to unlock the next level."},
                      UnlockHintCase{"sfmt_to_unlock", 1, 2, 1, 2, 0, "Score 40 to unlock SFMT."},
                      UnlockHintCase{"ambush_to_unlock", 1, 3, 2, 2, 0,
                                     "Score 20 to unlock Ambush."},
                      UnlockHintCase{"temple_character_over_ambush", 2, 3, 2, 2, 7,
                                     "Score 10 to unlock a new character."},
                      UnlockHintCase{"nothing_left", 2, 4, 3, 2, 0, ""}));

// The score line rests, slides out, comes back with the crates once more, and only the next
// time with the best.
TEST_F(LevelWorld, ScoreLineAlternates) {
    enter(rm_level0, [](UberCont& u) { u.best.set(0, 9); });
    rt::field_set<BackCont>(&BackCont::crates, 5);
    auto* box = rt::create<GameOver>(130, 90);
    box->gameovertext = "CRATES: 5";
    step(120);
    EXPECT_EQ(box->textx, 0);
    step(5);
    EXPECT_EQ(box->textx, -150);
    step();
    EXPECT_EQ(box->textx, 150);
    EXPECT_EQ(box->gameovertext, "CRATES: 5");
    step(5);
    EXPECT_EQ(box->textx, 0);
    step(120);
    EXPECT_EQ(box->gameovertext, "CRATES: 5");
    step();
    EXPECT_EQ(box->gameovertext, "BEST: 9");
    EXPECT_EQ(box->textx, 150);
}

}  // namespace
}  // namespace levelstest
