// A challenge won in the real program. The whole program is built here in the test process as
// the program's own loop builds it (same save folder contents, the virtual clock, the same
// generator state, keys fed before each step's latch), and the bot that looks ahead plays it
// through the keyboard: into the select screen, challenge 1 won, Escape to the main menu and
// back into the select screen. Every key change is written down as an input script; the real
// program then plays that script headless, and its last picture must be the one drawn here,
// pixel for pixel (and so must the room as the goal crate is taken): the select screen with
// challenge 2 unlocked and selected.
#include "program_run.h"
#include "progress/challenge_select.h"

namespace progresstest {
namespace {

TEST_F(ProgramRun, AWonChallengeUnlocksTheNextInTheRealProgram) {
    // Play, Up to Challenges, Enter: the select screen; Enter once it takes starts challenge 1.
    wait(10);
    tap("enter");
    wait(4);
    tap("up");
    wait(2);
    tap("enter");
    wait(30);
    ASSERT_EQ(rt::room(), rm_challenge_select);
    tap("enter");
    wait(1);
    ASSERT_EQ(rt::room(), rt::room_find("Challenge01"));

    levelstest::LookaheadBot seer;
    const auto play = [this](const std::set<int>& held) {
        refreeze();
        step(keys_of(held));
        thaw();
    };
    thaw();
    for (long long now = 0; now < 3000 && !rt::instance_exists(obj_challengewin); ++now) {
        seer.step(now, play);
    }
    refreeze();
    ASSERT_TRUE(rt::instance_exists(obj_challengewin)) << "the bot did not win challenge 1";
    keep_picture();  // the room with the goal's 5 crates

    wait(20);
    hold("escape");
    wait(20);
    ASSERT_EQ(rt::room(), rm_menu);
    // The match's level select page: Escape ends the match, for the main page; then the same
    // way into the select screen.
    hold("escape");
    wait(20);
    tap("enter");
    wait(4);
    tap("up");
    wait(2);
    tap("enter");
    wait(20);
    ASSERT_EQ(rt::room(), rm_challenge_select);
    thaw();
    const ChallengeSelectScreen* screen = rt::first<ChallengeSelectScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->level, 2) << "the next challenge is selected";
    EXPECT_EQ(rt::first<UberCont>()->challengemax, 2) << "and unlocked";
    refreeze();
    keep_picture();

    replay("challenge01_won");
    // The icon in the middle is open (warm), not locked (grey).
    int open = 0;
    for (int y = 70; y <= 90; ++y) {
        for (int x = 110; x <= 130; ++x) open += there_.at(x, y) == 0xe8c078 ? 1 : 0;
    }
    EXPECT_GT(open, 100);
}

}  // namespace
}  // namespace progresstest
