// The menus of the real program, driven by input scripts from a clean save folder: the main
// page, the gate of a fresh menu, Back, single play into the level select page and a run,
// a locked level, local play through the lobby, and the extras page's items.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/picture.h"
#include "e2e/program_runner.h"
#include "e2e/scripted_run.h"

namespace {

using e2e::brightness;
using e2e::count_white;
using e2e::load_png;
using e2e::Picture;
using e2e::read_file;
using e2e::white_extent;

using e2e::hold;
using e2e::tap;

// Play, then Single: the match starts in step 20.
const std::string single = tap(10, "enter") + tap(20, "enter");

class Menus : public e2e::ScriptedRun {
  protected:
    // The width of the white caption in the title rows.
    int caption_width(int step) const {
        const auto [lo, hi] = white_extent(picture(step), 12, 26);
        return lo < 0 ? 0 : hi - lo + 1;
    }
};

TEST_F(Menus, AfterTheNameEntryTheMainPageShowsItsCaptionHintAndFiveItems) {
    std::filesystem::remove(home + "/profile.ini");
    // The studio splash made at the end of step 4 hands over to the menu room in its step 207.
    const e2e::Outcome o = play("2 text Ada\n" + tap(4, "enter"), 250, {240});
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture p = picture(240);
    // "VARROWICK" across the top, centred.
    const auto [lo, hi] = white_extent(p, 12, 26);
    EXPECT_GT(hi - lo, 90);
    EXPECT_NEAR((lo + hi) / 2.0, 120, 3);
    // Five rows of items, 18 pixels apart from y 40, and nothing between them and the hint.
    for (int k = 0; k < 5; ++k) EXPECT_GT(white_extent(p, 40 + 18 * k, 53 + 18 * k).first, 0) << k;
    EXPECT_LT(white_extent(p, 131, 139).first, 0);
    // The hint, in the lower right corner.
    const auto [hlo, hhi] = white_extent(p, 141, 148);
    EXPECT_GT(hlo, 60);
    EXPECT_NEAR(hhi, 228, 3);
}

TEST_F(Menus, UpFromPlayGoesToExit) {
    const e2e::Outcome o = play(tap(10, "up"), 40, {9});
    ASSERT_EQ(o.status, 0) << o.err;
    // The dark band lies on "Play" first, on "Exit" after Up.
    const Picture before = picture(9), after = picture(last);
    EXPECT_LT(brightness(before, 41, 57), brightness(after, 41, 57) - 10);
    EXPECT_LT(brightness(after, 113, 129), brightness(before, 113, 129) - 10);
}

TEST_F(Menus, AFreshMenuIgnoresTwoFramesAndBackBackEnds) {
    // The menu's first frame is step 1: Back there and in step 2 is ignored, so two Backs
    // that include one of them leave the program running.
    struct Case {
        int first, second;
        bool ends;
    };
    for (const Case c : {Case{1, 3, false}, Case{2, 4, false}, Case{3, 5, true}}) {
        SCOPED_TRACE(c.first);
        const e2e::Outcome o = play(tap(c.first, "escape") + tap(c.second, "escape"), 60);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(ran_to_the_end(), !c.ends);
    }
}

TEST_F(Menus, SingleShowsLevelSelectAtOnceAndIgnoresItsFirstThreeFrames) {
    // Back from the level select page ends the match and shows the main page, where two more
    // Backs end the program: so the program ends exactly when the first Back was taken.
    const std::string backs = hold(100, "escape") + hold(110, "escape");
    ASSERT_EQ(play(single + hold(25, "escape") + backs, 200, {19, 22}).status, 0);
    EXPECT_TRUE(ran_to_the_end());  // held during the first three frames: ignored
    EXPECT_GT(caption_width(22), caption_width(19) + 40);  // "LEVEL SELECT" over "Play"
    ASSERT_EQ(play(single + hold(27, "escape") + backs, 200).status, 0);
    EXPECT_FALSE(ran_to_the_end());  // the fourth frame takes it: back to the main page
}

TEST_F(Menus, PlayStartsLevelZeroAndItsPlayerCounts) {
    const std::string script =
        single + hold(40, "down") + hold(46, "down") + hold(52, "enter");
    const e2e::Outcome o = play(script, 120, {119});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(read_file(home + "/profile.ini").find("[level0]\r\nplays=\"1\""),
              std::string::npos)
        << read_file(home + "/profile.ini");
}

TEST_F(Menus, ALockedLevelCannotBePlayed) {
    // Right to the rocket silo, which a new profile has not unlocked; Confirm on PLAY.
    const std::string script = single + hold(40, "right") + hold(46, "down") +
                               hold(52, "down") + hold(58, "enter");
    ASSERT_EQ(play(script, 120, {56}).status, 0);
    EXPECT_EQ(read_file(home + "/profile.ini").find("[level1]"), std::string::npos);
    EXPECT_EQ(read_file(home + "/profile.ini").find("[level0]"), std::string::npos);
    // Still on the level select page (Confirm on the inactive PLAY only moved the cursor on),
    // with the lock's hint on the bottom line.
    EXPECT_EQ(caption_width(last), caption_width(56));
    EXPECT_GT(white_extent(picture(last), 153, 159).first, 0);
}

TEST_F(Menus, LocalPlayTakesAThirdSlotAndStartsAMatchOfThree) {
    // Play, Local; in the lobby down to P3 and occupy it, down to Start.
    const std::string script = tap(10, "enter") + tap(16, "down") + tap(20, "enter") +
                               tap(30, "down") + tap(34, "down") + tap(38, "right") +
                               tap(42, "down") + tap(46, "down") + tap(50, "enter") +
                               hold(70, "down") + hold(76, "down") + hold(82, "enter");
    const e2e::Outcome o = play(script, 160, {48});
    ASSERT_EQ(o.status, 0) << o.err;
    // The lobby: four slot lines and Start.
    for (int k = 0; k < 5; ++k) {
        EXPECT_GT(white_extent(picture(48), 40 + 18 * k, 53 + 18 * k).first, 0) << k;
    }
    // Every player of the match made a Player in the level, and each counts as a play.
    EXPECT_NE(read_file(home + "/profile.ini").find("[level0]\r\nplays=\"3\""),
              std::string::npos)
        << read_file(home + "/profile.ini");
}

TEST_F(Menus, ExtrasShowTwoItemsAloneAndFiveWithTwoPlayers) {
    const std::string to_extras =
        hold(40, "down") + hold(46, "down") + hold(52, "down") + hold(58, "enter");
    ASSERT_EQ(play(single + to_extras, 80).status, 0);
    // Two items centred: the first at y 67, the second at 85; below them only the hint.
    EXPECT_LT(white_extent(picture(last), 40, 62).first, 0);
    EXPECT_GT(white_extent(picture(last), 67, 80).first, 0);
    EXPECT_GT(white_extent(picture(last), 85, 98).first, 0);
    EXPECT_LT(white_extent(picture(last), 103, 135).first, 0);
    const std::string local = tap(10, "enter") + tap(16, "down") + tap(20, "enter") +
                              tap(30, "down") + tap(34, "down") + tap(38, "enter");
    ASSERT_EQ(play(local + to_extras, 80).status, 0);
    for (int k = 0; k < 5; ++k) {
        EXPECT_GT(white_extent(picture(last), 40 + 18 * k, 53 + 18 * k).first, 0) << k;
    }
}

}  // namespace
