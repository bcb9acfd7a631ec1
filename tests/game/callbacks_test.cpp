// The game's answers to the library: match start, the frame handler with its setup messages and
// chat texts, departures, desyncs and lobby errors.
#include "game/callbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/chat.h"
#include "frontend/menu_objects.h"
#include "game/settings.h"
#include "game/setup_buffer.h"
#include "game_fixture.h"
#include "input/globals.h"
#include "input/scheme.h"
#include "lockstep/flow.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "runtime/buffer.h"
#include "runtime/debug.h"
#include "runtime/strings.h"

namespace {

using gametest::GameWorld;

class Callbacks : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        start_named("Ann");
        ASSERT_EQ(rt::room(), rm_menu);
    }
    // A further player of this machine in a slot, as the lobby makes one.
    static void occupy(int slot, const std::string& alias, double uid = g_dp_local_uid) {
        dp_player_ref p = dp_player_create();
        p->uid = uid;
        p->alias = alias;
        if (static_cast<int>(g_dp_player_list.size()) <= slot) dp_player_set_count(slot + 1);
        g_dp_player_list[slot] = p;
    }
    // The match rules and the chat as something else, so a start must reset them.
    static void spoil() {
        g_conf_startwep = 9;
        g_conf_nextwep_other = 9;
        g_conf_nextwep_self = 9;
        g_conf_multimode = 9;
        g_conf_respawn = 9;
        bulhit = 0;
        scrChatAdd("old");
    }
    static void expect_reset_rules() {
        EXPECT_EQ(g_conf_startwep, 1);
        EXPECT_EQ(g_conf_nextwep_other, 4);
        EXPECT_EQ(g_conf_nextwep_self, 1);
        EXPECT_EQ(g_conf_multimode, 0);
        EXPECT_EQ(g_conf_respawn, 0);
        EXPECT_EQ(bulhit, 10);
        EXPECT_EQ(g_chat_grid[0].text, "");
        EXPECT_EQ(rt::room_speed, 100);
    }
    // A game buffer of these bytes, riding in the slot's current state.
    static void ride(int slot, const std::vector<int>& bytes) {
        const int b = rt::buffer_create(static_cast<int>(bytes.size()), rt::buffer_grow, 1);
        for (int v : bytes) rt::buffer_write(b, rt::buffer_u8, v);
        g_dp_player_list.at(slot)->currentState->buffers.push_back(b);
    }
    static std::vector<int> online_message(int character) {
        std::vector<int> bytes = {1, character & 0xFF};
        bytes.resize(2 + progress_record_size, 0);
        return bytes;
    }
};

TEST_F(Callbacks, ASingleSlotStartTakesTheSingleSchemeAndNoMarker) {
    write("settings.ini", "[controls]\r\n0=\"1\"\r\n");
    settings_read(*controller());
    rt::instance_create(0, 0, obj_VersusMode);
    rt::instance_create(50, 60, obj_MultiMenu);
    controller()->char_ = 5;
    spoil();
    ASSERT_TRUE(dp_host(-1));
    dp_player_set_count(1);
    ASSERT_TRUE(dp_start());
    EXPECT_EQ(dp_player_get_scheme(0), ::scheme.at(1));  // "Keyboard"
    EXPECT_FALSE(rt::instance_exists(obj_ModeMarker));
    EXPECT_FALSE(rt::instance_exists(obj_MultiMenu));
    const GameMenu* menu = rt::first<GameMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->x, 50);
    EXPECT_EQ(menu->y, 60);
    EXPECT_EQ(menu->noinput, dp_get_delay() + 3);
    expect_reset_rules();
    EXPECT_EQ(dp_skin[0], -1);
    // The menu's alarm sends the setup message; its frame gives slot 0 the character.
    step(6);
    EXPECT_EQ(dp_skin[0], 5);
}

TEST_F(Callbacks, SeveralSlotsStartInCoopAndEachLocalSlotTakesItsOwnScheme) {
    rt::instance_create(0, 0, obj_MultiMenu);
    spoil();
    ASSERT_TRUE(dp_host(-1));  // four slots, this machine in slot 0
    occupy(2, "Bea");
    occupy(3, "Cy", 42);  // another machine's player
    g_dp_game_handlers.start();  // the game's start with the menus' part
    EXPECT_TRUE(rt::instance_exists(obj_CoopMode));
    EXPECT_EQ(rt::instance_number(obj_ModeMarker), 1);
    EXPECT_EQ(dp_player_get_scheme(0), ::scheme.at(1));  // entry 0 of scheme_multi
    EXPECT_EQ(dp_player_get_scheme(2), ::scheme.at(3));  // entry 2: by slot, not by order
    EXPECT_EQ(dp_player_get_scheme(3), nullptr);         // not this machine's
    expect_reset_rules();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dp_skin[i], -1);
}

// With the default files every slot's entry names a scheme of the table (slot 3 the second
// keyboard); an entry beyond the table (a settings.ini written for a longer controls.ini) gives
// a fresh scheme on the controls' own defaults, not one of the table's.
TEST_F(Callbacks, ASchemeIndexBeyondTheTableGivesAFreshDefaultScheme) {
    ASSERT_TRUE(dp_host(-1));
    for (int s = 1; s < 4; ++s) occupy(s, "P" + std::to_string(s));
    dp_handle_start();
    for (int s = 0; s < 4; ++s) EXPECT_EQ(dp_player_get_scheme(s), ::scheme.at(s + 1)) << s;
    scheme_multi.set(3, ::scheme.size());
    dp_handle_start();
    const auto fresh = dp_player_get_scheme(3);
    ASSERT_NE(fresh, nullptr);
    for (const auto& known : ::scheme) EXPECT_NE(fresh, known);
    for (int id = 0; id <= 10; ++id) EXPECT_FALSE(dp_scheme_get_button(fresh, id)) << id;
}

TEST_F(Callbacks, OneMessageDressesEverySlotOfItsMachine) {
    rt::instance_create(0, 0, obj_MultiMenu);
    controller()->char_ = 7;
    ASSERT_TRUE(dp_host(-1));
    occupy(1, "Bea");
    ASSERT_TRUE(dp_start());
    EXPECT_EQ(rt::room_speed, 100);
    step(6);
    EXPECT_EQ(dp_skin[0], 7);
    EXPECT_EQ(dp_skin[1], 7);
    EXPECT_EQ(dp_skin[2], -1);  // an empty slot
}

TEST_F(Callbacks, WithoutAnOutOfMatchMenuNoMarkerIsMade) {
    ASSERT_TRUE(dp_host(-1));
    occupy(1, "Bea");
    ASSERT_TRUE(dp_start());
    EXPECT_FALSE(rt::instance_exists(obj_ModeMarker));
    EXPECT_FALSE(rt::instance_exists(obj_GameMenu));
}

TEST_F(Callbacks, SetupMessagesAreReadOnlyWhenWhole) {
    ASSERT_TRUE(dp_host(-1));
    occupy(1, "Bea");
    ASSERT_TRUE(dp_start());
    step(3);
    dp_player_destroyStates(*g_dp_player_list[0]);  // nothing of the start's own messages
    const struct {
        bool online;
        std::vector<int> bytes;
        double skin;
        bool complains;
    } cases[] = {
        {false, {1, 7}, 7, false},
        {false, {1, 0xFF}, -1, false},  // -1: a random character
        {false, {1, 13}, -1, true},     // a character no player can choose
        {false, {1, 99}, -1, true},
        {false, {1}, 3, true},      // short: ignored
        {false, {2, 7}, 3, false},  // another kind: ignored
        {true, {1, 7}, 3, true},    // online without its progress record: ignored
        {true, online_message(12), 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        g_dp_player_list[0]->currentState = dp_state_create();
        dp_skin.set(0, 3);
        dp_skin.set(1, 3);
        g_dp_net_is_online = c.online;
        lines.clear();
        ride(0, c.bytes);
        dp_handle_step();
        EXPECT_EQ(dp_skin[0], c.skin);
        EXPECT_EQ(dp_skin[1], c.skin);
        EXPECT_EQ(saw("setup message"), c.complains);
    }
    g_dp_net_is_online = false;
}

TEST_F(Callbacks, ALaterSetupMessageOfAFrameIsStillApplied) {
    ASSERT_TRUE(dp_host(-1));
    ASSERT_TRUE(dp_start());
    step(3);
    g_dp_player_list[0]->currentState = dp_state_create();
    ride(0, {2, 9});
    ride(0, {1, 11});
    dp_handle_step();
    EXPECT_EQ(dp_skin[0], 11);
}

TEST_F(Callbacks, AnOnlineMessageMergesItsProgressRecord) {
    ASSERT_TRUE(dp_host(-1));
    ASSERT_TRUE(dp_start());
    step(3);
    g_dp_player_list[0]->currentState = dp_state_create();
    g_dp_net_is_online = true;
    // The record starts at byte 2: a crate total of 500 and the second area.
    std::vector<int> bytes = online_message(1);
    bytes[2] = 500 & 0xFF;
    bytes[3] = 500 >> 8;
    bytes[6] = 1;
    ride(0, bytes);
    rt::instance_activate_all();  // as the frame flow does before it calls the handler
    dp_handle_step();
    g_dp_net_is_online = false;
    EXPECT_EQ(controller()->crates, 500);
    EXPECT_EQ(controller()->levelmax, 1);
}

TEST_F(Callbacks, ChatTextsShowTheSendersAliasAndTheDesyncNotice) {
    ASSERT_TRUE(dp_host(-1));
    occupy(1, "Bea");
    ASSERT_TRUE(dp_start());
    step(3);
    g_dp_player_list[1]->currentState = dp_state_create();
    g_dp_player_list[1]->currentState->text = "hi all";
    dp_handle_step();
    EXPECT_EQ(g_chat_grid[0].text, "Bea:hi all");
    // The notice is also a debug line with the frame, for a report to show.
    std::vector<std::string> lines;
    rt::debug_set_sink([&](std::string_view l) { lines.emplace_back(l); });
    dp_handle_desync();
    rt::debug_set_sink(nullptr);
    EXPECT_EQ(g_chat_grid[0].text, "Desync!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Desync at frame " + rt::string(g_dp_current_frame) + " ");
}

TEST_F(Callbacks, LobbyTextsNeedNoAnswer) {
    dp_handle_lobby_text("hello", 0, 1);  // nothing to do
}

}  // namespace
