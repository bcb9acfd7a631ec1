// The pages of this build as a player meets them: main and play, the start of single and
// local play, level select, the extras and their markers, the lobby's labels, and the menus'
// part of a match start and of lobby errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/library_handlers.h"
#include "frontend/menu_engine.h"
#include "frontend/menu_pages.h"
#include "game/globals.h"
#include "game/sound_ids.h"
#include "game/weapons.h"
#include "lockstep/flow.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "menu_fixture.h"
#include "net/lobby.h"
#include "net/net.h"

namespace {

// Tests work on a page in two ways: by key presses, which pass through the menu's own input
// handling, or by calling a page function directly with a row and a direction, which skips it. The
// second way needs no waiting for ignored input frames.
class Pages : public menutest::MenuWorld {
  protected:
    // Between lock-step frames the game sleeps: a step or two more finds it awake.
    template <class T>
    static T* awake() {
        // Each miss costs one step, so an object that is not there yet gets a few chances to
        // appear. The result can still be null, so callers assert on it before use.
        for (int i = 0; i < 4; ++i) {
            if (T* t = rt::first<T>()) return t;
            step();
        }
        return nullptr;
    }
    // The labels a page gives this frame, with the kind of each item.
    static std::vector<std::string> labels(int id, MetaMenu& m,
                                           std::vector<int>* kinds = nullptr) {
        const menu_page page = menu_page_find(id);
        // Cleared first, so that whatever caption or hint is found afterwards was written by this
        // reading of the page and not by an earlier one.
        m.menu_caption = m.menu_hint = "";
        // Row -1 asks for the page as a whole and yields its row count; direction 0 in these calls
        // reads without stepping a value.
        const int n = static_cast<int>(page(m, -1, 0).count);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            // Reset before every row: a row that sets no kind of its own is then reported as a
            // button, not with the kind of the row above.
            m.menu_type = item_button;
            // Pages word the row under the cursor differently, so tests set menu_opt first to
            // choose which row gets the longer text or the hint.
            m.menu_selected = m.menu_opt[id] == i;
            out.push_back(page(m, i, 0).text);
            if (kinds) kinds->push_back(static_cast<int>(m.menu_type));
        }
        return out;
    }
    // Into the level select page of a single-player match, through the menus.
    GameMenu* single() {
        // Both Enter presses rely on the cursor resting on row 0 of its page. Starting the match
        // removes this menu, so m must not be used after the second press.
        MultiMenu* m = multi();
        settle();
        press({rt::vk_enter});  // Play
        EXPECT_EQ(m->menu, page_play);
        press({rt::vk_enter});  // Single
        EXPECT_TRUE(dp_get_is_playing());
        return awake<GameMenu>();
    }
};

TEST_F(Pages, TheMainPageLeadsToPlayAndBackTwiceEnds) {
    MultiMenu* m = multi();
    EXPECT_EQ(labels(page_main, *m),
              (std::vector<std::string>{"Play", "Stats", "Options", "Credits", "Exit"}));
    EXPECT_EQ(m->menu_caption, "VARROWICK");
    EXPECT_EQ(m->menu_hint, "Arrows/Enter to use menu");
    settle();
    press({rt::vk_up});
    EXPECT_EQ(m->menu_opt[page_main], 4);  // Up from "Play" is "Exit"
    // Down wraps from 4 to 0. Without it the cursor would already be on "Exit", and the next check
    // would pass even if Back did nothing.
    press({rt::vk_down});
    press({rt::vk_escape});
    EXPECT_EQ(m->menu_opt[page_main], 4);  // the first Back moves to "Exit"
    EXPECT_FALSE(rt::world_ended());
    rt::devices_key(rt::vk_escape, true);
    step();
    EXPECT_TRUE(rt::world_ended());  // the second leaves
}

TEST_F(Pages, ThePlayPageAndBack) {
    MultiMenu* m = multi();
    settle();
    press({rt::vk_enter});
    EXPECT_EQ(m->menu, page_play);
    EXPECT_EQ(labels(page_play, *m),
              (std::vector<std::string>{"Single", "Local", "Host", "Join", "HowTo", "Challenges"}));
    EXPECT_EQ(m->menu_caption, "Play");
    // Two steps down from row 0 reach row 2, "Host".
    press({rt::vk_down});
    press({rt::vk_down});
    press({rt::vk_enter});  // "Host"
    EXPECT_EQ(m->menu, page_host);
    press({rt::vk_escape});
    EXPECT_EQ(m->menu, page_play);
    press({rt::vk_escape});
    EXPECT_EQ(m->menu, page_main);
    // Neither entering the play page nor coming back moved the main page's cursor, so it is still
    // on "Play".
    EXPECT_EQ(m->menu_opt[page_main], 0);
}

TEST_F(Pages, SingleStartsAMatchOnTheLevelSelectPage) {
    GameMenu* g = single();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(rt::instance_exists(obj_MultiMenu));
    EXPECT_TRUE(dp_get_is_playing());
    EXPECT_EQ(dp_get_players(), 1);
    // A match for one player gets no mode marker.
    EXPECT_FALSE(rt::instance_exists(obj_ModeMarker));
    EXPECT_EQ(g->menu, page_level);
    // Three frames ignored (delay 0 + 3): a frame is two room steps now.
    const double before = g->level;
    press_in_match({rt::vk_right});
    EXPECT_EQ(g->level, before);
    // Four room steps are two more frames, which together with the first press use up the ignored
    // ones. The same key must then work.
    step(4);
    press_in_match({rt::vk_right});
    EXPECT_EQ(g->level, before + 1);
}

TEST_F(Pages, LocalOpensALobbyOfTwoLocalPlayers) {
    MultiMenu* m = multi();
    settle();
    press({rt::vk_enter});
    press({rt::vk_down});
    press({rt::vk_enter});
    EXPECT_TRUE(dp_lobby_get_is_active());
    EXPECT_EQ(m->menu, page_play);  // the lobby shows over the play page
    // The total counts slots, not people: two of the four are empty.
    EXPECT_EQ(dp_player_count_total(), 4);
    EXPECT_TRUE(dp_player_is_local(0));
    EXPECT_TRUE(dp_player_is_local(1));
    EXPECT_EQ(labels(page_lobby, *m),
              (std::vector<std::string>{"P1: Keyboard", "P2: Gamepad 1", "P3: Empty",
                                        "P4: Empty", "Start"}));
    // Back closes the lobby: the play page again.
    press({rt::vk_escape});
    EXPECT_FALSE(dp_lobby_get_is_active());
    EXPECT_EQ(m->menu, page_play);
}

TEST_F(Pages, LobbySlotsAreOccupiedAndReleasedByStepping) {
    MultiMenu* m = multi();
    ASSERT_TRUE(dp_host(-1));
    dp_lobby_slot_occupy(1);
    // Offline the lobby has no delay row, so row 2 is the third player. Only this row should offer
    // "(occupy?)"; the fourth, equally empty, should not.
    m->menu_opt[page_lobby] = 2;
    std::vector<int> kinds;
    std::vector<std::string> l = labels(page_lobby, *m, &kinds);
    EXPECT_EQ(l[2], "P3: Empty (occupy?)");
    EXPECT_EQ(kinds, (std::vector<int>{item_selector, item_selector, item_selector,
                                       item_selector, item_button}));
    // Stepping a slot runs in a ring: empty, scheme 0, up to the last scheme, then empty again.
    // Right from empty therefore takes scheme 0, and left from empty takes the last.
    scrMenuLobby(*m, 2, 1);  // Right: scheme 0
    EXPECT_TRUE(dp_player_is_local(2));
    EXPECT_EQ(labels(page_lobby, *m)[2], "P3: Default");
    scrMenuLobby(*m, 3, -1);  // Left: the last scheme
    EXPECT_EQ(labels(page_lobby, *m)[3], "P4: Keyboard 2");
    scrMenuLobby(*m, 2, -1);  // stepped left from scheme 0: released
    EXPECT_TRUE(dp_player_is_empty(2));
    scrMenuLobby(*m, 3, 1);  // right from the last scheme: released
    EXPECT_TRUE(dp_player_is_empty(3));
    // Two steps are needed because this slot starts at scheme 1. Had the first step emptied it,
    // the second would have taken it again with the last scheme.
    scrMenuLobby(*m, 0, -1);  // the first player too
    scrMenuLobby(*m, 0, -1);
    EXPECT_TRUE(dp_player_is_empty(0));
    // Occupying an occupied slot offline changes nothing.
    const dp_player_ref p1 = dp_player_at(1);
    dp_lobby_slot_occupy(1);
    EXPECT_EQ(dp_player_at(1), p1);
}

TEST_F(Pages, TheLobbyShowsDelayAndLatencyOnline) {
    MultiMenu* m = multi();
    ASSERT_TRUE(dp_host(-1));
    // Only the flag makes the lobby online here; no connection is made. It is a global, so the
    // test puts it back at its end.
    g_dp_net_is_online = true;
    dp_lobby_set_input_delay(1);
    remote(1, "Bo", 84, 130);
    remote(2, "Cy", -1, 0);
    // A slot with no player object must still get its row: delay, four players and "Start" make
    // the six rows checked below.
    g_dp_player_list[3] = nullptr;
    g_dp_net_current_list.clear();
    auto l1 = std::make_shared<dp_link>();
    l1->uid = 77;
    l1->rtt = 84;
    l1->mtt = 130;
    g_dp_net_current_list.push_back(l1);
    // Online the delay row comes first and moves the players down by one, so row 2 is now the
    // second player, whose row becomes a kick button.
    m->menu_opt[page_lobby] = 2;
    std::vector<int> kinds;
    const std::vector<std::string> l = labels(page_lobby, *m, &kinds);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0], "Input delay: 20ms[!]");
    EXPECT_EQ(m->menu_caption, "Delay is too low!");
    EXPECT_EQ(l[1], "P1: You (Keyboard)");
    // The label shows half of each round trip: 84 gives 42 and 130 gives 65.
    EXPECT_EQ(l[2], "P2: Bo (42ms; 65ms max; kick?)");
    EXPECT_EQ(kinds[0], item_selector);
    EXPECT_EQ(kinds[2], item_button);
    EXPECT_EQ(l[5], "Start");
    g_dp_net_is_online = false;
}

TEST_F(Pages, LatencyTextsAndTheDelayWarningEdge) {
    MultiMenu* m = multi();
    ASSERT_TRUE(dp_host(-1));
    g_dp_net_is_online = true;
    dp_lobby_set_input_delay(1);  // 20 ms
    struct Case {
        double rtt, mtt;
        const char* label;
        bool warn;
    };
    // The warning compares half the round trip with the 20 ms delay. 40 gives exactly 20 and does
    // not warn; 41 gives 20.5 and does, though the label still reads 20. A maximum below the
    // latency, as 10 is, is left out, and -1 stands for no measurement.
    const Case cases[] = {
        {-1, 0, "P2: Bo (no connection)", false},
        {40, 10, "P2: Bo (20ms)", false},
        {41, -1, "P2: Bo (20ms; missing links)", true},
        {84, 130, "P2: Bo (42ms; 65ms max)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        remote(1, "Bo", c.rtt, c.mtt);
        // With the cursor on the delay row the player's label carries no "kick?" ending.
        m->menu_opt[page_lobby] = 0;
        const std::vector<std::string> l = labels(page_lobby, *m);
        EXPECT_EQ(l[2], c.label);
        EXPECT_EQ(l[0], std::string("Input delay: 20ms") + (c.warn ? "[!]" : ""));
        EXPECT_EQ(m->menu_caption, c.warn ? "Delay is too low!" : "");
    }
    g_dp_net_is_online = false;
}

TEST_F(Pages, ALockedLevelIsGreyWithItsHintAndNoPlay) {
    GameMenu* g = single();
    ASSERT_NE(g, nullptr);
    // Only level 0 is open, so levels 1 and 2 are both locked.
    controller()->levelmax = 0;
    struct Case {
        double level;
        const char* hint;
    };
    const Case cases[] = {{1, "Score 10 on Construction Yard."}, {2, "Score 10 on Rocket Silo."}};
    for (const Case& c : cases) {
        g->level = c.level;
        scrMenuLevel(*g, -1, 0);
        EXPECT_EQ(g->menu_color, 8421504);  // every label starts grey
        EXPECT_EQ(level_select_hint(*g), c.hint);
        std::vector<int> kinds;
        labels(page_level, *g, &kinds);
        // Row 2 is "PLAY": on a locked level it is still listed but cannot be chosen.
        EXPECT_EQ(kinds[2], item_inactive);
    }
    // An open level shows its best score in place of the unlocking hint, and 0 when there is none
    // yet.
    g->level = 0;
    EXPECT_EQ(level_select_hint(*g), "best: 0");
    controller()->best.set(0, 12);
    EXPECT_EQ(level_select_hint(*g), "best: 12");
    // With the cursor on a mode item that has more to unlock, the hint says how.
    g->menu_opt[page_level] = 1;
    EXPECT_EQ(level_select_hint(*g), "Score 40 on normal to unlock SFMT!");
    // The value is the number of modes open on level 0. At 1 the hint names SFMT, at 2 ambush, and
    // at 3 nothing is left to unlock, so the best score returns.
    controller()->modemax.set(0, 2);
    EXPECT_EQ(level_select_hint(*g), "Score 20 on SFMT to unlock ambush!");
    controller()->modemax.set(0, 3);
    EXPECT_EQ(level_select_hint(*g), "best: 12");
    // Back to one open mode: with nothing to step to, the mode row must turn inactive in the kinds
    // below.
    controller()->modemax.set(0, 1);
    g->menu_opt[page_level] = 0;
    std::vector<int> kinds;
    EXPECT_EQ(labels(page_level, *g, &kinds),
              (std::vector<std::string>{"        ", "MODE: normal", "PLAY", "EXTRAS"}));
    EXPECT_EQ(g->menu_caption, "LEVEL SELECT");
    EXPECT_EQ(kinds, (std::vector<int>{item_selector, item_inactive, item_button, item_button}));
}

TEST_F(Pages, LevelAndModeStepsWrapAndFallBack) {
    GameMenu* g = single();
    ASSERT_NE(g, nullptr);
    UberCont* uc = controller();
    // Levels 0, 1 and 2 get three, two and one open modes, so that each step to a higher level
    // lowers the highest mode allowed.
    uc->modemax.set(0, 3);
    uc->modemax.set(1, 2);
    uc->modemax.set(2, 1);
    g->level = 0;
    scrMenuLevel(*g, 0, -1);
    EXPECT_EQ(g->level, 2);
    scrMenuLevel(*g, 0, 1);
    EXPECT_EQ(g->level, 0);
    // Modes are numbered from 2, so a level with n open modes allows 2 to n + 1. On level 0 three
    // steps go 2, 3, 4 and back to 2.
    uc->difficulty = 2;
    for (const char* name : {"SFMT", "ambush", "normal"}) {
        scrMenuLevel(*g, 1, 1);
        EXPECT_EQ(scrDiffName(uc->difficulty), name);
    }
    // A mode not open on the new level falls to the highest one that is: 4 becomes 3 on level 1,
    // then 2 on level 2.
    uc->difficulty = 4;
    scrMenuLevel(*g, 0, 1);  // to level 1, two modes
    EXPECT_EQ(uc->difficulty, 3);
    scrMenuLevel(*g, 0, 1);  // to level 2, one mode
    EXPECT_EQ(uc->difficulty, 2);
    // The fraction is dropped, not rounded, since 3 would be SFMT. A number without a name gives
    // "mode" and the number.
    EXPECT_EQ(scrDiffName(2.7), "normal");
    EXPECT_EQ(scrDiffName(7), "mode7");
}

TEST_F(Pages, PlayStartsTheChosenLevel) {
    GameMenu* g = single();
    ASSERT_NE(g, nullptr);
    UberCont* uc = controller();
    uc->levelmax = 1;
    g->level = 1;
    // The level is recorded during this call, but the room is checked only after a further step.
    scrMenuLevel(*g, 2, 1);
    EXPECT_EQ(uc->lastlevel, 1);
    step();
    EXPECT_EQ(rt::room(), rm_level1);
}

TEST_F(Pages, ExtrasShowTwoItemsAloneAndFiveWithTwoPlayers) {
    GameMenu* g = single();
    ASSERT_NE(g, nullptr);
    // Alone, the rows about other players are missing, so the start weapon is row 1; with two
    // players it is row 4. Row numbers passed to scrMenuExtras must match the player count.
    EXPECT_EQ(labels(page_extras, *g),
              (std::vector<std::string>{"SELF SWITCH: 1", "S.Weapon: pistol"}));
    EXPECT_EQ(g->menu_caption, "EXTRAS");
    dp_player_set_count(2);
    dp_lobby_slot_occupy(1);
    std::vector<int> kinds;
    EXPECT_EQ(labels(page_extras, *g, &kinds),
              (std::vector<std::string>{"MODE: COOP", "RESPAWN: OFF", "SELF SWITCH: 1",
                                        "OTHER SWITCH: 4", "S.Weapon: pistol"}));
    EXPECT_EQ(kinds, std::vector<int>(5, item_selector));
    // Mode steps leave exactly one marker, of the new mode.
    scrMenuExtras(*g, 0, 1);
    EXPECT_EQ(rt::instance_number(obj_ModeMarker), 1);
    EXPECT_TRUE(rt::instance_exists(obj_VersusMode));
    scrMenuExtras(*g, 0, 1);
    EXPECT_EQ(rt::instance_number(obj_ModeMarker), 1);
    EXPECT_TRUE(rt::instance_exists(obj_CoopMode));
    // Wrapping rules.
    g_conf_respawn = 30;
    scrMenuExtras(*g, 1, 1);
    EXPECT_EQ(labels(page_extras, *g)[1], "RESPAWN: OFF");
    scrMenuExtras(*g, 1, -1);
    EXPECT_EQ(labels(page_extras, *g)[1], "RESPAWN: 30 SEC");
    // The weapon switch count runs from 0 to 10, so left from 0 wraps to 10.
    g_conf_nextwep_self = 0;
    scrMenuExtras(*g, 2, -1);
    EXPECT_EQ(labels(page_extras, *g)[2], "SELF SWITCH: 10");
    // Hints, for the selected item only.
    g->menu_opt[page_extras] = 2;
    g_conf_nextwep_self = 4;
    // Called only for its effect of filling menu_hint; the labels are not needed. The wording has
    // separate forms for 0, for 1 and for larger counts.
    labels(page_extras, *g);
    EXPECT_EQ(g->menu_hint, "Switch players' weapons once per every 4 crates they pick up.");
    g_conf_nextwep_self = 1;
    labels(page_extras, *g);
    EXPECT_EQ(g->menu_hint, "Switch players' weapons whenever they pick up a crate.");
    g_conf_nextwep_self = 0;
    labels(page_extras, *g);
    EXPECT_EQ(g->menu_hint, "Do not switch players' weapons when they pick up crates.");
}

TEST_F(Pages, TheStartWeaponWalksUnlockedWeaponsOnly) {
    GameMenu* g = single();
    ASSERT_NE(g, nullptr);
    UberCont* uc = controller();
    // Only weapon 1 is open. "None" is offered all the same, though entry 0 is closed too.
    for (int w = 0; w <= 15; ++w) uc->gotwep.set(w, w == 1 ? 1 : 0);
    g_conf_startwep = 1;
    for (const char* want : {"none", "pistol", "none"}) {
        scrMenuExtras(*g, 1, 1);
        EXPECT_EQ(labels(page_extras, *g)[1], std::string("S.Weapon: ") + want);
    }
    // The loop ended on "none"; a step left must pass all the closed weapons from the top down to
    // reach 1.
    scrMenuExtras(*g, 1, -1);
    EXPECT_EQ(g_conf_startwep, 1);
    // Everything unlocked, 15 too: 1 .. 14, then none; 15 is never offered.
    for (int w = 0; w <= 15; ++w) uc->gotwep.set(w, 1);
    g_conf_startwep = 0;
    std::vector<double> seen;
    // Fifteen steps make one full round: fourteen weapons and "none".
    for (int i = 0; i < 15; ++i) {
        scrMenuExtras(*g, 1, 1);
        seen.push_back(g_conf_startwep);
    }
    std::vector<double> want;
    for (int w = 1; w <= 14; ++w) want.push_back(w);
    want.push_back(0);
    EXPECT_EQ(seen, want);
}

TEST_F(Pages, BackFromLevelSelectEndsTheMatchForTheMainPage) {
    GameMenu* g = single();
    ASSERT_NE(g, nullptr);
    // Eight room steps are four frames, more than the three in which a new match menu ignores
    // keys.
    step(8);
    press_in_match({rt::vk_escape});
    EXPECT_FALSE(dp_get_is_playing());
    // The menu from before the match is gone, so this is a new one, and g no longer points to a
    // live menu.
    MultiMenu* m = rt::first<MultiMenu>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->menu, page_main);
    EXPECT_EQ(rt::room_speed, 50);
}

TEST_F(Pages, AnOnlineStartIsTheFirstLevelInNormalModeEverywhere) {
    multi();
    // Values that differ from the expected 2 and 0, so the checks fail if the start keeps what
    // this player last chose.
    controller()->difficulty = 4;
    controller()->lastlevel = 2;
    ASSERT_TRUE(dp_host(-1));
    g_dp_net_is_online = true;
    menu_handle_start();
    const GameMenu* g = rt::first<GameMenu>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->level, 0);
    EXPECT_EQ(controller()->difficulty, 2);
    // The ignored frames grow with the input delay; a single match, with delay 0, has just the 3.
    EXPECT_EQ(g->noinput, dp_get_delay() + 3);
    EXPECT_TRUE(rt::instance_exists(obj_CoopMode));
    g_dp_net_is_online = false;
}

TEST_F(Pages, AMenuMadeDuringAMatchBecomesTheMatchMenu) {
    GameMenu* g = single();
    ASSERT_NE(g, nullptr);
    // Not 0, so the check below shows that the new menu opens on the last level played.
    controller()->lastlevel = 1;
    const int again = rt::instance_create(0, 0, obj_MultiMenu);
    // The id returned is already dead, so code that creates this menu during a match must look the
    // new one up instead of using the id.
    EXPECT_FALSE(rt::instance_exists(again));  // replaced within its own Create
    EXPECT_EQ(rt::instance_number(obj_GameMenu), 2);
    const GameMenu* newest = rt::instance_get_as<GameMenu>(
        rt::instance_find(obj_GameMenu, 1));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->level, 1);
    EXPECT_EQ(newest->noinput, 2);
}

TEST_F(Pages, LobbyErrorsShowOnEveryMenu) {
    // No match is running here, so the first menu stays as it is and both kinds exist side by
    // side.
    const int a = rt::instance_create(0, 0, obj_MultiMenu);
    const int b = rt::instance_create(0, 0, obj_GameMenu);
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"version_mismatch", "Version missmatch."},
        {"connection_timeout", "Connection timed out."},
        {"dropped_by_host", "Disconnected by host."},
        {"server_full", "server_full"},
        {"error_12", "error_12"},
    };
    for (const auto& c : cases) {
        dp_handle_lobby_error(c.key, "10.0.0.1", 5394);
        EXPECT_EQ(rt::instance_get_as<MetaMenu>(a)->error, c.text);
        EXPECT_EQ(rt::instance_get_as<MetaMenu>(b)->error, c.text);
    }
}

}  // namespace
