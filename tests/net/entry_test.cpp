// The network entry as far as the link layer reaches: joins by host name, the route of a
// datagram to its link, strangers' links let go, and the stream queue's time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "lockstep/setup.h"
#include "net/codec.h"
#include "net/frame.h"
#include "net/link_io.h"
#include "net/match.h"
#include "net/net.h"
#include "net/lists.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/real.h"
#include "runtime/debug.h"
#include "runtime/network.h"

namespace {

class NetEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        dp_net_install();
        dp_setup();
        rt::debug_set_sink([this](std::string_view l) { lines.emplace_back(l); });
    }
    void TearDown() override {
        g_dp_use_tcp = false;
        dp_reset();
        rt::network_destroy_all();
        rt::debug_set_sink(nullptr);
        rt::clock_use_virtual(false);
    }
    // A host on a free port of loopback, on the virtual clock.
    void host() {
        rt::clock_use_virtual(true);
        rt::clock_reset();
        for (int port = 46100; port < 46400 && !dp_host(port); ++port) {
        }
        ASSERT_TRUE(g_dp_net_server_socket);
    }
    // The datagram in the buffer reaches the host from 127.0.0.1:port.
    static void send(int port, int buffer) {
        rt::buffer_seek(buffer, rt::buffer_seek_start, 0);
        dp_net_handle(1, "127.0.0.1", port, *g_dp_net_server_socket, buffer,
                      rt::buffer_get_size(buffer));
    }
    bool said(const std::string& text) const {
        for (const std::string& l : lines) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

TEST_F(NetEntry, AJoinByHostNameMakesItsLinkWithTheNumericAddressItsRepliesCarry) {
    const int before = rt::network_socket_count();
    EXPECT_FALSE(dp_join("no-such-host.invalid", 5000));
    EXPECT_EQ(rt::network_socket_count(), before) << "nothing left open";
    EXPECT_TRUE(g_dp_net_current_list.empty());

    ASSERT_TRUE(dp_join("localhost", 5999));
    ASSERT_TRUE(g_dp_net_server_link);
    EXPECT_EQ(g_dp_net_server_link->url, "127.0.0.1");
    EXPECT_TRUE(g_dp_net_server_link->connecting);
    EXPECT_EQ(g_dp_net_server_link->send_sequence, 1) << "the admission request went out";
    EXPECT_TRUE(said("Connecting to localhost:5999..."));
    // A reply from the server's numeric address finds the server link.
    EXPECT_EQ(dp_link_list_find(g_dp_net_current_list, 3, "127.0.0.1", 5999), g_dp_net_server_link);
}

// A stranger's datagram that neither asks to join nor answers a probe of ours is refused
// before any link is made for it: a hello goes unanswered, a frame is not read, and a flood of
// them is summed up in one trace line a second instead of lines for each.
TEST_F(NetEntry, AStrangersDatagramIsRefusedBeforeAnyLinkIsMade) {
    rt::clock_use_virtual(true);
    rt::clock_reset();
    ASSERT_TRUE(dp_host(-1));
    const int s = rt::network_create_socket(rt::network_socket_udp);
    const int b = rt::buffer_create(1, rt::buffer_grow);
    rt::buffer_write(b, rt::buffer_u8, 204);
    const int frame = dp_frame_make(0, b, 0, 1, false);
    const int hello = rt::buffer_create(1, rt::buffer_grow);
    rt::buffer_write(hello, rt::buffer_u8, 211);
    const long long sent = rt::network_bytes_sent();
    lines.clear();
    for (int i = 0; i < 5000; ++i) {
        const int d = i % 2 ? frame : hello;
        rt::buffer_seek(d, rt::buffer_seek_start, 0);
        dp_net_handle(1, "127.0.0.1", 9 + i % 7, s, d, rt::buffer_get_size(d));
        if (i % 1000 == 999) rt::wait_ms(400);
    }
    EXPECT_EQ(rt::network_bytes_sent(), sent) << "no answer to anyone";
    EXPECT_TRUE(g_dp_net_current_list.empty());
    EXPECT_TRUE(g_dp_net_queue_list.empty());
    EXPECT_FALSE(said("is not a known initial packet"));
    EXPECT_LE(lines.size(), 3u) << "one line a second at the most";
    EXPECT_TRUE(said("Refused 1 datagrams from addresses with no link."));
    rt::buffer_delete(hello);
    rt::buffer_delete(frame);
    rt::buffer_delete(b);
}

// Join requests that go quiet hold no slot: a joiner is seated once it answers, and the
// waiting ones are let go after the queue's time-out; a member of the lobby that goes silent
// for the silence limit is let go too, its slot free for the next.
TEST_F(NetEntry, SquattersHoldNoSlotAndASilentLobbyMemberIsLetGo) {
    ASSERT_NO_FATAL_FAILURE(host());
    const auto request = [&](int from) {
        dp_net_packet__auth(g_dp_out, -1);
        const int frame = dp_frame_make(0, g_dp_out, 0, rt::buffer_tell(g_dp_out), false);
        send(from, frame);
        rt::buffer_delete(frame);
    };
    const auto ack = [&](int from) {
        const int a = rt::buffer_create(5, rt::buffer_grow);
        rt::buffer_write(a, rt::buffer_u8, 173);
        rt::buffer_write(a, rt::buffer_u32, 0);
        send(from, a);
        rt::buffer_delete(a);
    };
    const auto seated = [] {
        int n = 0;
        for (const dp_player_ref& p : g_dp_player_list) n += p && !rt::eq(p->uid, g_dp_local_uid);
        return n;
    };
    for (int from : {9001, 9002, 9003, 9004}) request(from);
    EXPECT_EQ(seated(), 0) << "nobody has answered yet";
    EXPECT_EQ(g_dp_net_queue_list.size(), 4u);
    ack(9004);
    EXPECT_EQ(seated(), 1) << "the one that answered";
    ASSERT_EQ(g_dp_net_current_list.size(), 1u);
    EXPECT_EQ(g_dp_net_current_list[0]->port, 9004);
    for (int i = 0; i < 60; ++i) {
        rt::wait_ms(100);
        g_dp_net_current_list[0]->last_receive_time = dp_getTimer();  // it plays on
        dp_net_update();
    }
    EXPECT_TRUE(g_dp_net_queue_list.empty()) << "the quiet ones went";
    EXPECT_EQ(seated(), 1);
    for (int i = 0; i < 35; ++i) {
        rt::wait_ms(100);
        dp_net_update();
    }
    EXPECT_EQ(seated(), 0) << "silent for the limit: let go";
    EXPECT_TRUE(g_dp_net_current_list.empty());
}

// A stranger floods the host's socket past its queue, so what the members sent meanwhile may be
// lost with the flood: each member gets a whole silence limit from the moment the flood ends,
// in the lobby and in a match, and one that truly went away is let go a limit after that.
TEST_F(NetEntry, AfterItsSocketOverflowsTheHostGivesEveryMemberAWholeSilenceLimit) {
    for (const bool match : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(host());
        const dp_link_ref member = dp_link_create(std::nullopt, "127.0.0.1", 9001);
        member->uid = 2;
        g_dp_net_current_list.push_back(member);
        g_dp_player_list[1] = dp_player_create();
        g_dp_player_list[1]->uid = 2;
        if (match) dp_flow_start();
        const int flood = rt::network_create_socket(rt::network_socket_udp);
        const int junk = rt::buffer_create(16, rt::buffer_fixed);
        for (int i = 0; i < 16; ++i) rt::buffer_write(junk, rt::buffer_u8, 0x99);
        const int port = rt::network_local_port(*g_dp_net_server_socket);
        // ms go by in steps of 100 ms, each with its poll; while flooding, each step's junk is
        // more than the socket holds.
        const auto pass = [&](double ms, bool flooding) {
            for (double t = 0; t < ms; t += 100) {
                for (int i = 0; flooding && i < 5000; ++i) {
                    rt::network_send_udp_raw(flood, "127.0.0.1", port, junk, 16);
                }
                rt::wait_ms(100);
                rt::network_poll([](const rt::NetworkEvent& e) {
                    if (e.type == rt::network_type_data) dp_net_handle(1, e.ip, e.port, e.id, e.buffer, e.size);
                });
                dp_net_update();
            }
        };
        const auto seated = [] { return dp_link_list_findUID(g_dp_net_current_list, 2) != nullptr; };
        const long long dropped = rt::network_datagrams_dropped();
        pass(1000, false);
        pass(1500, true);
        EXPECT_GT(rt::network_datagrams_dropped(), dropped) << "the socket overflowed";
        pass(2000, false);
        EXPECT_TRUE(seated()) << "a whole limit from the flood's end, match " << match;
        pass(2500, false);
        EXPECT_FALSE(seated()) << "gone for good: let go a limit later, match " << match;
        rt::buffer_delete(junk);
        rt::network_destroy(flood);
    }
}

// Join requests from one address come at a bounded rate: the rest are refused unread.
TEST_F(NetEntry, JoinRequestsFromOneAddressAreLimitedInRate) {
    ASSERT_NO_FATAL_FAILURE(host());
    dp_net_packet__auth(g_dp_out, -2);  // how full is the lobby
    const int frame = dp_frame_make(0, g_dp_out, 0, rt::buffer_tell(g_dp_out), false);
    const long long before = rt::network_bytes_sent();
    for (int i = 0; i < 1000; ++i) send(10000 + i, frame);
    const long long answers = rt::network_bytes_sent() - before;
    EXPECT_GT(answers, 0);
    rt::wait_ms(2000);
    const long long later = rt::network_bytes_sent();
    send(9999, frame);
    EXPECT_GT(rt::network_bytes_sent(), later) << "the rate comes back";
    // Each answer is one frame of the same size: at most the burst answered of a thousand.
    const long long one = rt::network_bytes_sent() - later;
    EXPECT_LE(answers / one, 40);
    rt::buffer_delete(frame);
}

TEST_F(NetEntry, AQueuedStreamLinkRefusedBeforeItsTimeOutIsNotClosedTwice) {
    g_dp_use_tcp = true;
    const int first = rt::network_create_socket(rt::network_socket_tcp);
    ASSERT_GE(first, 0);
    dp_net_handle(2, "127.0.0.1", 40000, first, -1, 0);  // an incoming connection is queued
    ASSERT_EQ(g_dp_net_queue_list.size(), 1u);
    const dp_link_ref queued = g_dp_net_queue_list[0];
    // Admission refuses it: its socket is closed and the link destroyed.
    rt::network_destroy(first);
    dp_link_destroy(queued);
    EXPECT_TRUE(g_dp_net_queue_list.empty());
    // The handle goes to a new socket; the queue's time-out later must not touch it.
    const int reused = rt::network_create_socket(rt::network_socket_tcp);
    ASSERT_EQ(reused, first);
    queued->probe_time = dp_getTimer() - 6000;
    lines.clear();
    dp_net_update();
    EXPECT_FALSE(said("Trying to destroy a Link for a second time."));
    EXPECT_EQ(rt::network_send_raw(reused, g_dp_out, 0), -1) << "still open, just not connected";
    EXPECT_EQ(rt::network_socket_count(), 1);

    // A link that is still queued at its time-out is closed once.
    const int second = rt::network_create_socket(rt::network_socket_tcp);
    dp_net_handle(2, "127.0.0.1", 40001, second, -1, 0);
    g_dp_net_queue_list[0]->probe_time = dp_getTimer() - 5001;
    dp_net_update();
    EXPECT_TRUE(g_dp_net_queue_list.empty());
    EXPECT_TRUE(said("has timed out."));
    EXPECT_EQ(rt::network_socket_count(), 1);
}

}  // namespace
