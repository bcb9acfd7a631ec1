// The statistics screen: its pages and their numbers, the wait before Confirm counts, the
// character cycle from the selected character and its saving, and the way back to the menu.
#include <string>

#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "frontend/stats.h"
#include "game/sound_ids.h"
#include "runtime/audio.h"
#include "runtime/strings.h"
#include "screens_fixture.h"

namespace screenstest {
namespace {

class Stats : public ScreenWorld {
  protected:
    // The screen made as the main page's Stats makes it, in the menu room.
    StatsNew* open(const std::string& profile = "[profile]\r\nname=\"Zed\"\r\n") {
        write("profile.ini", profile);
        start();
        step();
        EXPECT_EQ(rt::room(), rm_menu);
        rt::with<MetaMenu>([](MetaMenu& m) { m.instance_destroy(); });
        rt::instance_create(120, 80, obj_StatsNew);
        return screen();
    }
    static StatsNew* screen() { return rt::first<StatsNew>(); }
    static void press(int key) { tap(key); }
};

TEST_F(Stats, LeftAndRightWalkRoundTheFourPages) {
    StatsNew* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->select, 0);
    press(rt::vk_left);
    EXPECT_EQ(s->select, 3);
    press(rt::vk_right);
    EXPECT_EQ(s->select, 0);
    press(rt::vk_right);
    press(rt::vk_right);
    EXPECT_EQ(s->select, 2);
    // Both in one step: one back, one on, and two move sounds.
    rt::devices_key(rt::vk_left, true);
    rt::devices_key(rt::vk_right, true);
    step();
    EXPECT_EQ(s->select, 2);
}

TEST_F(Stats, ThePagesShowTheProfilesNumbers) {
    StatsNew* s = open(
        "[profile]\r\nname=\"Zed\"\r\n[general]\r\ncrates=\"123\"\r\nkills=\"45\"\r\n"
        "deaths=\"6\"\r\nmins=\"78\"\r\n[level1]\r\nplays=\"3\"\r\nbest=\"11\"\r\nbestS=\"2\"\r\n");
    ASSERT_NE(s, nullptr);
    const UberCont* uc = controller();
    EXPECT_EQ(stats_general_text(*uc), "Zed#crates: 123#kills: 45#deaths: 6#minutes: 78");
    EXPECT_EQ(stats_level_text(*uc, 0), "x0#N:0#S:0#A:0");
    EXPECT_EQ(stats_level_text(*uc, 1), "x3#N:11#S:2#A:0");
    EXPECT_EQ(stats_count_text(8, 31), "8/31#26%");
    EXPECT_EQ(stats_count_text(31, 31), "31/31#100%");
}

TEST_F(Stats, ConfirmCountsOnlyOnUnlocksAfterTenStepsAndSavesTheCharacterAtOnce) {
    StatsNew* s = open("[profile]\r\nname=\"Zed\"\r\nchar=\"1\"\r\n");
    ASSERT_NE(s, nullptr);
    press(rt::vk_left);  // UNLOCKS, 2 steps in
    ASSERT_EQ(s->select, 3);
    // Step 4: too early; the wait starts again at 2 steps.
    press(rt::vk_enter);
    EXPECT_EQ(controller()->char_, 1);
    EXPECT_EQ(s->canpress, 0);
    step(3);
    EXPECT_EQ(s->canpress, 1);
    press(rt::vk_enter);
    // From character 1 (position 0) on to the next one shown, 2, not the one after the id.
    EXPECT_EQ(controller()->char_, 2);
    EXPECT_NE(read("profile.ini").find("char=\"2\""), std::string::npos);
    // A press in every other step counts every time: alarm 0 runs before the Step.
    press(rt::vk_enter);
    EXPECT_EQ(controller()->char_, 5);
    press(rt::vk_enter);  // all characters after 5 are locked: the random character
    EXPECT_EQ(controller()->char_, -1);
    EXPECT_NE(read("profile.ini").find("char=\"-1\""), std::string::npos);
    press(rt::vk_enter);
    EXPECT_EQ(controller()->char_, 1);
}

// The page's hint reads "z/enter to change character": on UNLOCKS the Restart control (Enter
// and Z by default) changes it as Confirm does, Enter (both controls at once) once only; on the
// other pages Z does nothing.
TEST_F(Stats, ZChangesTheCharacterOnUnlocksAsConfirmDoes) {
    constexpr int key_z = 90;
    StatsNew* s = open("[profile]\r\nname=\"Zed\"\r\nchar=\"1\"\r\n");
    ASSERT_NE(s, nullptr);
    step(12);
    for (int page = 0; page < 3; ++page) {
        press(key_z);
        EXPECT_EQ(controller()->char_, 1);
        press(rt::vk_right);
    }
    ASSERT_EQ(s->select, 3);
    press(key_z);
    EXPECT_EQ(controller()->char_, 2);
    EXPECT_NE(read("profile.ini").find("char=\"2\""), std::string::npos);
    press(rt::vk_enter);
    EXPECT_EQ(controller()->char_, 5);
    // Z and Enter in one step: one change.
    rt::devices_key(key_z, true);
    rt::devices_key(rt::vk_enter, true);
    step();
    rt::devices_key(key_z, false);
    rt::devices_key(rt::vk_enter, false);
    step();
    EXPECT_EQ(controller()->char_, -1);
}

TEST_F(Stats, ConfirmOnTheOtherPagesDoesNothing) {
    StatsNew* s = open("[profile]\r\nname=\"Zed\"\r\nchar=\"2\"\r\n");
    step(12);
    for (int page = 0; page < 3; ++page) {
        press(rt::vk_enter);
        EXPECT_EQ(controller()->char_, 2);
        EXPECT_EQ(s->canpress, 1);
        press(rt::vk_right);
    }
}

TEST_F(Stats, TheCycleStartsFromTheSelectedCharactersPlace) {
    const struct {
        const char* chars;  // unlocked beyond 1, 2, 5
        double from, to;
    } cases[] = {
        {"", 5, -1},            // 5 is last of the unlocked: the random character
        {"", -1, 1},            // random: the first of the list
        {"", 2, 5},             // position 1 to position 2
        {"7=\"true\"\r\n", 5, 7},
        {"11=\"true\"\r\n", 11, -1},  // the last position
        {"4=\"true\"\r\n", 2, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        TearDown();
        SetUp();
        StatsNew* s = open(std::string("[profile]\r\nname=\"Zed\"\r\nchar=\"") +
                           rt::string(c.from) + "\"\r\n[char]\r\n" + c.chars);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(controller()->char_, c.from);
        s->select = 3;
        step(11);
        press(rt::vk_enter);
        EXPECT_EQ(controller()->char_, c.to);
    }
}

TEST_F(Stats, BackReturnsToTheMainPageWithStatsSelected) {
    StatsNew* s = open();
    ASSERT_NE(s, nullptr);
    s->select = 3;
    step(11);
    // Back and Confirm in one step: both act.
    rt::devices_key(rt::vk_escape, true);
    rt::devices_key(rt::vk_enter, true);
    step();
    EXPECT_EQ(screen(), nullptr);
    MultiMenu* m = rt::first<MultiMenu>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->menu_opt[page_main], 1);
    EXPECT_EQ(controller()->char_, 1);  // from the random character to the first
}

}  // namespace
}  // namespace screenstest
