// The menu engine driven through a real out-of-match menu on a test page: the input gate, the
// cursor, the kinds of items, the advance rule, Back winning, text fields and the band.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frontend/menu_engine.h"
#include "frontend/menu_pages.h"
#include "game/sound_ids.h"
#include "menu_fixture.h"
#include "runtime/devices.h"
#include "runtime/system.h"

namespace {

constexpr int test_page = 100;

// The test page: its items' kinds and count are set by the test; every action call is kept.
struct TestPage {
    std::vector<int> kinds = {item_button, item_button, item_button};
    double advance = 0;
    std::vector<std::pair<double, double>> actions;  // (item, action)
    std::string field = "";
};
TestPage page_state;

MenuReply test_page_fn(MetaMenu& self, double item, double action) {
    if (item < 0) {
        if (action != 0) page_state.actions.emplace_back(item, action);
        self.menu_advance = page_state.advance;
        return static_cast<double>(page_state.kinds.size());
    }
    if (action != 0) {
        page_state.actions.emplace_back(item, action);
        const int kind = page_state.kinds.at(static_cast<size_t>(item));
        if (kind == item_textfield) {
            if (action < 0) rt::keyboard_string() = page_state.field;
            else page_state.field = rt::keyboard_string();
        }
        return "";
    }
    self.menu_type = page_state.kinds.at(static_cast<size_t>(item));
    return "item " + std::to_string(static_cast<int>(item));
}

class Engine : public menutest::MenuWorld {
  protected:
    void SetUp() override {
        MenuWorld::SetUp();
        if (HasFatalFailure()) return;
        page_state = TestPage{};
        menu_page_register(test_page, test_page_fn);
        menu = rt::create<MultiMenu>(0, 0);
        ASSERT_NE(menu, nullptr);
        menu->menu = test_page;
    }
    void TearDown() override {
        menu_page_register(test_page, nullptr);
        MenuWorld::TearDown();
    }
    double sel() const {
        const auto it = menu->menu_opt.find(test_page);
        return it == menu->menu_opt.end() ? 0 : it->second;
    }
    MultiMenu* menu = nullptr;
};

TEST_F(Engine, AFreshMenuIgnoresItsFirstTwoFrames) {
    // Down in the first frame, Down in the second: ignored, and no sound.
    quiet();
    press({rt::vk_down});
    EXPECT_EQ(sel(), 0);
    EXPECT_FALSE(played(snd_menu_move));
    // The second press's frame is the third engine frame: it moves.
    press({rt::vk_down});
    EXPECT_EQ(sel(), 1);
    EXPECT_TRUE(played(snd_menu_move));
}

TEST_F(Engine, TheCursorWrapsAndUpWithDownCancels) {
    settle();
    press({rt::vk_up});
    EXPECT_EQ(sel(), 2);  // from the first item to the last
    press({rt::vk_down});
    EXPECT_EQ(sel(), 0);  // from the last to the first
    press({rt::vk_up, rt::vk_down});
    EXPECT_EQ(sel(), 0);
}

TEST_F(Engine, ButtonsConfirmAndSelectorsStep) {
    page_state.kinds = {item_button, item_selector, item_inactive};
    settle();
    press({rt::vk_enter});
    press({rt::vk_left});  // a button takes no step
    press({rt::vk_down});
    press({rt::vk_left});
    press({rt::vk_right});
    press({rt::vk_enter});  // a selector without the advance rule ignores Confirm
    const std::vector<std::pair<double, double>> want = {{0, 1}, {1, -1}, {1, 1}};
    EXPECT_EQ(page_state.actions, want);
    EXPECT_EQ(sel(), 1);
}

TEST_F(Engine, TheAdvanceRuleMovesOnFromSelectorsAndInactiveItemsOnly) {
    page_state.kinds = {item_selector, item_inactive, item_button};
    page_state.advance = 1;
    settle();
    press({rt::vk_enter});
    EXPECT_EQ(sel(), 1);
    press({rt::vk_enter});
    EXPECT_EQ(sel(), 2);
    press({rt::vk_enter});  // a button is confirmed, the cursor stays
    EXPECT_EQ(sel(), 2);
    const std::vector<std::pair<double, double>> want = {{2, 1}};
    EXPECT_EQ(page_state.actions, want);
}

TEST_F(Engine, BackWinsEvenWhileInputIsIgnored) {
    page_state.kinds = {item_selector, item_button};
    page_state.advance = 1;
    // Blocked frame: Back and Confirm together do nothing at all.
    press({rt::vk_escape, rt::vk_enter});
    settle();
    EXPECT_TRUE(page_state.actions.empty());
    EXPECT_EQ(sel(), 0);
    // Open frame: Back alone is handled; the Confirm and the step beside it are not.
    quiet();
    press({rt::vk_escape, rt::vk_enter, rt::vk_right});
    const std::vector<std::pair<double, double>> want = {{-1, 1}};
    EXPECT_EQ(page_state.actions, want);
    EXPECT_EQ(sel(), 0);
    EXPECT_TRUE(played(snd_menu_back));
}

TEST_F(Engine, APageWithoutItemsKeepsANumberedSelection) {
    page_state.kinds = {};
    settle();
    quiet();
    press({rt::vk_down});
    press({rt::vk_up});
    EXPECT_FALSE(std::isnan(sel()));
    EXPECT_EQ(sel(), 0);
    EXPECT_FALSE(played(snd_menu_move));
}

TEST_F(Engine, ATextFieldTakesFocusTypingAndThePastedText) {
    page_state.kinds = {item_textfield, item_button};
    page_state.field = "5394";
    step();  // the page is entered: the field gets focus and loads its value
    EXPECT_EQ(rt::keyboard_string(), "5394");
    ASSERT_FALSE(page_state.actions.empty());
    EXPECT_EQ(page_state.actions.front(), std::make_pair(0.0, -1.0));
    rt::devices_text("7");
    step();
    EXPECT_EQ(page_state.field, "53947");
    rt::clipboard_set_text("6000");
    rt::devices_key(rt::vk_control, true);
    press({'V'});
    rt::devices_key(rt::vk_control, false);
    step();
    EXPECT_EQ(page_state.field, "6000");
}

TEST_F(Engine, TheBandGlidesEightyPercentOfTheWayEachFrame) {
    settle();
    UberCont* uc = controller();
    ASSERT_NE(uc, nullptr);
    // Three rows of 18 centred 5 pixels low on a 160-pixel room: the first at 58.
    const double y0 = uc->menuy;
    EXPECT_NEAR(y0, 58 * (1 - 0.2 * 0.2 * 0.2), 1e-9);  // three frames from the top
    press({rt::vk_down});  // two frames toward item 1, at 76
    EXPECT_NEAR(uc->menuy, 76 + (y0 - 76) * 0.2 * 0.2, 1e-9);
}

TEST_F(Engine, ChangingToAPageThisBuildLacksDoesNothing) {
    constexpr int missing_page = 90;  // no page has this id
    ASSERT_EQ(menu_page_find(missing_page), nullptr);
    EXPECT_FALSE(scrMenuChange(*menu, missing_page));
    EXPECT_EQ(menu->menu, test_page);
    EXPECT_TRUE(scrMenuChange(*menu, page_main));
    EXPECT_EQ(menu->menu, page_main);
    EXPECT_EQ(menu->menu_opt[page_main], 0);
    EXPECT_EQ(menu->menu_changed, 1);
    EXPECT_FALSE(scrMenuChange(*menu, page_main));
    // A screen this build lacks leaves the menu where it is.
    constexpr int missing_screen = 499;  // no object has this number
    ASSERT_FALSE(rt::object_exists(missing_screen));
    EXPECT_EQ(scrMenuTransit(*menu, missing_screen), rt::noone);
    EXPECT_TRUE(rt::instance_exists(menu->id()));
}

}  // namespace
