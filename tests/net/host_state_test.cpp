/*
 * Drives hosting and the reading of player states directly, in one process, with no second
 * machine. The hosting test compares descriptor counts around a refused, a successful and a
 * repeated teardown, so a leaked socket shows as a number. The state tests host with -1, seat uid
 * 2 in slot 1, write a message into g_dp_out and hand that same buffer to the reader through a
 * bare link. What is accepted is judged by the slot's stateQueue, which the reader fills and the
 * last test drains by hand.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/init.h"
#include "lockstep/setup.h"
#include "net/match.h"
#include "net/net.h"
#include "runtime/buffer.h"

namespace {

// The directory iterator holds a descriptor of its own while it counts, so the result is one too
// high each time; only the difference between two calls means anything.
int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class HostAndState : public ::testing::Test {
  protected:
    void SetUp() override {
        dp_net_install();
        dp_setup();
    }
    void TearDown() override {
        dp_reset();
    }
};

TEST_F(HostAndState, HostOnABusyPortLeavesNothingOpen) {
    // Take a free port on the loopback address, and hold it.
    const int blocker = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(blocker, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The bind above asked for port 0, which lets the kernel choose; getsockname reads back the
    // port it gave.
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int port = ntohs(addr.sin_port);

    ASSERT_TRUE(dp_host(-1));
    const int before = open_descriptors();
    EXPECT_FALSE(dp_host(port));
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_TRUE(g_dp_player_list.empty()) << "the earlier lobby is gone";
    EXPECT_FALSE(g_dp_net_is_server);
    EXPECT_FALSE(g_dp_lobby_isActive);
    EXPECT_FALSE(g_dp_net_server_socket.has_value());

    close(blocker);
    // A new baseline, because closing the blocker lowered the count by one.
    const int free_now = open_descriptors();
    EXPECT_TRUE(dp_host(port, "pw"));
    EXPECT_EQ(g_dp_net_password, "pw");
    EXPECT_TRUE(g_dp_net_server_socket.has_value());
    EXPECT_EQ(open_descriptors(), free_now + 1);
    dp_reset();
    // A second reset with nothing hosted must change nothing: the count below has to match the
    // baseline still.
    dp_reset();
    EXPECT_EQ(open_descriptors(), free_now);
    EXPECT_FALSE(g_dp_net_server_socket.has_value());
}

TEST_F(HostAndState, StateMessagesJoinTheirSlotsQueue) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_player_list[1] = dp_player_create();
    g_dp_player_list[1]->uid = 2;
    dp_link link;
    link.uid = 2;

    dp_state_ref s = dp_state_create();
    s->buttons[5] = 1;
    s->seed = 1234;
    dp_net_packet__state_write(g_dp_out, 1, *s);
    const int size = rt::buffer_tell(g_dp_out);
    EXPECT_EQ(size, 9);  // kind, slot and the 7 bytes of the state
    // The reader is entered past the kind byte, while size still counts it.
    rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 1);
    EXPECT_TRUE(dp_net_packet__state_read(link, g_dp_out, size));
    ASSERT_EQ(g_dp_player_list[1]->stateQueue.size(), 1u);
    EXPECT_DOUBLE_EQ(g_dp_player_list[1]->stateQueue[0]->buttons[5], 1);
    EXPECT_DOUBLE_EQ(g_dp_player_list[1]->stateQueue[0]->seed, 1234);

    // A machine may only feed its own slots, and a cut message feeds nobody.
    rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 1);
    link.uid = 3;
    EXPECT_FALSE(dp_net_packet__state_read(link, g_dp_out, size));
    link.uid = 2;
    // Back to the slot byte, wherever the refused read stopped. The buffer still holds all 9
    // bytes, so only the size of 8 passed below marks the message as cut.
    rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 1);
    EXPECT_FALSE(dp_net_packet__state_read(link, g_dp_out, size - 1));
    EXPECT_EQ(g_dp_player_list[1]->stateQueue.size(), 1u);
    dp_state_destroy(*s);
}

// A machine can feed its slots no faster than the match plays them, and its states are small:
// one far larger than any the game makes, or one past a queue no match fills, is refused.
TEST_F(HostAndState, StatesPastTheCapsAreRefused) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_player_list[1] = dp_player_create();
    g_dp_player_list[1]->uid = 2;
    dp_link link;
    link.uid = 2;
    const auto send = [&](const dp_state& s) {
        dp_net_packet__state_write(g_dp_out, 1, s);
        const int size = rt::buffer_tell(g_dp_out);
        rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 1);
        return dp_net_packet__state_read(link, g_dp_out, size);
    };
    const dp_state_ref big = dp_state_create();
    // The first size leaves 20 bytes for the fields around the buffer and passes; the second fills
    // the cap with the buffer alone, so the whole message exceeds it.
    for (const int size : {dp_net_state_message_max - 20, dp_net_state_message_max}) {
        const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 7);
        const int b = rt::buffer_create(size, rt::buffer_fixed, 1);
        rt::buffer_write_bytes(b, bytes.data(), size);
        big->buffers = {b};
        EXPECT_EQ(send(*big), size < dp_net_state_message_max) << size;
        rt::buffer_delete(b);
    }
    // The loop deleted these buffers, so the state must stop naming them before it is destroyed.
    big->buffers.clear();
    ASSERT_EQ(g_dp_player_list[1]->stateQueue.size(), 1u);

    // The queue already holds the one accepted large state, so the loop adds
    // dp_net_state_queue_max - 1 of these.
    const dp_state_ref s = dp_state_create();
    while (g_dp_player_list[1]->stateQueue.size() < dp_net_state_queue_max) ASSERT_TRUE(send(*s));
    EXPECT_FALSE(send(*s));
    EXPECT_EQ(g_dp_player_list[1]->stateQueue.size(), dp_net_state_queue_max);
    // Played states make room again.
    dp_state_destroy(*g_dp_player_list[1]->stateQueue.front());
    g_dp_player_list[1]->stateQueue.pop_front();
    EXPECT_TRUE(send(*s));
    dp_state_destroy(*s);
    dp_state_destroy(*big);
}

}  // namespace
