// Every label of every page lies wholly on the 240 x 160 screen, in every value it can take: the
// pages' items are walked through their values (control schemes, start weapons, match rules,
// levels and modes, names of 32 characters, trip times, long addresses, error texts), and for
// each the menu object alone is drawn on black four times, moved half a screen left, right, up
// and down, so that whatever it draws beyond an edge lands on the picture and is counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/library_handlers.h"
#include "frontend/menu_engine.h"
#include "frontend/menu_pages.h"
#include "game/globals.h"
#include "game/uber_cont.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "menu_fixture.h"
#include "net/link.h"
#include "net/lobby.h"
#include "net/match.h"
#include "net/net.h"
#include "runtime/draw.h"

namespace {

class LabelExtent : public menutest::MenuWorld {
  protected:
    void SetUp() override {
        MenuWorld::SetUp();
        rt::renderer_set_rasterize(true);
    }
    // The pixels the menu's Draw sets outside the screen.
    static int outside(MetaMenu& m) {
        struct Shift {
            double vx, vy;    // the view, half a screen off
            int x0, x1, y0, y1;  // where what lies beyond that edge lands
        };
        const Shift shifts[] = {{-120, 0, 0, 119, 0, 159},
                                {120, 0, 120, 239, 0, 159},
                                {0, -80, 0, 239, 0, 79},
                                {0, 80, 0, 239, 80, 159}};
        int n = 0;
        for (const Shift& s : shifts) {
            rt::draw_begin_room(s.vx, s.vy);
            rt::draw_clear(rt::c_black);
            m.on_draw();
            const std::uint32_t* px = rt::framebuffer_pixels();
            for (int y = s.y0; y <= s.y1; ++y) {
                for (int x = s.x0; x <= s.x1; ++x) n += (px[y * 240 + x] & 0xFFFFFF) != 0;
            }
            rt::draw_end_frame();
        }
        return n;
    }
    // The non-black pixels in the rows top..bottom of the menu drawn alone in place.
    static int drawn_in_rows(MetaMenu& m, int top, int bottom) {
        rt::draw_begin_room(0, 0);
        rt::draw_clear(rt::c_black);
        m.on_draw();
        const std::uint32_t* px = rt::framebuffer_pixels();
        int n = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = 0; x < 240; ++x) n += (px[y * 240 + x] & 0xFFFFFF) != 0;
        }
        rt::draw_end_frame();
        return n;
    }
    // Each item of the page selected in turn, every label checked in every frame.
    static void every_selection(MetaMenu& m, int page, int count, const std::string& what) {
        for (int sel = 0; sel < count; ++sel) {
            m.menu_opt[page] = sel;
            EXPECT_EQ(outside(m), 0) << what << ", item " << sel << " selected";
        }
    }
    GameMenu* match(int players) {
        multi();
        EXPECT_TRUE(dp_host(-1));
        dp_player_set_count(players);
        for (int k = 1; k < players; ++k) dp_lobby_slot_occupy(k);
        dp_start();
        for (int i = 0; i < 4; ++i) {
            if (GameMenu* g = rt::first<GameMenu>()) return g;
            step();
        }
        return nullptr;
    }
};

TEST_F(LabelExtent, OptionsInEverySchemeAndVolume) {
    MultiMenu* m = multi();
    ASSERT_TRUE(scrMenuChange(*m, page_options));
    UberCont* uc = controller();
    for (double v = 0; v < menu_scheme_count(); ++v) {
        scheme_single = v;
        every_selection(*m, page_options, 6, "scheme " + menu_scheme_name(v));
    }
    for (double level : {0.0, 1.0}) {
        uc->sounds = uc->music = level;
        every_selection(*m, page_options, 6, "volume " + std::to_string(level));
    }
    m->reset_in = 1;
    every_selection(*m, page_options, 6, "DELETE DATA in 1");
}

TEST_F(LabelExtent, ExtrasInEveryRuleAndStartWeapon) {
    GameMenu* g = match(2);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(scrMenuChange(*g, page_extras));
    UberCont* uc = controller();
    for (int w = 0; w <= 15; ++w) uc->gotwep.set(w, 1);
    for (double w = 0; w < 15; ++w) {
        g_conf_startwep = w;
        every_selection(*g, page_extras, 5, "start weapon " + std::to_string(w));
    }
    for (double v = 0; v <= 30; ++v) {
        g_conf_respawn = v;
        g_conf_nextwep_self = g_conf_nextwep_other = v <= 10 ? v : 10;
        g_conf_multimode = static_cast<int>(v) % 2;
        every_selection(*g, page_extras, 5, "rules at " + std::to_string(v));
    }
    // Alone: SELF SWITCH and S.Weapon, the weapon now its first item.
    dp_lobby_slot_release(1);
    for (double w = 0; w < 15; ++w) {
        g_conf_startwep = w;
        every_selection(*g, page_extras, 2, "alone, start weapon " + std::to_string(w));
    }
}

TEST_F(LabelExtent, LevelSelectInEveryLevelModeAndLock) {
    GameMenu* g = match(1);
    ASSERT_NE(g, nullptr);
    UberCont* uc = controller();
    for (double levelmax = 0; levelmax <= 2; ++levelmax) {
        for (double level = 0; level <= 2; ++level) {
            for (double modes = 1; modes <= 3; ++modes) {
                uc->levelmax = levelmax;
                uc->official = 1;
                uc->modemax.set(level, modes);
                uc->difficulty = modes + 1;
                g->level = level;
                every_selection(*g, page_level, 4,
                                "level " + std::to_string(level) + " of " +
                                    std::to_string(levelmax) + ", modes " + std::to_string(modes));
            }
        }
    }
}

TEST_F(LabelExtent, LevelSelectKeepsTheNewestChatLineAndTheHintClearOfItsItems) {
    GameMenu* g = match(1);
    ASSERT_NE(g, nullptr);
    for (int sel = 0; sel < 4; ++sel) {
        g->menu_opt[page_level] = sel;
        for (int i = 0; i < 10; ++i) g->on_draw();  // the band settles
        // The newest chat line's box spans rows 137 to 147; the hint line rows 153 to 159.
        EXPECT_EQ(drawn_in_rows(*g, 137, 152), 0) << "item " << sel << " selected";
        EXPECT_GT(drawn_in_rows(*g, 153, 159), 0) << "item " << sel << " selected";
    }
}

TEST_F(LabelExtent, TheLobbyWithLongNamesTripTimesAndEverySchemeOnline) {
    MultiMenu* m = multi();
    ASSERT_TRUE(dp_host(-1));
    g_dp_net_is_online = true;
    const std::string names[] = {"Cy", std::string(32, 'W'), std::string(32, 'm'),
                                 "Abcdefghijklmnopqrstuvwxyz012345"};
    const double trips[][2] = {{-1, 0}, {20, 20}, {20, -1}, {20, 999999}, {999999, 9999999}};
    for (const std::string& name : names) {
        for (const auto& t : trips) {
            remote(1, name, t[0], t[1]);
            remote(2, name, t[0], t[1]);
            for (double delay : {1.0, 255.0}) {
                dp_lobby_set_input_delay(delay);
                every_selection(*m, page_lobby, 6,
                                name + " at " + std::to_string(t[0]) + "/" + std::to_string(t[1]));
            }
        }
    }
    for (double v = 0; v < menu_scheme_count(); ++v) {
        scheme_multi.set(0, v);
        every_selection(*m, page_lobby, 6, "own scheme " + menu_scheme_name(v));
    }
    g_dp_net_is_online = false;
}

TEST_F(LabelExtent, TheLocalLobbyInEveryScheme) {
    MultiMenu* m = multi();
    ASSERT_TRUE(dp_host(-1));
    for (int k = 1; k < 4; ++k) dp_lobby_slot_occupy(k);
    for (double v = 0; v < menu_scheme_count(); ++v) {
        for (int k = 0; k < 4; ++k) scheme_multi.set(k, v);
        every_selection(*m, page_lobby, 5, "scheme " + menu_scheme_name(v));
    }
}

TEST_F(LabelExtent, HostJoinAndErrorPagesWithLongValuesAndEveryErrorText) {
    MultiMenu* m = multi();
    ASSERT_TRUE(scrMenuChange(*m, page_join));
    m->join_url = std::string(100, 'w') + ".example";
    m->join_port = 1e30;
    every_selection(*m, page_join, 3, "a long address and port");
    ASSERT_TRUE(scrMenuChange(*m, page_host));
    m->host_port = -123456789012345678.0;
    every_selection(*m, page_host, 2, "a long port");
    for (const char* e : {"Version missmatch.", "Connection timed out.", "Disconnected by host.",
                          "game_mismatch", "password_mismatch", "auth_failure", "server_full",
                          "game_in_progress", "error_4294967295", bad_port_text}) {
        m->error = e;
        EXPECT_EQ(outside(*m), 0) << e;
    }
    // A start given up names whoever did not answer, however long their names.
    const std::string name(32, 'W');
    m->error = lobby_error_text("start_timeout", name + ", " + name + " and " + name);
    EXPECT_EQ(outside(*m), 0) << m->error;
    EXPECT_TRUE(m->error.starts_with("The start failed: WWW")) << m->error;
    EXPECT_TRUE(m->error.ends_with("... did not answer.")) << m->error;
}

}  // namespace
