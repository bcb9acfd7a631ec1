// What goes to a machine the host let go in a match, read at a socket of this test that stands
// for it. Once let go, the machine is as good as gone: what comes from its address may be
// anyone's, so only what comes from there from then on buys what it is sent unasked. And a
// machine of the base protocol that lacks a frame from before the let-go, and asks nothing
// more, gets that frame and then the words that tell it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lockstep/flow_fixture.h"
#include "lockstep/queries.h"
#include "net/dispatch.h"
#include "net/forgery.h"
#include "net/let_go.h"
#include "net/link_budget.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/match.h"
#include "net/net.h"
#include "net_fixture.h"
#include "runtime/buffer.h"
#include "runtime/network.h"

namespace flowtest {
namespace {

using nettest::Bytes;

constexpr double remote_uid = 2;
// Where a data frame's message starts, and its first byte: the let-go words.
constexpr std::size_t kMessageAt = 11;
constexpr int kFlowEnd = 246;
constexpr int kError = 229;

std::uint32_t sequence_of(const Bytes& d) {
    return d[1] | d[2] << 8 | d[3] << 16 | static_cast<std::uint32_t>(d[4]) << 24;
}

class LetGo : public FlowWorld {
  protected:
    void SetUp() override {
        FlowWorld::SetUp();
        dp_net_install();
        in = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(in, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(in, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
        socklen_t size = sizeof at;
        ASSERT_EQ(getsockname(in, reinterpret_cast<sockaddr*>(&at), &size), 0);
        fcntl(in, F_SETFL, O_NONBLOCK);
        port = ntohs(at.sin_port);
        out = rt::network_create_socket(rt::network_socket_udp);
    }
    void TearDown() override {
        FlowWorld::TearDown();
        close(in);
        rt::network_destroy(out);
    }

    // A match with the remote machine in slot 1, its link sending to the test's socket: it
    // plays four frames, then goes silent and the host lets it go. A machine of ours has shown
    // it receives our frames; one of the base protocol never does. Before it goes silent the
    // host sends it so many more frames of the given size.
    void play_until_let_go(bool ours, int more_frames = 0, int size = 0) {
        receive();  // what an earlier match left
        ASSERT_TRUE(dp_host(-1));
        const dp_player_ref p = dp_player_create();
        p->uid = remote_uid;
        g_dp_player_list[1] = p;
        link = dp_link_create(out, "127.0.0.1", port);
        link->uid = remote_uid;
        link->proven = ours;
        g_dp_net_current_list = {link};
        g_dp_net_is_online = true;
        g_dp_flow_delay = 3;
        dp_flow_start();
        for (size_t k = 1; k <= 4; ++k) {
            const double f = g_dp_current_frame;
            for (int i = 0; i < 40 && g_dp_current_frame == f; ++i) step();
            // The state the host sent in its k-th frame, as the remote machine's.
            std::vector<std::vector<std::uint8_t>> states;
            for (const auto& m : nettest::unsent(*link)) {
                if (!m.empty() && m[0] == 42) states.push_back(m);
            }
            std::vector<std::uint8_t> msg = states.at(k - 1);
            msg[1] = 1;
            const int b = rt::buffer_create(static_cast<int>(msg.size()));
            rt::buffer_write_bytes(b, msg.data(), static_cast<int>(msg.size()));
            rt::buffer_seek(b, rt::buffer_seek_start, 0);
            dp_net_current_handle(link, b, static_cast<int>(msg.size()));
            rt::buffer_delete(b);
        }
        const int more = rt::buffer_create(std::max(size, 1));
        for (int i = 0; i < more_frames; ++i) dp_link_send(link, more, size);
        rt::buffer_delete(more);
        for (int i = 0; i < 1000 && !g_dp_net_current_list.empty(); ++i) step();
        ASSERT_TRUE(g_dp_net_current_list.empty()) << "the host let it go";
        ASSERT_FALSE(link->destroyed) << "its link stays open a while";
        words_from = link->send_sequence - 1;
        while (words_from > 0 && message_of(words_from - 1) == kFlowEnd) --words_from;
    }

    // The first byte of the message kept frame q carries (-1: not kept).
    int message_of(std::int64_t q) const {
        for (const dp_link_relpacket& f : link->sent) {
            const std::uint8_t* d = rt::buffer_data(*f.buffer);
            if (sequence_of(Bytes(d, d + 5)) == q) return d[kMessageAt];
        }
        return -1;
    }

    // The datagrams that came to the test's socket since the last call: all of them, or the
    // data frames alone.
    std::vector<Bytes> receive(bool frames_only = false) {
        std::vector<Bytes> got;
        std::uint8_t d[2048];
        for (ssize_t n; (n = recv(in, d, sizeof d, 0)) > 0;) {
            if (!frames_only || (d[0] == 171 && n > static_cast<ssize_t>(kMessageAt))) got.emplace_back(d, d + n);
        }
        return got;
    }

    // The bytes come from the remote machine's address, through the network entry.
    void hear(const Bytes& bytes) {
        const int b = rt::buffer_create(static_cast<int>(bytes.size()), rt::buffer_grow);
        rt::buffer_write_bytes(b, bytes.data(), static_cast<int>(bytes.size()));
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        dp_net_handle(1, "127.0.0.1", port, out, b, static_cast<int>(bytes.size()));
        rt::buffer_delete(b);
    }

    int in = -1;
    int out = -1;
    int port = 0;
    dp_link_ref link;
    std::int64_t words_from = 0;  // the first frame of the words that told it
};

// A machine of ours is let go, and its address is then someone else's, who asks for every
// frame from the first, ten times a second or once a second, until the link closes. What goes
// there from the let-go on stays within the bound on what an address that has not shown it
// receives may be sent: three times the bytes that came from it since, and the allowance.
TEST_F(LetGo, RequestsFromItsAddressBuyNoMoreThanTheirOwnBytesDo) {
    for (const double every_ms : {100.0, 1000.0}) {
        SCOPED_TRACE(every_ms);
        play_until_let_go(true);
        receive();  // the words, as the let-go first sent them
        const double let_go = dp_getTimer();
        std::int64_t asked = 0, got = 0;
        double asked_at = -every_ms;
        while (!link->destroyed && dp_getTimer() - let_go < dp_net_let_go_hold_ms + 2000) {
            if (dp_getTimer() - asked_at >= every_ms) {
                const Bytes request = nettest::resend_from(0);
                hear(request);
                asked += static_cast<std::int64_t>(request.size());
                asked_at = dp_getTimer();
            }
            step();
            for (const Bytes& d : receive()) got += static_cast<std::int64_t>(d.size());
        }
        EXPECT_GT(got, 0) << "the requests were served";
        EXPECT_LE(got, dp_link_budget_factor * asked + dp_link_budget_allowance)
            << asked << " bytes asked for";
        dp_reset();
    }
}

// A machine of the base protocol lost a frame before the let-go, and the let-go words' first
// copies; its one request was lost too, and it asks nothing more. The frame comes again, and
// the words behind it: within a repeat for each run of frames it waits for, it has every frame
// through the error. Frames go again in runs, each within the bound on an address that has not
// shown it receives: a long tail of large frames behind the one it lacks leaves room for the
// words. A request that came, and whose answer was lost, does not close the link before the
// runs have gone through to the words since.
TEST_F(LetGo, AMachineLackingAnEarlierFrameGetsItAndThenTheWords) {
    struct Case {
        const char* what;
        bool last;  // it lost the frame just before the words, else the first
        int more_frames, size;
        bool asked;  // its request came just after the let-go, and the answer was lost
        int runs;    // of frames it waits for
    };
    const Case cases[] = {
        {"it lost the first frame", false, 0, 0, false, 1},
        {"it lost the frame before the words", true, 0, 0, false, 1},
        {"it lost the first frame of many large ones", false, 40, 200, false, 1},
        {"it asked for the frame before the words of many", true, 40, 10, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play_until_let_go(false, c.more_frames, c.size);
        const double let_go = dp_getTimer();
        const std::uint32_t lost = c.last ? static_cast<std::uint32_t>(words_from - 1) : 0;
        const std::uint32_t error = static_cast<std::uint32_t>(link->send_sequence - 1);
        ASSERT_GT(words_from, 1);
        ASSERT_EQ(message_of(error), kError);
        std::set<std::uint32_t> held;  // the frames it holds, by number
        for (const Bytes& d : receive(true)) {
            if (sequence_of(d) != lost && sequence_of(d) < words_from) held.insert(sequence_of(d));
        }
        if (c.asked) {
            step();
            hear(nettest::resend_run(lost, 1));
            receive();
        }
        std::vector<std::uint32_t> came;  // what came after the let-go, in order
        double whole_at = -1;
        while (!link->destroyed && dp_getTimer() - let_go < dp_net_let_go_hold_ms + 2000) {
            step();
            for (const Bytes& d : receive(true)) {
                held.insert(sequence_of(d));
                came.push_back(sequence_of(d));
            }
            const bool whole = held.size() == error + 1u && *held.rbegin() == error;
            if (whole && whole_at < 0) whole_at = dp_getTimer() - let_go;
        }
        EXPECT_GE(whole_at, 0) << "it never had every frame through the error";
        EXPECT_LE(whole_at, c.runs * dp_net_let_go_repeat_ms + 100);
        const auto again = std::find(came.begin(), came.end(), lost);
        EXPECT_NE(std::find(again, came.end(), error), came.end()) << "the words come behind it";
        dp_reset();
    }
}

}  // namespace
}  // namespace flowtest
