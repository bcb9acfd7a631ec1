// The server's kick, as the kicked machine, the other peers and the lobby see it.
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "lockstep/player.h"
#include "net/lobby.h"
#include "net_fixture.h"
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
    EXPECT_TRUE(two->destroyed);
    EXPECT_EQ(g_dp_net_current_list, (std::vector<dp_link_ref>{three}));
    EXPECT_EQ(unsent(*three), (Messages{{245, 2, 0, 0, 0}, {201, 1}}));
    EXPECT_FALSE(g_dp_player_list[1]);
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
