// The host object's chat line during a match: opening on a press of Chat, the 100-character
// cut, sending on Enter, closing on Escape, and the silenced keyboard while it is open.
#include "game/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/chat.h"
#include "game_fixture.h"
#include "input/globals.h"
#include "input/scheme.h"
#include "lockstep/control_queries.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/setup.h"

namespace {

using gametest::GameWorld;

constexpr int key_t = 'T';
constexpr int key_x = 'X';

class ChatLine : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        start_named("Ann");
        ASSERT_TRUE(dp_host(-1));
        dp_player_set_count(1);  // single play: a lobby of one slot
        ASSERT_TRUE(dp_start());
        step(2);
    }
    static bool open() { return !(g_dp_keyboard_is_enabled > 0.5); }
    static obj_dp& host() { return *rt::first<obj_dp>(); }
    static void press(int key) {
        rt::devices_key(key, true);
        step();
    }
    static void release(int key) {
        rt::devices_key(key, false);
        step();
    }
};

TEST_F(ChatLine, OpensOncePerPressAndStartsEmpty) {
    rt::devices_text("t");
    press(key_t);
    EXPECT_TRUE(open());
    EXPECT_EQ(rt::keyboard_string(), "");
    step(3);  // held: still one opening, and the line stays open
    EXPECT_TRUE(open());
    release(key_t);
    press(key_t);  // a press while open changes nothing
    EXPECT_TRUE(open());
    tap(rt::vk_escape);
    EXPECT_FALSE(open());
    // Held through the closing, the key must go up before it opens the line again.
    step(2);
    EXPECT_FALSE(open());
    release(key_t);
    press(key_t);
    EXPECT_TRUE(open());
}

TEST_F(ChatLine, CutsAt100AndSendsOnEnter) {
    press(key_t);
    release(key_t);
    rt::devices_text(std::string(150, 'a'));
    step();
    EXPECT_EQ(rt::keyboard_string(), std::string(100, 'a'));
    rt::keyboard_string() = "hi there";
    tap(rt::vk_enter);
    EXPECT_FALSE(open());
    step(4);  // the text rides in the next state and is shown in the frame that plays it
    EXPECT_EQ(g_chat_grid[0].text, "Ann:hi there");
}

// Enter sends a line that is not empty, Escape drops it; both released in one step still send.
TEST_F(ChatLine, ClosingTheLine) {
    const struct {
        const char* typed;
        std::vector<int> keys;
        const char* shown;
    } cases[] = {
        {"", {rt::vk_enter}, ""},
        {"dropped", {rt::vk_escape}, ""},
        {"both", {rt::vk_escape, rt::vk_enter}, "Ann:both"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        press(key_t);
        release(key_t);
        ASSERT_TRUE(open());
        rt::keyboard_string() = c.typed;
        for (int k : c.keys) rt::devices_key(k, true);
        step();
        for (int k : c.keys) rt::devices_key(k, false);
        step();
        EXPECT_FALSE(open());
        step(4);
        EXPECT_EQ(g_chat_grid[0].text, c.shown);
    }
}

TEST_F(ChatLine, KeyBoundControlsReadZeroWhileOpen) {
    rt::devices_key(key_x, true);
    step(4);
    EXPECT_EQ(dp_button_check(0, dp_button_shoot), 1);
    press(key_t);
    step(4);
    EXPECT_EQ(dp_button_check(0, dp_button_shoot), 0);
    tap(rt::vk_escape);
    step(4);
    EXPECT_EQ(dp_button_check(0, dp_button_shoot), 1);
}

TEST_F(ChatLine, AnAnalogueValueBelowOneIsNoPress) {
    auto s = dp_scheme_create();
    dp_scheme_set_button(s, dp_button_chat, "0.7");
    dp_player_set_scheme(0, s);
    step(3);
    EXPECT_DOUBLE_EQ(host().chat_val1, 0.7);
    EXPECT_FALSE(open());
    // 0.7 counts as held (above 0.5), so going to 1 from it is no press either.
    dp_scheme_set_button(s, dp_button_chat, "1");
    step();
    EXPECT_FALSE(open());
    dp_scheme_set_button(s, dp_button_chat, "0");
    step();
    dp_scheme_set_button(s, dp_button_chat, "1");
    step();
    EXPECT_TRUE(open());
}

TEST_F(ChatLine, WithoutALocalPlayerTheLineIsLeftAsItIs) {
    press(key_t);
    ASSERT_TRUE(open());
    const double uid = g_dp_local_uid;
    g_dp_local_uid = 99;
    tap(rt::vk_escape);
    EXPECT_TRUE(open());
    g_dp_local_uid = uid;
}

TEST_F(ChatLine, TheEndOfTheMatchClosesTheLine) {
    press(key_t);
    ASSERT_TRUE(open());
    dp_reset();
    step();
    EXPECT_FALSE(open());
    EXPECT_EQ(host().chat_val1, 0);
    // A Chat key held when a match starts counts as a press in its first step.
    ASSERT_TRUE(dp_host(-1));
    ASSERT_TRUE(dp_start());
    step();
    EXPECT_TRUE(open());
}

}  // namespace
