// Whole runs in each level room, played by the scripted bot from a fixed seed: the waves of the
// mode come, crates are placed and scored, enemies come back angry from the pit, deaths and
// kills are counted by kind, the game-over boxes come in order, and a new best reaches the
// profile once.
#include <set>

#include "bot.h"
#include "levels/boxes.h"
#include "levels/crates.h"
#include "levels/director.h"
#include "levels/enemies.h"
#include "levels_fixture.h"
#include "runtime/strings.h"

namespace levelstest {
namespace {

class RunTest : public LevelWorld, public ::testing::WithParamInterface<int> {
protected:
    void play(long long steps) {
        for (long long i = 0; i < steps; ++i) {
            release_all();
            for (int b : bot.buttons(now)) hold({b});
            step();
            ++now;
        }
    }
    Bot bot;
    long long now = 0;
};

TEST_P(RunTest, PlaysAWholeRun) {
    const int level = GetParam() - rm_level0;
    enter(GetParam(), [level](UberCont& u) {
        u.lastlevel = level;
        u.difficulty = 2;
    });
    // Shielded at first, so the waves and the crates can be watched.
    Player* p = rt::first<Player>();
    ASSERT_NE(p, nullptr);
    std::set<int> angry_seen;
    double crates_seen = 0;
    for (int i = 0; i < 2500; ++i) {
        if (Player* q = rt::first<Player>()) q->shield = 10;
        play(1);
        for (rt::Instance* e : rt::instances_of(obj_enemy)) {
            if (rt::eq(static_cast<enemy*>(e)->angry, 1)) angry_seen.insert(e->id());
        }
        crates_seen = rt::max(crates_seen, crates());
        ASSERT_EQ(count<Crate>() + count<WinCrate>(), 1) << "one crate at a time";
    }
    EXPECT_GT(crates_seen, 0) << "the bot picked up crates";
    EXPECT_EQ(uc().crates, crates_seen);
    EXPECT_FALSE(angry_seen.empty()) << "enemies came back angry from the pit";
    double kinds = 0;
    for (int k = 1; k <= 6; ++k) kinds += uc().kill.get(k);
    EXPECT_EQ(kinds, uc().kills);

    // Unshielded, the run ends; the director runs the game over once.
    for (int i = 0; i < 4000 && rt::instance_exists(obj_Player); ++i) play(1);
    ASSERT_FALSE(rt::instance_exists(obj_Player)) << "the player died";
    const double run_crates = crates();
    double deaths = 0;
    for (int k = 1; k <= 6; ++k) deaths += uc().death.get(k);
    EXPECT_GE(deaths, 1) << "a death by an enemy kind";
    play(1);
    // The unlocks the run earned (by its crates and the crate total), then the game-over box.
    const auto boxes = all<gameend>();
    ASSERT_FALSE(boxes.empty());
    std::vector<std::string> unlocks;
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i]->object_index(), obj_UNLOCKtext);
        unlocks.push_back(boxes[i]->mytext);
    }
    if (rt::ge(run_crates, 10)) {
        EXPECT_FALSE(unlocks.empty()) << "ten crates unlock something";
    }
    EXPECT_EQ(boxes.back()->object_index(), obj_GameOver);
    EXPECT_TRUE(boxes.back()->visible) << "the game-over box is shown first";
    EXPECT_EQ(uc().best.get(level), run_crates);
    const std::string section = "level" + rt::string(level);
    EXPECT_EQ(profile_read(section, "best"), rt::string(run_crates));
    // Taken out of the file, so that a second write would show.
    rt::ini_open(g_game_save_ini);
    rt::ini_key_delete(section, "best");
    rt::ini_close();

    // The bot closes the boxes in order (game over, then the unlocks), and the room restarts.
    std::vector<std::string> shown;
    for (int i = 0; i < 400 && rt::instance_exists(obj_gameend); ++i) {
        for (gameend* b : all<gameend>()) {
            if (b->visible && (shown.empty() || shown.back() != b->mytext)) {
                shown.push_back(b->mytext);
            }
        }
        play(1);
    }
    ASSERT_EQ(shown.size(), unlocks.size() + 1);
    EXPECT_EQ(shown[0].substr(0, 9), "GAME OVER");
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), unlocks);
    play(1);
    // A new area sends the player to the menu to choose it; otherwise the level starts again.
    if (!unlocks.empty() && unlocks.back().substr(0, 9) == "NEW AREA!") {
        EXPECT_EQ(rt::room(), rm_menu);
        return;
    }
    EXPECT_EQ(rt::room(), GetParam());
    EXPECT_EQ(crates(), 0) << "a fresh run record";
    EXPECT_EQ(count<Spawner>(), 1);

    // A second run that does not beat the best writes nothing.
    for (int i = 0; i < 3000 && rt::instance_exists(obj_Player) && crates() < run_crates; ++i) {
        play(1);
    }
    for (int i = 0; i < 4000 && rt::instance_exists(obj_Player); ++i) {
        if (crates() >= run_crates) rt::instance_destroy(obj_Player);
        play(1);
    }
    play(2);
    EXPECT_EQ(profile_read(section, "best"), "") << "no better run, no write";
}

INSTANTIATE_TEST_SUITE_P(Levels, RunTest, ::testing::Values(rm_level0, rm_level1, rm_level2));

}  // namespace
}  // namespace levelstest
