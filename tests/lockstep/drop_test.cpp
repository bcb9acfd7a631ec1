/*
 * Drops players through dp_player_drop on a host and compares the exact sequence of effects with
 * an expected log. The fixture installs the fake links before hosting, then tests seat uids in
 * slots, add links by uid and drop a slot. Links and seats are matched by uid, so two slots with
 * one uid stand for one machine.
 */
#include "fake_links.h"
#include "lockstep/player.h"
#include "lockstep_fixture.h"

namespace {

std::vector<double> departed;

// The host (uid 1) with its own player in slot 0 and the given uids in the other slots.
class Drop : public LockstepTest {
  protected:
    void SetUp() override {
        LockstepTest::SetUp();
        fake::install();
        departed.clear();
        ASSERT_TRUE(dp_host(-1));
        dp_player_set_count(4);
    }
    void seat(int slot, double uid) {
        g_dp_player_list[slot] = dp_player_create();
        g_dp_player_list[slot]->uid = uid;
    }
};

using Log = std::vector<std::string>;

TEST_F(Drop, TheOnlyPlayerOfAMachineTakesItsLinkAlong) {
    seat(1, 2);
    seat(2, 3);
    fake::add_link(2);
    fake::add_link(3);
    // Writes to the same log as the fake links, which pins the callback ahead of the messages to
    // uid 2 and the link's removal.
    g_dp_lobby_on_departure = [](double uid) {
        departed.push_back(uid);
        fake::log.push_back("departure");
    };
    EXPECT_TRUE(dp_player_drop(1));
    EXPECT_EQ(fake::log, (Log{"departure", "to 2: 229 236", "destroy 2", "remove 2",
                              "all: 245 2 0 0 0", "release 1"}));
    EXPECT_EQ(departed, (std::vector<double>{2}));
    EXPECT_FALSE(g_dp_player_list[1]);
    ASSERT_EQ(fake::links.size(), 1u);
    EXPECT_DOUBLE_EQ(fake::links[0]->uid, 3);
}

TEST_F(Drop, EachCase) {
    struct Case {
        const char* what;
        bool server;
        int slot;
        bool want;
        Log log;
    };
    const Case cases[] = {
        {"one of two players of a machine", true, 1, true, {"release 1"}},
        {"a machine without a link", true, 2, true, {"all: 245 3 0 0 0", "release 2"}},
        {"the host's own player", true, 0, true, {"release 0"}},
        {"an empty slot", true, 4, false, {}},
        {"out of range", true, 9, false, {}},
        {"asked by a client", false, 1, false, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        // Uid 2 holds slots 1 and 3, so dropping slot 1 logs only its release and the link stays
        // for slot 3.
        seat(1, 2);
        seat(3, 2);
        seat(2, 3);
        fake::add_link(2);
        g_dp_net_is_server = c.server;
        EXPECT_EQ(dp_player_drop(c.slot), c.want) << c.what;
        EXPECT_EQ(fake::log, c.log) << c.what;
        // A refused slot such as 9 may lie outside the list, so it is not indexed.
        if (c.want) {
            EXPECT_FALSE(g_dp_player_list[c.slot]) << c.what;
        }
        EXPECT_EQ(fake::links.size(), 1u) << c.what;
        dp_reset();
    }
}

}  // namespace
