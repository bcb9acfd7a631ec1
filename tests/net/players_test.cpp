// What the network layer knows of the players in the slots: a player's trip times are its
// machine's link's, and a local player's new alias is told to every peer.
#include <cstdint>
#include <vector>

#include "lockstep/player_query.h"
#include "net/lobby_online.h"
#include "net/trip_time.h"
#include "net_fixture.h"

namespace nettest {
namespace {

using Messages = std::vector<std::vector<std::uint8_t>>;

class Players : public NetMachine {};

TEST_F(Players, TripTimesAndTheAliasSetter) {
    // Slots [local, empty, remote, local]: this machine is uid 1, the other uid 2.
    host_with({2});
    occupy(2, 2);
    occupy(3, 1);
    g_dp_player_list[2]->alias = "P2";
    g_dp_player_list[3]->alias = "P3";
    g_dp_player_list[0]->alias = "P0";
    EXPECT_DOUBLE_EQ(dp_player_get_rtt(2), -1);  // not measured yet
    links[0]->rtt = 40;
    links[0]->mtt = 55;
    links[0]->att = 47;
    EXPECT_DOUBLE_EQ(dp_player_get_rtt(2), 40);
    EXPECT_DOUBLE_EQ(dp_player_get_mtt(2), 55);
    EXPECT_DOUBLE_EQ(dp_player_get_att(2), 47);
    EXPECT_DOUBLE_EQ(dp_player_get_rtt(0), 0);  // local
    EXPECT_DOUBLE_EQ(dp_player_get_rtt(1), 0);  // empty

    EXPECT_FALSE(dp_player_set_alias(0, "P0"));
    EXPECT_TRUE(dp_player_set_alias(2, "Ann"));  // remote: changed, nothing sent
    EXPECT_TRUE(unsent(*links[0]).empty());
    EXPECT_TRUE(dp_player_set_alias(3, "Bo"));
    EXPECT_EQ(unsent(*links[0]), (Messages{{204, 3, 66, 111, 0}}));
    EXPECT_FALSE(dp_player_set_alias(1, "x"));
    EXPECT_EQ(dp_player_get_alias(2), "Ann");
}

}  // namespace
}  // namespace nettest
