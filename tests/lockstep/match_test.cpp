/*
 * Takes a lobby through hosting, starting and resetting, and checks the global state each call
 * leaves behind. The game's configuration is applied on top of the started library, which is why a
 * hosted lobby has four slots. A match with local players only begins inside dp_start, while one
 * with a remote player merely sends packets and waits. The start handler counts its calls, so the
 * tests can tell these two outcomes apart.
 */
#include "lockstep/match.h"

#include "fake_links.h"
#include "lockstep/player_query.h"
#include "lockstep/setup.h"
#include "lockstep_fixture.h"
#include "runtime/random.h"

namespace {

int starts = 0;
int reloads = 0;

class Match : public LockstepTest {
  protected:
    void SetUp() override {
        LockstepTest::SetUp();
        dp_setup();
        starts = 0;
        // Set after dp_setup, which writes the game's handlers itself and could overwrite a
        // counter installed earlier.
        g_dp_flow_on_start = [] { ++starts; };
    }
};

TEST_F(Match, HostWithoutASocket) {
    g_dp_player_local_alias = "Ann";
    EXPECT_TRUE(dp_host(-1, "secret"));
    EXPECT_EQ(g_dp_net_password, "");  // no socket, no password
    EXPECT_TRUE(g_dp_net_is_server);
    EXPECT_TRUE(g_dp_lobby_isActive);
    EXPECT_DOUBLE_EQ(g_dp_flow_delay, 3);
    EXPECT_DOUBLE_EQ(g_dp_local_uid, 1);
    EXPECT_DOUBLE_EQ(g_dp_uid_next, 2);
    ASSERT_EQ(g_dp_player_list.size(), 4u);
    EXPECT_EQ(dp_player_get_alias(0), "Ann");
    EXPECT_DOUBLE_EQ(dp_player_count_active(), 1);
}

TEST_F(Match, AHostWhoseSocketFailsLeavesTheLibraryIdle) {
    // Without a link layer no socket opens: the earlier lobby is gone all the same.
    ASSERT_TRUE(dp_host(-1));
    EXPECT_FALSE(dp_host(5394, "pw"));
    EXPECT_TRUE(g_dp_player_list.empty());
    EXPECT_FALSE(g_dp_net_is_server);
    EXPECT_EQ(g_dp_net_password, "");
    EXPECT_TRUE(saw("Couldn't bind server to port 5394"));
}

TEST_F(Match, LocalStartPlaysAtOnce) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_net_is_online = true;  // a lobby opened for the network, with local players only
    const std::uint64_t draws = rt::random_draw_count();
    EXPECT_TRUE(dp_start());
    // With nobody to wait for, the start drops the delay from 3 to 0 and clears the online flag.
    // That is also why the state queue checked below is empty while a current state exists.
    EXPECT_DOUBLE_EQ(g_dp_flow_delay, 0);
    EXPECT_FALSE(g_dp_net_is_online);
    EXPECT_TRUE(g_dp_flow_is_active);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(saw("Starting in local mode."));
    EXPECT_EQ(rt::random_draw_count(), draws);  // seeded, not drawn
    EXPECT_TRUE(g_dp_player_list[0]->stateQueue.empty());
    EXPECT_TRUE(g_dp_player_list[0]->currentState);
}

TEST_F(Match, OnlineStartBelongsToTheHost) {
    fake::install();
    ASSERT_TRUE(dp_host(-1));
    // A player with uid 2 beside the host's uid 1 makes this a match with a remote machine, so the
    // start takes the network path.
    g_dp_player_list[2] = dp_player_create();
    g_dp_player_list[2]->uid = 2;
    fake::add_link(2);

    g_dp_net_is_server = false;
    EXPECT_FALSE(dp_start());
    // A refused start must not have sent anything; otherwise clients would begin a handshake that
    // the host never asked for.
    EXPECT_TRUE(fake::log.empty());

    g_dp_net_is_server = true;
    EXPECT_TRUE(dp_start());
    EXPECT_EQ(fake::log, (std::vector<std::string>{"all: 250"}));
    EXPECT_TRUE(saw("Sent start-packets."));
    EXPECT_FALSE(g_dp_flow_is_active);  // the handshake starts it later
    EXPECT_EQ(starts, 0);
}

TEST_F(Match, EmptySlotsRefusedOnlyWhenAsked) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_lobby_allow_empty_slots = false;
    EXPECT_FALSE(dp_start());
    // Slot 0 holds the host, so the first empty slot is index 1. The message counts from zero.
    EXPECT_TRUE(saw("Can't start - slot #1 is empty."));
    EXPECT_FALSE(g_dp_flow_is_active);
    g_dp_lobby_allow_empty_slots = true;
    EXPECT_TRUE(dp_start());
}

TEST_F(Match, ResetTwiceIsHarmless) {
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
    lines.clear();
    dp_reset();
    EXPECT_TRUE(g_dp_player_list.empty());
    EXPECT_FALSE(g_dp_flow_is_active);
    // The streamed text is evaluated only when the check fails, that is when lines has an entry,
    // so front() is not called on an empty vector.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(Match, ResetWrapReloadsOnlyOnline) {
    reloads = 0;
    dp_reset_wrap([] { ++reloads; });
    EXPECT_EQ(reloads, 0);
    // The first dp_reset_wrap ran offline and left reloads at 0. The same call with the online
    // flag set runs the callback once and leaves the flag cleared.
    g_dp_net_is_online = true;
    dp_reset_wrap([] { ++reloads; });
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(g_dp_net_is_online);
}

}  // namespace
