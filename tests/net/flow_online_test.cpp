// A networked match as one machine sees it: this machine hosts (uid 1, slot 0) and a remote
// machine (uid 2) holds one or two slots. Its states arrive through the state message's
// entry point; here the remote machine mirrors this one, so its states carry the same check
// values as ours unless a test bends one.
#include <cstdint>
#include <vector>

#include "lockstep/flow_fixture.h"
#include "lockstep/player_leave.h"
#include "lockstep/player_query.h"
#include "net/drivers.h"
#include "net/let_go.h"
#include "net/lists.h"
#include "net/match.h"
#include "net/net.h"
#include "net_fixture.h"
#include "runtime/network.h"

namespace flowtest {
namespace {

constexpr double remote_uid = 2;

class FlowOnline : public FlowWorld {
  protected:
    void SetUp() override {
        FlowWorld::SetUp();
        dp_net_install();
        departures.clear();
        desyncs = 0;
        handlers().desync = [this] { ++desyncs; };
        handlers().departure = [this](int slot) {
            // The departing player is still in its slot when the game hears of it.
            EXPECT_TRUE(dp_player_at(slot) != nullptr);
            departures.push_back(slot);
        };
    }

    void TearDown() override {
        rt::network_destroy_all();
        FlowWorld::TearDown();
    }

    // What this machine sent to its peers so far: the carrier keeps every message, since
    // nothing acknowledges them here.
    std::vector<std::vector<std::uint8_t>> sent() const { return nettest::unsent(*carrier); }

    // Hosts, admits the remote machine into the given slots, links it (or not) and starts, as
    // the end of the start handshake does.
    void start_online(std::vector<int> remote_slots, bool with_link = true, double delay = 3) {
        ASSERT_TRUE(dp_host(-1));
        for (int s : remote_slots) {
            const dp_player_ref p = dp_player_create();
            p->uid = remote_uid;
            g_dp_player_list[static_cast<size_t>(s)] = p;
        }
        // Without a link in the list the messages still come in on one (a link that has
        // already left the list, say); what this machine sends then reaches only the link of a
        // machine that holds no slot (uid 7). The datagrams go to a loopback port nobody reads.
        const int socket = rt::network_create_socket(rt::network_socket_udp);
        link = dp_link_create(socket, "127.0.0.1", 9);
        link->uid = remote_uid;
        carrier = link;
        if (!with_link) {
            carrier = dp_link_create(socket, "127.0.0.1", 9);
            carrier->uid = 7;
        }
        g_dp_net_current_list.push_back(carrier);
        g_dp_net_is_online = true;
        g_dp_flow_delay = delay;
        dp_flow_start();
    }

    // The state this machine sent for its slot 0 in its k-th frame (k from 1), as the remote
    // machine would send it for `slot`, with its check value moved by `bend`.
    void feed(size_t k, int slot, double bend = 0) {
        const std::vector<std::uint8_t> msg = states_sent().at(k - 1);
        const int in = rt::buffer_create(static_cast<int>(msg.size()));
        rt::buffer_write_bytes(in, msg.data(), static_cast<int>(msg.size()));
        rt::buffer_seek(in, rt::buffer_seek_start, 2);
        const dp_state_ref s = dp_state_create();
        ASSERT_TRUE(dp_state_read(*s, in));
        s->seed += bend;
        const int out = rt::buffer_create(64);
        dp_net_packet__state_write(out, slot, *s);
        const int size = rt::buffer_tell(out);
        rt::buffer_seek(out, rt::buffer_seek_start, 1);  // the dispatcher has read the kind
        EXPECT_TRUE(dp_net_packet__state_read(*link, out, size));
        dp_state_destroy(*s);
        rt::buffer_delete(in);
        rt::buffer_delete(out);
    }

    // The state messages sent so far.
    std::vector<std::vector<std::uint8_t>> states_sent() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : sent()) {
            if (!m.empty() && m[0] == 42) out.push_back(m);
        }
        return out;
    }

    // Steps until the next frame has advanced (at most `limit` steps).
    static void advance(int limit = 2) {
        const double f = g_dp_current_frame;
        for (int i = 0; i < limit && g_dp_current_frame == f; ++i) step();
        ASSERT_EQ(g_dp_current_frame, f + 1);
    }

    dp_link_ref link;
    dp_link_ref carrier;  // the link in the current list
    std::vector<int> departures;
    int desyncs = 0;
};

TEST_F(FlowOnline, EachFrameSendsTheLocalStateToEveryPeer) {
    g_dp_debug_frames = true;
    start_online({1});
    advance();
    advance();
    const auto msgs = states_sent();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0][1], 0);  // slot 0
    EXPECT_TRUE(saw("Sent state for f3 to 1 players. "));
    EXPECT_TRUE(saw("Sent state for f4 to 1 players. "));
    EXPECT_TRUE(saw("Frame 1 "));
    EXPECT_TRUE(saw("Frame 2 "));
}

TEST_F(FlowOnline, MissingStateKeepsTheGameFrozenUntilItArrives) {
    start_online({1});
    const std::vector<Mover*> ms = all_movers();
    // The three pre-filled states carry the first three frames.
    for (int k = 0; k < 3; ++k) advance();
    const int steps_before = ms[0]->steps;
    // Then no state of the remote player: f_wait climbs, nothing advances or runs.
    step();  // catch-up and freeze
    for (double expect = 3; expect <= 12; ++expect) {
        step();
        ASSERT_EQ(g_dp_flow_f_wait, expect);
        ASSERT_EQ(g_dp_current_frame, 3);
        ASSERT_FALSE(g_dp_flow_gameIsActivated);
    }
    EXPECT_EQ(ms[0]->steps, steps_before);
    EXPECT_EQ(ms[0]->draws, steps_before);
    // Its state arrives (inside a frozen step): the next step advances.
    feed(1, 1);
    step();
    EXPECT_EQ(g_dp_current_frame, 4);
    EXPECT_EQ(g_dp_flow_f_wait, 0);
    EXPECT_TRUE(g_dp_flow_gameIsActivated);
    EXPECT_EQ(ms[0]->steps, steps_before + 1);
}

TEST_F(FlowOnline, EqualCheckValuesRaiseNothing) {
    start_online({1});
    for (size_t k = 1; k <= 30; ++k) {
        advance(40);
        feed(k, 1);
    }
    EXPECT_EQ(desyncs, 0);
    EXPECT_TRUE(departures.empty());
    EXPECT_TRUE(dp_player_at(1)->inSync);
    // The remote player plays what the local one played three frames before.
    EXPECT_EQ(dp_player_at(1)->currentState->seed, dp_player_at(0)->currentState->seed);
}

TEST_F(FlowOnline, DivergedMachineIsDroppedWithAllItsSlots) {
    start_online({1, 3});
    for (size_t k = 1; k <= 3; ++k) {
        advance(40);
        feed(k, 1, k == 3 ? 1 : 0);
        feed(k, 3, k == 3 ? 1 : 0);
    }
    advance(40);  // frame 4 plays the states of frame 1
    advance(40);
    EXPECT_EQ(desyncs, 0);
    const std::int64_t sequence = link->send_sequence;
    advance(40);  // frame 6 plays the bent values of frame 3
    EXPECT_EQ(desyncs, 1);
    EXPECT_EQ(departures, (std::vector<int>{1, 3}));
    EXPECT_EQ(dp_player_at(1), nullptr);
    EXPECT_EQ(dp_player_at(3), nullptr);
    EXPECT_EQ(g_dp_player_list.size(), 4u);
    // Out of the match without a notice, and sent nothing more; its link stays open a while,
    // so the machine can still have what it lacks of what we sent before, and see the
    // divergence for itself.
    EXPECT_FALSE(link->destroyed);
    EXPECT_EQ(dp_net_let_go_find(link->socket, link->url, link->port), link);
    EXPECT_EQ(link->send_sequence, sequence) << "closed without a notice, and sent nothing more";
    EXPECT_TRUE(g_dp_net_current_list.empty());
    // Alone now, this machine plays on without waiting.
    advance();
    advance();
}

// A machine on its way out (it leaves at a frame still ahead) is not weighed: a machine of the
// base protocol that played on with one our host let go differs from us until the frame it is
// let go at too, and every machine plays its inputs alike up to there.
TEST_F(FlowOnline, APlayerOnItsWayOutIsNotWeighedForDivergence) {
    start_online({1});
    for (size_t k = 1; k <= 3; ++k) {
        advance(40);
        feed(k, 1, k == 3 ? 1 : 0);
    }
    dp_player_leave_at(remote_uid, 20);
    for (int k = 0; k < 3; ++k) advance(40);  // frame 6 plays the bent value of frame 3
    EXPECT_EQ(desyncs, 0);
    EXPECT_TRUE(departures.empty());
    EXPECT_TRUE(dp_player_at(1));
}

TEST_F(FlowOnline, DivergedMachineWithoutLinkStillLeaves) {
    start_online({1, 2}, false);
    for (size_t k = 1; k <= 3; ++k) {
        advance(40);
        feed(k, 1, 5);
        feed(k, 2, 5);
    }
    advance(40);
    EXPECT_EQ(desyncs, 1);
    EXPECT_EQ(departures, (std::vector<int>{1, 2}));
    EXPECT_EQ(dp_player_at(1), nullptr);
    EXPECT_EQ(dp_player_at(2), nullptr);
    EXPECT_FALSE(link->destroyed);
    EXPECT_FALSE(carrier->destroyed);
    advance();
}

TEST_F(FlowOnline, WithDropsOffTheFlagFallsAndRisesWithoutASecondCallback) {
    start_online({1});
    g_dp_flow_drop_on_desync = false;
    const double bends[] = {1, 1, 0, 1};
    for (size_t k = 1; k <= 4; ++k) {
        advance(40);
        feed(k, 1, bends[k - 1]);
    }
    std::vector<bool> in_sync;
    for (int k = 0; k < 4; ++k) {
        advance(40);
        in_sync.push_back(dp_player_at(1)->inSync);
        feed(5 + k, 1);
    }
    EXPECT_EQ(in_sync, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(desyncs, 2);
    EXPECT_TRUE(departures.empty());
    EXPECT_FALSE(link->destroyed);
    EXPECT_EQ(g_dp_net_current_list, (std::vector<dp_link_ref>{link}));
}

TEST_F(FlowOnline, StartWithDelayZeroPlaysWithOne) {
    start_online({1}, true, 0);
    EXPECT_EQ(g_dp_flow_delay, 1);
    EXPECT_EQ(dp_player_at(0)->stateQueue.size(), 1u);
    EXPECT_EQ(dp_player_at(1)->stateQueue.size(), 1u);
    advance();
    // The state polled in the frame is still queued and leaves for the peer.
    EXPECT_EQ(states_sent().size(), 1u);
    feed(1, 1);
    advance(4);
    EXPECT_EQ(desyncs, 0);
}

TEST_F(FlowOnline, HostEndsTheMatchEverywhere) {
    start_online({1});
    advance();
    step();  // frozen
    std::vector<bool> active_in_end;
    handlers().end = [&] { active_in_end.push_back(g_dp_flow_is_active); };
    g_dp_flow_on_end = on_end;
    EXPECT_TRUE(dp_flow_close());
    ASSERT_FALSE(sent().empty());
    EXPECT_EQ(sent().back(), (std::vector<std::uint8_t>{246}));
    EXPECT_EQ(active_in_end, (std::vector<bool>{true}));
    EXPECT_FALSE(g_dp_flow_is_active);
    EXPECT_TRUE(g_dp_flow_gameIsActivated);
    EXPECT_TRUE(saw("Flow end! "));
    // Players, queues and the frame counter stay; the lobby counts on from the last frame.
    EXPECT_NE(dp_player_at(1), nullptr);
    EXPECT_EQ(g_dp_current_frame, 1);
    step();
    EXPECT_EQ(g_dp_current_frame, 2);
    EXPECT_FALSE(dp_flow_close());  // no match any more
}

TEST_F(FlowOnline, ClientCannotEndTheMatchForAll) {
    start_online({1});
    g_dp_net_is_server = false;
    const size_t before = sent().size();
    EXPECT_FALSE(dp_flow_close());
    EXPECT_TRUE(g_dp_flow_is_active);
    EXPECT_EQ(sent().size(), before);
}

}  // namespace
}  // namespace flowtest
