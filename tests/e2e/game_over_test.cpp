// Whole runs of the real program to game over, as a player ends one: off the girder and into the
// fire pit. Every level in every mode alone, with the weapons the lifetime crate total earns at
// the run's end (all eight, and SFMT made official, at 360); and local matches of two and four
// players, co-op and versus, the second player on the second keyboard scheme. The boxes close
// with Restart and the level starts again; a match played again draws and saves the same.
#include <string>
#include <vector>

#include "e2e/menu_text.h"
#include "e2e/picture.h"
#include "e2e/scripted_run.h"
#include "ini_text.h"

namespace {

using e2e::hold;
using e2e::into_the_pit;
using e2e::Picture;
using e2e::read_file;
using e2e::tap;

// Every area and mode open, and a lifetime total of 30 crates: the revolver (10) and the
// flamethrower (30) are earned by the next run that ends, whatever it scored.
const std::string seasoned_profile =
    "[profile]\r\nname=\"Zed\"\r\n[general]\r\ncrates=\"30\"\r\nlevelmax=\"2\"\r\n"
    "[level0]\r\nmodemax=\"3\"\r\n[level1]\r\nmodemax=\"3\"\r\n[level2]\r\nmodemax=\"3\"\r\n";

// The game-over and unlock boxes lie across the middle of the screen: white text on a dark band.
bool shows_a_box(const Picture& p) {
    int n = 0;
    for (int y = 60; y <= 100; ++y) {
        for (int x = 0; x < p.width; ++x) n += p.at(x, y) == 0xFFFFFF;
    }
    return n > 300;
}

// The box shows by `walk + 240` in every level and mode (the last falls in about 200 steps
// after the walk starts). Restart closes one box per press once its text is typed, which takes
// up to 70 steps (the world steps once per lock-step frame); after the last the level starts
// again.
constexpr int box_after = 240, closes_after = 260, close_every = 80, again_after = 520;

class GameOver : public e2e::ScriptedRun {
  protected:
    void SetUp() override {
        ScriptedRun::SetUp();
        file("profile.ini", seasoned_profile);
    }
    std::string closes(int walk, int boxes, int every = close_every) const {
        std::string s;
        for (int i = 0; i < boxes; ++i) s += hold(walk + closes_after + every * i, "enter");
        return s;
    }
    std::string profile() const { return read_file(home + "/profile.ini"); }
};

class SingleRun : public GameOver, public ::testing::WithParamInterface<int> {};

TEST_P(SingleRun, EachModeEndsInThePitWithTheEarnedWeaponsAndStartsAgain) {
    const int level = GetParam();
    const char* const modes[] = {"normal", "SFMT", "ambush"};
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(modes[mode]);
        file("profile.ini", seasoned_profile);
        // Play, Single; Right to the level, Down, Right to the mode, Down to PLAY, Confirm.
        std::string script = tap(10, "enter") + tap(20, "enter");
        int s = 40;
        for (int i = 0; i < level; ++i, s += 6) script += hold(s, "right");
        script += hold(s, "down");
        s += 6;
        for (int i = 0; i < mode; ++i, s += 6) script += hold(s, "right");
        script += hold(s, "down");
        const int on_play = s + 4;
        s += 6;
        script += hold(s, "enter");
        const int walk = s + 8;
        // Three boxes: the game over, then one per weapon.
        script += into_the_pit(walk, {{"left", "right"}}) + closes(walk, 3);
        const e2e::Outcome o = play(script, walk + again_after + 1,
                                    {on_play, walk + box_after, walk + closes_after + 30});
        ASSERT_EQ(o.status, 0) << o.err;
        ASSERT_TRUE(ran_to_the_end());

        EXPECT_TRUE(e2e::shows_text_between(picture(on_play), "MODE: " + std::string(modes[mode]), 76,
                                       110));
        EXPECT_TRUE(shows_a_box(picture(walk + box_after)));
        EXPECT_TRUE(shows_a_box(picture(walk + closes_after + 30))) << "the first unlock's box";
        EXPECT_FALSE(shows_a_box(picture(last))) << "the boxes are closed";

        const std::string p = profile();
        const std::string lv = "level" + std::to_string(level);
        EXPECT_EQ(ini_value(p, lv, "plays"), "2") << "the level started again\n" << p;
        EXPECT_EQ(ini_value(p, "deaths", "8"), "1") << "one fall into the pit\n" << p;
        EXPECT_EQ(ini_value(p, "general", "deaths"), "1") << p;
        EXPECT_EQ(ini_value(p, "weapon", "4"), "true") << "the revolver, at 10 crates\n" << p;
        EXPECT_EQ(ini_value(p, "weapon", "8"), "true") << "the flamethrower, at 30\n" << p;
        EXPECT_EQ(ini_value(p, "weapon", "9"), "") << "the discgun needs 60\n" << p;
    }
}

// A lifetime total of 360 crates with SFMT open: the run's end earns all eight weapons, from the
// revolver to the laser rifle, and with the laser rifle SFMT becomes official; ten boxes in all,
// each closed in turn before the level starts again (the longest text, "CONGRATULATIONS!#SFMT NOW
// OFFICIAL", takes 88 steps to type).
TEST_F(GameOver, ALifetimeOf360CratesEarnsEveryWeaponAndMakesSFMTOfficial) {
    constexpr int long_text_every = 100;
    std::string profile_text = seasoned_profile;
    profile_text.replace(profile_text.find("crates=\"30\""), 12, "crates=\"360\"");
    file("profile.ini", profile_text);
    const int walk = 60;
    const std::string script = tap(10, "enter") + tap(20, "enter") + hold(40, "down") +
                               hold(46, "down") + hold(52, "enter") +
                               into_the_pit(walk, {{"left", "right"}}) +
                               closes(walk, 10, long_text_every);
    const int last_box = walk + closes_after + long_text_every * 9 - 10;
    const int end = last_box + long_text_every;
    ASSERT_EQ(play(script, end, {walk + box_after, last_box}).status, 0);
    ASSERT_TRUE(ran_to_the_end());
    EXPECT_TRUE(shows_a_box(picture(walk + box_after)));
    EXPECT_TRUE(shows_a_box(picture(last_box))) << "the last box";
    EXPECT_FALSE(shows_a_box(picture(last)));

    const std::string p = profile();
    for (const char* weapon : {"4", "8", "9", "7", "13", "5", "10", "14"}) {
        EXPECT_EQ(ini_value(p, "weapon", weapon), "true") << "weapon " << weapon << "\n" << p;
    }
    EXPECT_EQ(ini_value(p, "general", "official"), "true") << p;
    EXPECT_EQ(ini_value(p, "level0", "plays"), "2") << p;
}

INSTANTIATE_TEST_SUITE_P(Levels, SingleRun, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// Local matches: Play, Local; the lobby's P2 goes from Gamepad 1 to Keyboard 2 (two Rights),
// four players take P3 and P4 on the Default scheme; Start. Versus is set on the extras page.
struct Match {
    int players;
    bool versus;
};

class LocalMatch : public GameOver, public ::testing::WithParamInterface<Match> {};

TEST_P(LocalMatch, EveryPlayerFallsAndTheMatchIsOver) {
    const Match m = GetParam();
    std::string script = tap(10, "enter") + tap(16, "down") + tap(20, "enter") +
                         tap(30, "down") + tap(34, "right") + tap(38, "right") + tap(42, "down");
    if (m.players == 4) {
        script += tap(46, "right") + tap(50, "down") + tap(54, "right") + tap(58, "down") +
                  tap(62, "enter");
    } else {
        script += tap(46, "down") + tap(50, "down") + tap(54, "enter");
    }
    const int lobby = 52;
    int s = 90;
    int extras = 0;
    if (m.versus) {
        // Down to EXTRAS, Confirm, Right on MODE, Back to the level select page.
        script += hold(s, "down") + hold(s + 6, "down") + hold(s + 12, "down") +
                  hold(s + 18, "enter") + hold(s + 30, "right") + hold(s + 40, "escape");
        extras = s + 36;
        s += 50;
    }
    script += hold(s, "down") + hold(s + 6, "down") + hold(s + 12, "enter");
    const int walk = s + 20;
    // The arrows move P1 (Keyboard) and the Default scheme's P3 and P4; J and L move P2.
    script += into_the_pit(walk, {{"left", "right"}, {"j", "l"}});
    // Three boxes, as alone: the game over and the two weapons the lifetime total earns.
    script += closes(walk, 3);
    std::vector<int> shots = {lobby, walk + box_after};
    if (m.versus) shots.push_back(extras);
    const e2e::Outcome o = play(script, walk + again_after + 1, shots);
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_TRUE(ran_to_the_end());

    const Picture lobby_page = picture(lobby);
    EXPECT_TRUE(e2e::shows_text(lobby_page, "P1: Keyboard", 40));
    EXPECT_TRUE(e2e::shows_text(lobby_page, "P2: Keyboard 2", 58));
    if (m.versus) {
        EXPECT_TRUE(e2e::shows_text_framed(picture(extras), "< MODE: VERSUS", ">", 40));
    }
    EXPECT_TRUE(shows_a_box(picture(walk + box_after)));
    EXPECT_FALSE(shows_a_box(picture(last)));

    const std::string p = profile();
    const std::string n = std::to_string(m.players);
    // Every player of the match fell: each counts as a play of the level, and a death in the pit.
    EXPECT_EQ(ini_value(p, "level0", "plays"), std::to_string(2 * m.players)) << p;
    EXPECT_EQ(ini_value(p, "deaths", "8"), n) << p;
    EXPECT_EQ(ini_value(p, "weapon", "8"), "true") << p;

    // The same match again from the same profile: the same pictures and the same profile, to
    // the byte.
    std::vector<std::string> pictures;
    for (int step : shots) pictures.push_back(read_file(shot(step)));
    pictures.push_back(read_file(shot(last)));
    file("profile.ini", seasoned_profile);
    ASSERT_EQ(play(script, walk + again_after + 1, shots).status, 0);
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_TRUE(read_file(shot(shots[i])) == pictures[i]) << "step " << shots[i];
    }
    EXPECT_TRUE(read_file(shot(last)) == pictures.back());
    EXPECT_EQ(profile(), p);
}

INSTANTIATE_TEST_SUITE_P(Players, LocalMatch,
                         ::testing::Values(Match{2, false}, Match{2, true}, Match{4, false},
                                           Match{4, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.players) +
                                    (info.param.versus ? "Versus" : "Coop");
                         });

}  // namespace
