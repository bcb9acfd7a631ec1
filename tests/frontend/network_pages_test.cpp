// The host, join, connecting and error pages as a player meets them, over the library's real
// host and join on loopback: the port field's focus and typing, ports outside 1 .. 65535 refused
// with the error page and nothing saved, a taken port leaving everything as it was, hosting
// saving its port, a join saving its address only once the lobby is entered (not when refused,
// timed out or given up), the blinking connecting label and the error page's acknowledgement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "frontend/library_handlers.h"
#include "frontend/menu_engine.h"
#include "frontend/menu_pages.h"
#include "game/profile.h"
#include "game/uber_cont.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "menu_fixture.h"
#include "net/link.h"
#include "net/lobby.h"
#include "net/match.h"
#include "net/net.h"
#include "runtime/clock.h"

namespace {

using testproc::free_udp_port;
using testproc::SilentPort;

class NetworkPages : public menutest::MenuWorld {
  protected:
    // Play, then Host (item 2) or Join (item 3).
    MultiMenu* page(int item) {
        MultiMenu* m = multi();
        settle();
        press({rt::vk_enter});
        for (int i = 0; i < item; ++i) press({rt::vk_down});
        press({rt::vk_enter});
        return m;
    }
    // The page the menu shows over its own in this frame: what its Draw chose.
    static std::string caption(MultiMenu& m) { return m.menu_caption; }
    static void type(const std::string& text) {
        rt::devices_text(text);
        step();
    }
    static void clear_typed() {
        while (!rt::keyboard_string().empty()) {
            rt::devices_backspace();
            step();
        }
    }
    // The join page: the address (when given) and the port typed, then Connect.
    MultiMenu* connect_to(int port, const std::string& address = "") {
        MultiMenu* m = page(3);
        if (!address.empty()) {
            clear_typed();
            type(address);
        }
        press({rt::vk_down});
        clear_typed();
        type(std::to_string(port));
        press({rt::vk_down});
        press({rt::vk_enter});
        return m;
    }
    static std::string label(MetaMenu& m, int id, int item) {
        m.menu_type = item_button;
        return menu_page_find(id)(m, item, 0).text;
    }
};

TEST_F(NetworkPages, TheHostPortFieldTakesTheNumberAtTheStartOfTheText) {
    MultiMenu* m = page(2);
    ASSERT_EQ(m->menu, page_host);
    EXPECT_EQ(caption(*m), "Host");
    // The cursor is on the field, which took focus on entry.
    EXPECT_EQ(rt::keyboard_string(), "5394");
    EXPECT_EQ(label(*m, page_host, 0), "Port: 5394");
    EXPECT_EQ(label(*m, page_host, 1), "Start");
    type("1");
    EXPECT_EQ(m->host_port, 53941);
    clear_typed();
    EXPECT_EQ(m->host_port, 0);  // an empty field reads 0 ...
    type("7");
    type("0");
    type("a");
    type("1");
    EXPECT_EQ(m->host_port, 70);
    EXPECT_EQ(rt::keyboard_string(), "70a1");
    EXPECT_EQ(label(*m, page_host, 0), "Port: 70");
    press({rt::vk_escape});
    EXPECT_EQ(m->menu, page_play);
}

TEST_F(NetworkPages, PortsOutsideTheRangeAreRefusedAndNothingIsSaved) {
    for (const char* typed : {"", "0", "-5", "65536", "80.5", "x12"}) {
        SCOPED_TRACE(typed);
        for (int item : {2, 3}) {
            MultiMenu* m = page(item);
            if (item == 3) press({rt::vk_down});  // the join page's port field
            clear_typed();
            type(typed);
            press({rt::vk_down});
            if (item == 3) {
                EXPECT_EQ(m->menu_opt[page_join], 2);
            }
            press({rt::vk_enter});
            EXPECT_FALSE(dp_lobby_get_is_active());
            EXPECT_FALSE(dp_get_is_online());
            EXPECT_FALSE(dp_get_is_connecting());
            EXPECT_EQ(m->error, bad_port_text);
            step();
            EXPECT_EQ(caption(*m), bad_port_text);  // the error page
            EXPECT_EQ(label(*m, page_error, 0), "Return to menu");
            press({rt::vk_enter});
            EXPECT_EQ(m->error, "");
            step();
            EXPECT_EQ(caption(*m), item == 2 ? "Host" : "Join");
            EXPECT_FALSE(exists("settings.ini"));
            m->instance_destroy();
            step();
        }
    }
}

TEST_F(NetworkPages, StartHostsSavesThePortAndShowsTheLobby) {
    const int port = free_udp_port();
    MultiMenu* m = page(2);
    clear_typed();
    type(std::to_string(port));
    press({rt::vk_down});
    press({rt::vk_enter});
    EXPECT_TRUE(dp_lobby_get_is_active());
    EXPECT_TRUE(dp_get_is_server());
    EXPECT_TRUE(dp_get_is_online());
    EXPECT_EQ(rt::keyboard_string(), "");
    EXPECT_NE(read("settings.ini").find("[hostgame]\r\nport=\"" + std::to_string(port) + "\""),
              std::string::npos)
        << read("settings.ini");
    // The lobby over the host page: the delay, four slots and Start.
    m->menu_opt[page_lobby] = 5;
    step();
    EXPECT_EQ(m->menu, page_host);
    EXPECT_EQ(label(*m, page_lobby, 0), "Input delay: 60ms");
    EXPECT_EQ(label(*m, page_lobby, 5), "Start");
    // Back leaves the lobby: the host page again, the port kept, offline again.
    press({rt::vk_escape});
    EXPECT_FALSE(dp_lobby_get_is_active());
    EXPECT_FALSE(dp_get_is_online());
    step();
    EXPECT_EQ(caption(*m), "Host");
    EXPECT_EQ(m->host_port, port);
}

TEST_F(NetworkPages, ATakenPortLeavesThePageTheTextAndTheFileAsTheyWere) {
    SilentPort taken;
    MultiMenu* m = page(2);
    clear_typed();
    type(std::to_string(taken.port()));
    press({rt::vk_down});
    press({rt::vk_enter});
    EXPECT_FALSE(dp_lobby_get_is_active());
    EXPECT_EQ(m->error, "");
    EXPECT_EQ(rt::keyboard_string(), std::to_string(taken.port()));
    EXPECT_FALSE(exists("settings.ini"));
    step();
    EXPECT_EQ(caption(*m), "Host");
}

TEST_F(NetworkPages, TheJoinPageEditsAddressAndPort) {
    write("settings.ini", "[joingame]\r\nurl=\"example.invalid\"\r\nport=\"6000\"\r\n");
    MultiMenu* m = page(3);
    ASSERT_EQ(m->menu, page_join);
    EXPECT_EQ(caption(*m), "Join");
    EXPECT_EQ(rt::keyboard_string(), "example.invalid");
    EXPECT_EQ(label(*m, page_join, 0), "Address: example.invalid");
    EXPECT_EQ(label(*m, page_join, 1), "Port: 6000");
    EXPECT_EQ(label(*m, page_join, 2), "Connect");
    clear_typed();
    type("localhost");
    EXPECT_EQ(m->join_url, "localhost");
    press({rt::vk_down});
    EXPECT_EQ(rt::keyboard_string(), "6000");
    type("1");
    EXPECT_EQ(m->join_port, 60001);
}

TEST_F(NetworkPages, AJoinTimesOutWithoutSavingAndTheErrorReturnsToTheJoinPage) {
    SilentPort silent;
    MultiMenu* m = connect_to(silent.port());
    EXPECT_TRUE(dp_get_is_connecting());
    EXPECT_EQ(rt::keyboard_string(), "");
    step();
    EXPECT_EQ(caption(*m), "");  // the connecting page has no caption
    // The dashes come and go every 300 ms of the clock.
    const double t0 = rt::current_time();
    const std::string first = label(*m, page_connecting, 0);
    EXPECT_TRUE(first == " Connecting " || first == "- Connecting -") << first;
    while (rt::current_time() < t0 + 300) step();
    EXPECT_NE(label(*m, page_connecting, 0), first);
    // Nothing answers: 7 seconds later the error page.
    for (int i = 0; i < 400 && m->error.empty(); ++i) step();
    EXPECT_EQ(m->error, "Connection timed out.");
    EXPECT_FALSE(dp_get_is_connecting());
    EXPECT_FALSE(dp_get_is_online());
    step();
    EXPECT_EQ(caption(*m), "Connection timed out.");
    press({rt::vk_escape});  // Back acknowledges too
    EXPECT_EQ(m->error, "");
    step();
    EXPECT_EQ(caption(*m), "Join");
    EXPECT_FALSE(exists("settings.ini"));
}

TEST_F(NetworkPages, BackOnTheConnectingPageGivesTheJoinUpAndSavesNothing) {
    SilentPort silent;
    MultiMenu* m = connect_to(silent.port());
    ASSERT_TRUE(dp_get_is_connecting());
    ASSERT_TRUE(dp_get_is_online());
    press({rt::vk_escape});
    EXPECT_FALSE(dp_get_is_connecting());
    EXPECT_FALSE(g_dp_net_server_link);
    // Nobody is left to play with: this machine is offline again.
    EXPECT_FALSE(dp_get_is_online());
    step(10);
    EXPECT_EQ(caption(*m), "Join");
    EXPECT_FALSE(exists("settings.ini"));
}

// A machine that gave a join up plays offline again, so the time spent in the menus afterwards
// reaches the profile like any other.
TEST_F(NetworkPages, AfterAJoinGivenUpTheTotalsAreKeptAgain) {
    SilentPort silent;
    connect_to(silent.port());
    ASSERT_TRUE(dp_get_is_connecting());
    press({rt::vk_escape});
    UberCont* uc = rt::first<UberCont>();
    ASSERT_NE(uc, nullptr);
    uc->mins = 7;
    profile_totals_keep();
    EXPECT_NE(read("profile.ini").find("mins=\"7\""), std::string::npos) << read("profile.ini");
}

TEST_F(NetworkPages, TheJoinIsSavedWhenTheLobbyIsEntered) {
    SilentPort host;
    connect_to(host.port(), "localhost");
    ASSERT_TRUE(dp_get_is_connecting());
    step(20);
    EXPECT_FALSE(exists("settings.ini"));  // sent is not admitted
    // The host lets this machine in: its link is no longer connecting, the lobby opens.
    g_dp_net_server_link->connecting = false;
    dp_lobby_open();
    step();
    EXPECT_NE(read("settings.ini").find("[joingame]\r\nurl=\"localhost\"\r\nport=\"" +
                                        std::to_string(host.port()) + "\""),
              std::string::npos)
        << read("settings.ini");
}

TEST_F(NetworkPages, ErrorTextsOfTheLobbyAndTheirAcknowledgement) {
    MultiMenu* m = multi();
    settle();
    const struct {
        const char* key;
        const char* address;  // of a start given up, who did not answer (none on a joiner)
        const char* text;
    } cases[] = {{"version_mismatch", "127.0.0.1", "Version missmatch."},
                 {"connection_timeout", "127.0.0.1", "Connection timed out."},
                 {"dropped_by_host", "127.0.0.1", "Disconnected by host."},
                 {"host_left", "127.0.0.1", "The host has left."},
                 {"start_timeout", "", "The start failed."},
                 {"start_timeout", "Ann and Bob", "The start failed: Ann and Bob did not answer."},
                 {"server_full", "127.0.0.1", "server_full"},
                 {"error_240", "127.0.0.1", "error_240"}};
    for (const auto& c : cases) {
        dp_handle_lobby_error(c.key, c.address, 5394);
        step();
        EXPECT_EQ(caption(*m), c.text);
        EXPECT_EQ(scrMenuError(*m, -1, 0).count, 1);
        press({rt::vk_enter});
        EXPECT_EQ(m->error, "");
        step();
        EXPECT_EQ(caption(*m), "VARROWICK");
    }
}

}  // namespace
