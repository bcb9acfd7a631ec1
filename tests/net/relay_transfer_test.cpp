// Two processes over loopback, one link each, through the lossy relay: ten thousand messages
// of random sizes arrive exactly once and in order, the first frame of each side lost too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <optional>
#include <vector>

#include "child_process.h"
#include "lockstep/globals.h"
#include "lockstep/init.h"
#include "net/link_io.h"
#include "runtime/buffer.h"
#include "runtime/debug.h"
#include "runtime/network.h"

namespace {

using Clock = std::chrono::steady_clock;

// The test process receives and a forked child sends, with the relay as a third process between
// them. Both sides build the same messages from one seed, so the receiver can compare every byte
// without being told what to expect. The receiver's socket must be bound before the relay starts,
// and the relay's port known before the fork. The receiver keeps its link running until the child
// exits, because the child ends well only after its last frames are acknowledged.
constexpr int kMessages = 10000;
constexpr int kLongestMessage = 3000;  // some messages take several frames
// Checked before a message, not before a frame, so a long message can carry the count somewhat
// past it.
constexpr std::int64_t kInFlight = 256;  // frames the sender lets go unacknowledged
// Used by both the sender and the receiver; the relay's own limit of 150 seconds is longer, so it
// does not end under a running transfer.
constexpr auto kDeadline = std::chrono::seconds(130);
constexpr std::uint64_t kSizesSeed = 20261212;

// The i-th message: its number, then bytes that depend on the number and the place.
std::vector<std::uint8_t> message(int i, std::mt19937_64& sizes) {
    // Lengths run from 4 to 3003, the first four bytes always having room for the number. Each
    // call draws once from the generator, so messages must be built in order of i, or the sizes no
    // longer match the other side's.
    const int n = 4 + static_cast<int>(sizes() % kLongestMessage);
    std::vector<std::uint8_t> m(static_cast<std::size_t>(n));
    for (int k = 0; k < 4; ++k) m[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i >> (8 * k));
    // Message 300 starts with 44, 1, 0, 0, and its byte 4 is 300 * 31 + 4 = 9304, cut to 88. Bytes
    // that have moved, or come from another message, thus show up.
    for (int k = 4; k < n; ++k) m[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i * 31 + k);
    return m;
}

// The sender's process: sends every message, answers requests, and ends once every frame has
// been acknowledged beyond doubt and let go (0) or at the deadline (1).
[[noreturn]] void run_sender(int relay_port) {
    rt::network_destroy_all();  // the parent's sockets are the parent's
    rt::debug_set_trace_file("/dev/null");
    dp_init();
    g_dp_debug_state = g_dp_debug_rel = 0;
    const int s = rt::network_create_socket(rt::network_socket_udp);
    const dp_link_ref link = dp_link_create(s, "127.0.0.1", relay_port);
    link->role = g_dp_link_CTR_CURRENT;
    // The receiver sends no messages of its own, so there is nothing to do here; its
    // acknowledgements and requests are the link layer's business.
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = [](const dp_link_ref&, int) {};
    std::mt19937_64 sizes(kSizesSeed);
    const int out = rt::buffer_create(kLongestMessage + 8, rt::buffer_grow);
    int next = 0;
    const auto until = Clock::now() + kDeadline;
    while (Clock::now() < until) {
        rt::network_poll([&](const rt::NetworkEvent& e) {
            if (e.type == rt::network_type_data && e.id == s) dp_link_handle(link, e.buffer, e.size);
        });
        // Incoming datagrams are handled first, so that acknowledgements just read make room for
        // new messages in the same round.
        dp_link_update(link);
        while (next < kMessages && dp_link_in_flight(*link) < kInFlight) {
            const std::vector<std::uint8_t> m = message(next++, sizes);
            // Each message is written over the last one from byte 0. The position afterwards is
            // its length, even where bytes of a longer message remain behind it.
            rt::buffer_seek(out, rt::buffer_seek_start, 0);
            rt::buffer_write_bytes(out, m.data(), static_cast<int>(m.size()));
            dp_link_send(link, out);
        }
        // Having sent everything is not enough: a frame still waiting in either list may have to
        // be sent again, and nobody could do that after the exit. _exit ends the forked copy
        // without running the test program's own exit handlers.
        if (next == kMessages && link->sent.empty() && link->retry.empty()) _exit(0);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    _exit(1);
}

struct Received {
    int count = 0;
    bool in_order = true;
    std::mt19937_64 sizes{kSizesSeed};
};
// The handler is given just a link and a buffer, so its tally is kept outside it.
Received g_received;

// The count is also the number of the message expected next. A lost or repeated message puts all
// later ones out of step, and in_order, once false, stays so.
void check(const dp_link_ref&, int buffer) {
    Received& r = g_received;
    const std::vector<std::uint8_t> want = message(r.count, r.sizes);
    const int n = rt::buffer_get_size(buffer);
    const std::uint8_t* got = rt::buffer_data(buffer);
    // The sizes are compared first, since std::equal reads as many bytes as the expected message
    // has.
    if (n != static_cast<int>(want.size()) || !std::equal(want.begin(), want.end(), got)) {
        r.in_order = false;
    }
    ++r.count;
}

// Starts the relay on a port the system picks, and reads that port from its first line.
pid_t start_relay(int target, const std::vector<std::string>& faults, int& port) {
    std::vector<std::string> args = {FIREPIT_RELAY, "--listen", "0", "--target",
                                     "127.0.0.1:" + std::to_string(target), "--seconds", "150"};
    args.insert(args.end(), faults.begin(), faults.end());
    int out = -1;
    const pid_t pid = testproc::start_reading(args[0], {args.begin() + 1, args.end()}, out);
    testproc::Lines lines(out);
    const std::optional<std::string> first = lines.next(10000);
    if (lines.fd() >= 0) close(lines.fd());
    // Port 0 tells the caller that no usable line came. The process id is returned all the same,
    // so that the caller can still end the relay.
    port = first ? std::atoi(first->c_str()) : 0;
    return pid;
}

struct Case {
    const char* name;
    std::vector<std::string> faults;
};

class RelayTransfer : public ::testing::TestWithParam<Case> {};

TEST_P(RelayTransfer, EveryMessageArrivesOnceAndInOrder) {
    rt::debug_set_trace_file("/dev/null");
    dp_init();
    g_dp_debug_state = g_dp_debug_rel = 0;
    int receive_port = 0;
    int r = -1;
    // Each case of a parallel run finds its own port: a port is taken by binding it.
    for (receive_port = 44000; receive_port < 45000 && r < 0; ++receive_port) {
        r = rt::network_create_socket_ext(rt::network_socket_udp, receive_port);
    }
    // The loop counts up once more after the bind that worked: a socket on 44000 leaves 44001
    // here.
    --receive_port;
    ASSERT_GE(r, 0);
    int relay_port = 0;
    const pid_t relay = start_relay(receive_port, GetParam().faults, relay_port);
    ASSERT_GT(relay, 0);
    // The failure below returns from the test at once, so the relay has to be ended and reaped
    // first.
    if (relay_port <= 0) {
        kill(relay, SIGKILL);
        waitpid(relay, nullptr, 0);
        FAIL() << "the relay did not start";
    }
    const pid_t sender = fork();
    // Does not return, so the child never reaches the checks and the cleanup below.
    if (sender == 0) run_sender(relay_port);
    ASSERT_GT(sender, 0);

    // The cases can run one after another in the same process; the count and the generator must
    // start afresh for each.
    g_received = Received{};
    const dp_link_ref link = dp_link_create(r, "127.0.0.1", relay_port);
    link->role = g_dp_link_CTR_CURRENT;
    const dp_link_handler before = g_dp_link_handlers[g_dp_link_CTR_CURRENT];
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = check;
    int status = -1;
    bool sender_done = false;
    const auto until = Clock::now() + kDeadline;
    while (Clock::now() < until && !sender_done) {
        rt::network_poll([&](const rt::NetworkEvent& e) {
            if (e.type == rt::network_type_data && e.id == r) dp_link_handle(link, e.buffer, e.size);
        });
        dp_link_update(link);
        // Asks without blocking, because this loop also has to go on answering the sender. Waiting
        // here would stop the acknowledgements the sender needs before it can exit.
        sender_done = waitpid(sender, &status, WNOHANG) == sender;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // At the deadline the child is killed and reaped; sender_done stays false, so the check below
    // fails.
    if (!sender_done) {
        kill(sender, SIGKILL);
        waitpid(sender, &status, 0);
    }
    kill(relay, SIGTERM);
    waitpid(relay, nullptr, 0);
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = before;
    dp_link_destroy(link);
    rt::network_destroy_all();
    rt::debug_set_trace_file("");

    EXPECT_TRUE(sender_done && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the sender saw every frame acknowledged";
    // The exact count catches both losses and repeats, and in_order catches wrong contents.
    EXPECT_EQ(g_received.count, kMessages);
    EXPECT_TRUE(g_received.in_order);
}

// The fixed seeds go to the relay. The last argument puts the case's name at the end of the test's
// name, so one case can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(
    Faults, RelayTransfer,
    ::testing::Values(Case{"Clean", {"--drop-first-frame"}},
                      Case{"Lossy", {"--seed", "7", "--drop", "0.05", "--dup", "0.05", "--reorder",
                                     "0.05", "--corrupt", "0.02", "--delay", "2", "--jitter", "3",
                                     "--drop-first-frame"}},
                      Case{"Heavy", {"--seed", "11", "--drop", "0.2", "--jitter", "5",
                                     "--drop-first-frame"}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
