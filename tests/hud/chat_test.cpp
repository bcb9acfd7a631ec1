// The chat log as a player sees it: lines live 7000 ms of lock-step time and fade over their
// last second, an eleventh line pushes the oldest out, and typing shows the whole log and a
// typed "#" as itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "hud/chat.h"
#include "hud/text.h"
#include "input/globals.h"
#include "lockstep/globals.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/graphics_assets.h"

namespace {

class ChatLog : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rt::assets_load_fonts().empty());
        rt::draw_reset_state();
        rt::devices_reset();
        rt::renderer_set_rasterize(true);
        draw_stack_reset();
        g_dp_current_time = 0;
        g_dp_keyboard_is_enabled = 1;
        scrChatInit();
    }
    void TearDown() override {
        g_dp_current_time = 0;
        g_dp_keyboard_is_enabled = 1;
        rt::devices_reset();
        rt::draw_reset_state();
    }

    // Draws the log as the controller does, on black, and returns the brightest red channel
    // in the rows [top, bottom] of the picture: 255 where a line shows at full strength.
    int brightest(int top = 0, int bottom = 159) {
        rt::draw_begin_room(0, 0);
        rt::draw_clear(rt::c_black);
        rt::draw_begin_gui();
        scrChatDraw(2, 158, 236);
        int best = 0;
        const std::uint32_t* px = rt::framebuffer_pixels();
        for (int y = top; y <= bottom; ++y) {
            for (int x = 0; x < rt::framebuffer_width(); ++x) {
                best = std::max(best, static_cast<int>(px[y * rt::framebuffer_width() + x] & 0xFF));
            }
        }
        rt::draw_end_frame();
        return best;
    }
};

TEST_F(ChatLog, ALineShowsFullThenFadesAndIsGoneAtSevenSeconds) {
    g_dp_current_time = 1000;
    scrChatAdd("hello there");
    struct Case {
        double at;
        int low, high;
    };
    const Case cases[] = {
        {1000, 255, 255}, {7000, 255, 255},  // full strength until T + 6000
        {7500, 120, 135},                     // alpha 0.5 at T + 6500
        {8000, 0, 0},                         // remaining 0 is not visible
        {9000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        g_dp_current_time = c.at;
        const int b = brightest();
        EXPECT_GE(b, c.low);
        EXPECT_LE(b, c.high);
    }
}

TEST_F(ChatLog, TheEleventhLinePushesTheOldestOut) {
    for (int i = 1; i <= 11; ++i) scrChatAdd("line " + std::to_string(i));
    EXPECT_EQ(g_chat_grid[0].text, "line 11");
    EXPECT_EQ(g_chat_grid[chat_rows - 1].text, "line 2");
    EXPECT_DOUBLE_EQ(g_chat_grid[0].expiry, 7000);
}

TEST_F(ChatLog, ExtraSecondsAndColourAreKept) {
    g_dp_current_time = 40;
    scrChatAdd("slow", 1.5, 3.7);
    EXPECT_DOUBLE_EQ(g_chat_grid[0].expiry, 40 + 7000 + 1500);
    EXPECT_DOUBLE_EQ(g_chat_grid[0].colour, 3);
}

TEST_F(ChatLog, ClearedLogDrawsNothingUnlessTyping) {
    scrChatAdd("gone soon");
    scrChatClear();
    EXPECT_EQ(brightest(), 0);
    g_dp_keyboard_is_enabled = 0;
    EXPECT_GT(brightest(), 200);  // the input line's caret
}

TEST_F(ChatLog, TypingShowsExpiredLinesAtFullStrength) {
    scrChatAdd("old news");
    g_dp_current_time = 60000;
    EXPECT_EQ(brightest(0, 140), 0);
    g_dp_keyboard_is_enabled = 0;
    EXPECT_EQ(brightest(0, 140), 255);
}

TEST_F(ChatLog, ATypedHashIsShownAsItselfOnOneLine) {
    g_dp_keyboard_is_enabled = 0;
    g_dp_current_time = 700;  // the caret is off: the text alone
    rt::keyboard_string() = "a#b";
    // One line of text: nothing is drawn above the input line's box.
    draw_set_text(2);
    const int line = rt::string_height("Q");
    draw_reset_text();
    EXPECT_GT(brightest(158 - line, 158), 200);
    EXPECT_EQ(brightest(0, 158 - line - 2), 0);
    // A received line with a "#" is two lines in one box.
    rt::keyboard_string() = "";
    g_dp_keyboard_is_enabled = 1;
    scrChatAdd("a#b");
    EXPECT_GT(brightest(158 - 3 * line - 2, 158 - 2 * line - 3), 200);
}

TEST_F(ChatLog, DrawingLeavesTheTextStateAsItFoundIt) {
    draw_set_text(1, 1, 1);
    scrChatAdd("x");
    brightest();
    EXPECT_EQ(rt::draw_get_font(), 1);
    EXPECT_EQ(rt::draw_get_halign(), 1);
    EXPECT_EQ(g_draw_stack_depth, 1);
}

}  // namespace
