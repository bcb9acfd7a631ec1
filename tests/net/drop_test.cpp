// The server's kick, and its letting go of a lobby member gone silent or whose link it closed,
// as the machine let go, the other peers and the lobby see it.
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "net/frame.h"
#include "net/let_go.h"
#include "net/link_io.h"
#include "net/lobby.h"
#include "net_fixture.h"
#include "net/silence.h"
#include "runtime/clock.h"
#include "runtime/network.h"

namespace nettest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<Bytes>;

std::vector<double> departed;

// The host (uid 1) with its own player in slot 0 and a lobby of four slots.
class Drop : public NetMachine {
  protected:
    void SetUp() override {
        NetMachine::SetUp();
        departed.clear();
        ASSERT_TRUE(dp_host(-1));
    }
    void TearDown() override {
        NetMachine::TearDown();
        rt::network_destroy_all();
    }
    // A current link for the machine of `uid` over a real loopback socket, whose datagrams
    // reach `inbox`, a socket of the test's.
    dp_link_ref socket_link(double uid) {
        inbox = rt::network_create_socket_ext(rt::network_socket_udp, 0);
        const int out = rt::network_create_socket(rt::network_socket_udp);
        const dp_link_ref l = dp_link_create(out, "127.0.0.1", rt::network_local_port(inbox));
        l->uid = uid;
        g_dp_net_current_list.push_back(l);
        return l;
    }
    // The messages that reached the inbox, waiting up to 200 ms for the first.
    Messages received() const {
        Messages got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (got.empty() && std::chrono::steady_clock::now() < until) {
            rt::network_poll([&](const rt::NetworkEvent& e) {
                if (e.id != inbox) return;
                const std::uint8_t* d = rt::buffer_data(e.buffer);
                got.emplace_back(d + 11, d + e.size - 4);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
    int inbox = -1;
};

TEST_F(Drop, TheOnlyPlayerOfAMachineTakesItsLinkAlong) {
    occupy(1, 2);
    occupy(2, 3);
    const dp_link_ref two = socket_link(2);
    const dp_link_ref three = add_link(3);
    g_dp_lobby_on_departure = [](double uid) {
        departed.push_back(uid);
        // The lobby hears of it before the machine is told.
        EXPECT_FALSE(g_dp_net_current_list.front()->destroyed);
    };
    EXPECT_TRUE(dp_player_drop(1));
    EXPECT_EQ(departed, (std::vector<double>{2}));
    EXPECT_EQ(received(), (Messages{{229, 236}})) << "told why, and no leaving notice";
    EXPECT_EQ(g_dp_net_current_list, (std::vector<dp_link_ref>{three}));
    // Out of the lobby, but its link stays open a while, so the word reaches it.
    EXPECT_FALSE(two->destroyed);
    EXPECT_EQ(dp_net_let_go_find(two->socket, two->url, two->port), two);
    EXPECT_EQ(unsent(*three), (Messages{{245, 2, 0, 0, 0}, {201, 1}}));
    EXPECT_FALSE(g_dp_player_list[1]);
}

// A member silent for the limit, or whose link this machine closed (however much it still
// sends), is let go as a kicked one is: the game hears of it, the others learn it left, its
// slot is free; the silent one is told why, the closed one hears nothing more of us.
TEST_F(Drop, AMemberSilentOrWhoseLinkWasClosedIsLetGo) {
    rt::clock_use_virtual(true);
    for (const bool closed : {false, true}) {
        rt::clock_reset();
        ASSERT_TRUE(dp_host(-1));
        g_dp_net_is_online = true;
        departed.clear();
        occupy(1, 2);
        occupy(2, 3);
        const dp_link_ref two = socket_link(2);
        const dp_link_ref three = add_link(3);
        g_dp_lobby_on_departure = [](double uid) { departed.push_back(uid); };
        if (closed) {
            dp_link_destroy(two);
            for (std::int64_t q = 0; q < 3; ++q) hear_probe_frame(two, q);  // it sends on
        } else {
            rt::wait_ms(dp_net_silence_limit + 1);
            three->last_receive_time = dp_getTimer();  // three plays on
        }
        dp_net_update();
        EXPECT_EQ(departed, (std::vector<double>{2})) << closed;
        const Messages told = closed ? Messages{} : Messages{{229, 236}};
        EXPECT_EQ(received(), told) << closed;
        EXPECT_EQ(g_dp_net_current_list, (std::vector<dp_link_ref>{three})) << closed;
        EXPECT_EQ(unsent(*three), (Messages{{245, 2, 0, 0, 0}, {201, 1}})) << closed;
        EXPECT_FALSE(g_dp_player_list[1]) << closed;
        EXPECT_TRUE(g_dp_player_list[2]) << closed;
        g_dp_lobby_on_departure = nullptr;
        rt::network_destroy_all();
    }
    rt::clock_use_virtual(false);
}

TEST_F(Drop, EachCase) {
    struct Case {
        const char* what;
        bool server;
        int slot;
        bool want;
        Messages sent;  // what the link of machine 2, which keeps its slots, was sent
    };
    const Case cases[] = {
        {"one of two players of a machine", true, 1, true, {{201, 1}}},
        {"a machine without a link", true, 2, true, {{245, 3, 0, 0, 0}, {201, 2}}},
        {"the host's own player", true, 0, true, {{201, 0}}},
        {"an empty slot", true, 4, false, {}},
        {"out of range", true, 9, false, {}},
        {"asked by a client", false, 1, false, {}},
    };
    for (const Case& c : cases) {
        dp_reset();
        ASSERT_TRUE(dp_host(-1));
        occupy(1, 2);
        occupy(3, 2);
        occupy(2, 3);
        const dp_link_ref two = add_link(2);
        g_dp_net_is_server = c.server;
        EXPECT_EQ(dp_player_drop(c.slot), c.want) << c.what;
        EXPECT_EQ(unsent(*two), c.sent) << c.what;
        if (c.want) {
            EXPECT_FALSE(g_dp_player_list[c.slot]) << c.what;
        }
        EXPECT_EQ(g_dp_net_current_list, (std::vector<dp_link_ref>{two})) << c.what;
    }
}

}  // namespace
}  // namespace nettest
