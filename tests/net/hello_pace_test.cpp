// Hellos to a peer the host introduced that has not answered: every half second for the first
// ones, then at a slower pace for as long as the host keeps the peer in its lobby, so that two
// joiners whose path to each other was lost for a while meet once it clears. The pace is the
// address's, however many peers the host names there, and a peer named there again starts no
// new run of quick hellos. Nor does the link's budget of unasked bytes stop them: the requests a
// link sends a silent peer spend it within minutes, and the path may be closed for longer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lockstep/queries.h"
#include "net/link_budget.h"
#include "net/lobby_online.h"
#include "net/net_fixture.h"
#include "net/protocol.h"
#include "runtime/clock.h"
#include "runtime/network.h"

namespace nettest {
namespace {

class HelloPace : public NetMachine {
  protected:
    void TearDown() override {
        close_sockets();
        rt::clock_use_virtual(false);
        NetMachine::TearDown();
    }

    // This machine (uid 2) joined the host's lobby over a socket of its own; a port on
    // loopback nobody answers from.
    int joined() {
        rt::clock_use_virtual(true);
        rt::clock_reset();
        client_of(2);
        const int socket = rt::network_create_socket_ext(rt::network_socket_udp, 0);
        const int silent = rt::network_create_socket_ext(rt::network_socket_udp, 0);
        sockets_ = {socket, silent};
        g_dp_net_server_link->socket = socket;
        return rt::network_local_port(silent);
    }
    void named(double uid, int port) {
        dp_net_packet__peer_announce(g_dp_out, uid, "127.0.0.1", port, "x", true);
        deliver(g_dp_net_server_link);
    }
    void left(double uid) {
        deliver(g_dp_net_server_link, {245, static_cast<std::uint8_t>(uid), 0, 0, 0});
    }
    // Network steps 100 ms apart for ms: when each hello went (a byte each), on the test's
    // clock.
    static std::vector<double> hellos_for(double ms) {
        std::vector<double> at;
        for (double t = 0; t < ms; t += 100) {
            rt::wait_ms(100);
            const long long before = rt::network_bytes_sent();
            dp_net_mesh_update();
            for (long long n = rt::network_bytes_sent() - before; n > 0; --n) at.push_back(dp_getTimer());
        }
        return at;
    }

    // The sockets are the test's: no link closes them.
    void close_sockets() {
        for (const dp_link_ref& l : g_dp_net_current_list) l->socket.reset();
        for (const int s : sockets_) rt::network_destroy(s);
        sockets_.clear();
    }

  private:
    std::vector<int> sockets_;
};

// Unanswered for a minute, one peer or two the host named at one address: the first hellos
// every half second, then one every dp_net_hello_pace_ms, to the address as a whole, whatever
// is left of the link's budget. Once the host lets them go, none; a peer it names there again
// is greeted at the pace alone.
TEST_F(HelloPace, AnAddressThatNeverAnswersIsGreetedAtTheSlowerPaceWhileTheHostKeepsItsPeer) {
    struct Case {
        const char* what;
        std::vector<double> uids;  // the peers the host names at the address
        bool spent;                // the links' budgets are spent at once
    };
    const Case cases[] = {
        {"one peer", {3}, false},
        {"two peers at one address", {3, 4}, false},
        {"one peer, its link's budget spent", {3}, true},
    };
    const double pace = dp_net_hello_pace_ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        links.clear();
        const int port = joined();
        const long long before = rt::network_bytes_sent();
        for (const double uid : c.uids) named(uid, port);
        const long long first = rt::network_bytes_sent() - before;
        for (const dp_link_ref& l : g_dp_net_current_list) {
            if (c.spent && l != g_dp_net_server_link) dp_link_budget_spend(*l, dp_link_budget_room(*l));
        }
        const std::vector<double> at = hellos_for(60000);
        ASSERT_GE(first + static_cast<long long>(at.size()), dp_net_hellos_unanswered);
        // The quick ones: every half second at most per peer, all within 10 s.
        const std::size_t quick = static_cast<std::size_t>(dp_net_hellos_unanswered - first);
        EXPECT_LE(at[quick - 1], 10000);
        // Then the pace, to the end of the minute.
        ASSERT_GT(at.size(), quick) << "no hello after the first " << dp_net_hellos_unanswered;
        for (std::size_t i = quick; i < at.size(); ++i) {
            EXPECT_GE(at[i] - at[i - 1], pace) << "hello " << i;
            EXPECT_LE(at[i] - at[i - 1], pace + 500) << "hello " << i;
        }
        EXPECT_GE(at.back(), 60000 - pace - 500) << "the hellos stopped";
        // The host lets them go: nothing more goes there.
        for (const double uid : c.uids) left(uid);
        EXPECT_TRUE(hellos_for(10000).empty());
        // A peer named there again gets no new run of quick hellos.
        const long long again = rt::network_bytes_sent();
        named(9, port);
        const std::size_t said = static_cast<std::size_t>(rt::network_bytes_sent() - again) +
                                 hellos_for(10000).size();
        EXPECT_GE(said, 3u);
        EXPECT_LE(said, 5u);
        close_sockets();
    }
}

}  // namespace
}  // namespace nettest
