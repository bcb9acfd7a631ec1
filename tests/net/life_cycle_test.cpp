/*
 * Drives a match through its life by direct calls: dp_host opens a lobby, dp_start begins play or
 * asks the other machines to, and dp_reset or dp_reset_wrap ends it. The library keeps its state
 * in globals, so the tests set these by hand to reach a situation and read them back to judge the
 * call. A hook counts the starts, which tells a match that began from one only announced to a
 * remote machine.
 */
#include "net/match.h"

#include "lockstep/lockstep_fixture.h"
#include "lockstep/player_query.h"
#include "lockstep/setup.h"
#include "net/start.h"
#include "net_fixture.h"
#include "runtime/buffer.h"
#include "runtime/network.h"
#include "runtime/random.h"

namespace {

using nettest::unsent;

// Both counters sit at namespace scope because the lambdas that raise them capture nothing. They
// outlive a test, so each is zeroed before it is used.
int starts = 0;
int reloads = 0;

class LifeCycle : public LockstepTest {
  protected:
    void SetUp() override {
        LockstepTest::SetUp();
        dp_setup();
        starts = 0;
        g_dp_flow_on_start = [] { ++starts; };
    }
};

TEST_F(LifeCycle, HostWithoutASocket) {
    g_dp_player_local_alias = "Ann";
    EXPECT_TRUE(dp_host(-1, "secret"));
    // Port -1 opens a lobby with no socket and still succeeds.
    EXPECT_EQ(g_dp_net_password, "");  // no socket, no password
    EXPECT_TRUE(g_dp_net_is_server);
    EXPECT_TRUE(g_dp_lobby_isActive);
    EXPECT_DOUBLE_EQ(g_dp_flow_delay, 3);
    EXPECT_DOUBLE_EQ(g_dp_local_uid, 1);
    // The host took uid 1, so the next player to join gets 2.
    EXPECT_DOUBLE_EQ(g_dp_uid_next, 2);
    ASSERT_EQ(g_dp_player_list.size(), 4u);
    EXPECT_EQ(dp_player_get_alias(0), "Ann");
    EXPECT_DOUBLE_EQ(dp_player_count_active(), 1);
}

TEST_F(LifeCycle, AHostWhoseSocketFailsLeavesTheLibraryIdle) {
    // Another socket holds the port: the earlier lobby is gone all the same.
    const int taken = rt::network_create_socket_ext(rt::network_socket_udp, 0);
    ASSERT_GE(taken, 0);
    // Asking for port 0 let the system pick a free one. The socket stays open, so the second
    // dp_host below cannot bind the same port.
    const int port = rt::network_local_port(taken);
    ASSERT_TRUE(dp_host(-1));
    EXPECT_FALSE(dp_host(port, "pw"));
    EXPECT_TRUE(g_dp_player_list.empty());
    EXPECT_FALSE(g_dp_net_is_server);
    EXPECT_EQ(g_dp_net_password, "");
    EXPECT_TRUE(saw("Couldn't bind server to port " + std::to_string(port)));
    rt::network_destroy_all();
}

TEST_F(LifeCycle, LocalStartPlaysAtOnce) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_net_is_online = true;  // a lobby opened for the network, with local players only
    const std::uint64_t draws = rt::random_draw_count();
    EXPECT_TRUE(dp_start());
    EXPECT_DOUBLE_EQ(g_dp_flow_delay, 0);
    EXPECT_FALSE(g_dp_net_is_online);
    EXPECT_TRUE(g_dp_flow_is_active);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(saw("Starting in local mode."));
    EXPECT_EQ(rt::random_draw_count(), draws);  // seeded, not drawn
    // With the delay cut from 3 to 0 no state waits in the queue; the current one is already in
    // place.
    EXPECT_TRUE(g_dp_player_list[0]->stateQueue.empty());
    EXPECT_TRUE(g_dp_player_list[0]->currentState);
}

TEST_F(LifeCycle, OnlineStartBelongsToTheHost) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_player_list[2] = dp_player_create();
    g_dp_player_list[2]->uid = 2;
    // Without a socket, what is sent stays with the link, where unsent can read it.
    const dp_link_ref link = dp_link_create(std::nullopt, "127.0.0.1", 7002);
    link->uid = 2;
    g_dp_net_current_list.push_back(link);

    g_dp_net_is_server = false;
    EXPECT_FALSE(dp_start());
    EXPECT_TRUE(unsent(*link).empty());

    g_dp_net_is_server = true;
    EXPECT_TRUE(dp_start());
    // Exactly one message of one byte: a second copy or a longer message would fail here.
    EXPECT_EQ(unsent(*link), (std::vector<std::vector<std::uint8_t>>{{250}}));
    EXPECT_TRUE(saw("Sent start-packets."));
    EXPECT_FALSE(g_dp_flow_is_active);  // the handshake starts it later
    EXPECT_EQ(starts, 0);
}

TEST_F(LifeCycle, EveryStartClosesAHubClientStillOpen) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_hub_is_active = true;
    ASSERT_TRUE(dp_start());
    EXPECT_FALSE(g_dp_hub_is_active) << "a local start";

    // A client starts on the server's word: wait 0 ms, seed 5.
    dp_reset();
    g_dp_local_uid = 2;
    // Slot 0 stays null; the local player sits in slot 1, under the uid set above.
    g_dp_player_list.assign(2, nullptr);
    g_dp_player_list[1] = dp_player_create();
    g_dp_player_list[1]->uid = 2;
    g_dp_hub_is_active = true;
    const int b = rt::buffer_create(8, rt::buffer_grow, 1);
    rt::buffer_write(b, rt::buffer_s32, 0);
    rt::buffer_write(b, rt::buffer_s32, 5);
    // Writing left the position at the end, and the reader needs both numbers from the start.
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    dp_msg_reader in(b, 8);
    dp_net_start_handle(in);
    rt::buffer_delete(b);
    EXPECT_TRUE(g_dp_flow_is_active);
    EXPECT_FALSE(g_dp_hub_is_active) << "a start from the server";
}

TEST_F(LifeCycle, EmptySlotsRefusedOnlyWhenAsked) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_lobby_allow_empty_slots = false;
    EXPECT_FALSE(dp_start());
    // The host fills slot 0, so slot 1 is the first empty one. The refusal leaves the lobby
    // usable: the second dp_start needs no new dp_host.
    EXPECT_TRUE(saw("Can't start - slot #1 is empty."));
    EXPECT_FALSE(g_dp_flow_is_active);
    g_dp_lobby_allow_empty_slots = true;
    EXPECT_TRUE(dp_start());
}

TEST_F(LifeCycle, ResetTwiceIsHarmless) {
    ASSERT_TRUE(dp_host(-1));
    ASSERT_TRUE(dp_start());
    g_dp_flow_gameIsActivated = false;  // reset during a frozen step
    dp_reset();
    EXPECT_TRUE(g_dp_flow_gameIsActivated);
    EXPECT_FALSE(g_dp_flow_is_active);
    EXPECT_TRUE(g_dp_player_list.empty());
    EXPECT_DOUBLE_EQ(g_dp_local_uid, 0);
    EXPECT_FALSE(g_dp_net_is_server);
    EXPECT_FALSE(g_dp_lobby_isActive);
    EXPECT_DOUBLE_EQ(g_dp_flow_delay, 0);
    // Drops what the first reset logged, so that any line found below comes from the second.
    lines.clear();
    dp_reset();
    EXPECT_TRUE(g_dp_player_list.empty());
    EXPECT_FALSE(g_dp_flow_is_active);
    // lines.front() is evaluated only if the check fails, hence never on an empty list.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(LifeCycle, ResetWrapReloadsOnlyOnline) {
    reloads = 0;
    dp_reset_wrap([] { ++reloads; });
    EXPECT_EQ(reloads, 0);
    g_dp_net_is_online = true;
    dp_reset_wrap([] { ++reloads; });
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(g_dp_net_is_online);
}

}  // namespace
