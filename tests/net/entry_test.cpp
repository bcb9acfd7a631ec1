// The network entry as far as the link layer reaches: joins by host name, the route of a
// datagram to its link, strangers' links let go, and the stream queue's time-out.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "lockstep/setup.h"
#include "net/admission.h"
#include "net/codec.h"
#include "net/frame.h"
#include "net/hearing.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/match.h"
#include "net/net.h"
#include "net/net_fixture.h"
#include "net/trip_time.h"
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
    // A member (uid 2, slot 1) of the host's lobby, or of a match just started; nothing plays
    // here, so, as if the start's empty inputs were played, it is heard by its inputs alone.
    static void seat_member(bool match) {
        const dp_link_ref member = dp_link_create(std::nullopt, "127.0.0.1", 9001);
        member->uid = 2;
        g_dp_net_current_list.push_back(member);
        g_dp_player_list[1] = dp_player_create();
        g_dp_player_list[1]->uid = 2;
        if (match) {
            dp_flow_start();
            g_dp_player_list[1]->stateQueue.clear();
        }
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
    // Its answer to the admission's trip-time probe: a whole frame after its request.
    const auto answer = [&](int from) {
        const int m = rt::buffer_create(5, rt::buffer_grow);
        for (const int byte : {242, 0, 0, 0, 0}) rt::buffer_write(m, rt::buffer_u8, byte);
        const int frame = dp_frame_make(1, m, 0, 5, false);
        send(from, frame);
        rt::buffer_delete(frame);
        rt::buffer_delete(m);
    };
    const auto seated = [] {
        int n = 0;
        for (const dp_player_ref& p : g_dp_player_list) n += p && !rt::eq(p->uid, g_dp_local_uid);
        return n;
    };
    for (int from : {9001, 9002, 9003, 9004}) request(from);
    EXPECT_EQ(seated(), 0) << "nobody has answered yet";
    EXPECT_EQ(g_dp_net_queue_list.size(), 4u);
    answer(9004);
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
    for (int i = 0; i < dp_net_silence_limit / 100 + 5; ++i) {
        rt::wait_ms(100);
        dp_net_update();
    }
    EXPECT_EQ(seated(), 0) << "silent for the limit: let go";
    EXPECT_TRUE(g_dp_net_current_list.empty());
}

// The admission starts the link's trip-time exchange, so a joiner that acknowledges nothing
// and says nothing unasked answers it: its answer, a frame after its request, seats it. The
// link runs that one exchange, timed from the admission, also over streams, where the
// connection itself answered and the joiner takes its slot at once.
TEST_F(NetEntry, AJoinerThatNeverAcknowledgesIsSeatedByItsAnswerToTheFirstProbe) {
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "streams" : "datagrams");
        g_dp_use_tcp = stream;
        ASSERT_NO_FATAL_FAILURE(host());
        const int from = 9001;
        int socket = *g_dp_net_server_socket;
        if (stream) {
            socket = rt::network_create_socket(rt::network_socket_tcp);
            dp_net_handle(2, "127.0.0.1", from, socket, -1, 0);  // its connection
        }
        const auto joiner_sends = [&](double sequence, int message, int size) {
            const int frame = dp_frame_make(sequence, message, 0, size, false);
            rt::buffer_seek(frame, rt::buffer_seek_start, 0);
            dp_net_handle(1, "127.0.0.1", from, socket, frame, rt::buffer_get_size(frame));
            rt::buffer_delete(frame);
        };
        const auto joiner = [&] {
            for (const auto* list : {&g_dp_net_current_list, &g_dp_net_queue_list}) {
                if (dp_link_ref l = dp_link_list_find(*list, socket, "127.0.0.1", from)) return l;
            }
            return dp_link_ref();
        };
        const auto probes = [](const dp_link& l) {
            int n = 0;
            for (const auto& m : nettest::unsent(l)) n += !m.empty() && m[0] == 242;
            return n;
        };
        const auto seated = [] {
            int n = 0;
            for (const dp_player_ref& p : g_dp_player_list) n += p && !rt::eq(p->uid, g_dp_local_uid);
            return n;
        };
        dp_net_packet__auth(g_dp_out, -1);
        joiner_sends(0, g_dp_out, rt::buffer_tell(g_dp_out));
        const dp_link_ref link = joiner();
        ASSERT_TRUE(link);
        EXPECT_EQ(probes(*link), 1) << "the admission's probe";
        EXPECT_EQ(seated(), stream ? 1 : 0);
        rt::wait_ms(40);
        ++g_dp_net_steps;  // the answer comes in a later network step
        const int answer = rt::buffer_create(5, rt::buffer_grow);
        rt::buffer_write(answer, rt::buffer_u8, 242);
        rt::buffer_write(answer, rt::buffer_s32, 0);
        joiner_sends(1, answer, 5);
        rt::buffer_delete(answer);
        EXPECT_EQ(seated(), 1);
        ASSERT_EQ(g_dp_net_current_list.size(), 1u);
        EXPECT_EQ(g_dp_net_current_list[0], link);
        EXPECT_TRUE(g_dp_net_queue_list.empty());
        EXPECT_EQ(link->rtt, 40) << "timed from the admission";
        EXPECT_EQ(probes(*link), 2) << "one exchange: the first probe, then the answer to the joiner's";
        dp_reset();
        rt::network_destroy_all();
    }
}

// A joiner sends its request again until the host answers: by an acknowledgement or, since a
// host may acknowledge nothing, by any frame of its own (one of the host's frames it lacks,
// the admission say, it asks for like any other).
TEST_F(NetEntry, AJoinerSendsItsRequestAgainOnlyUntilTheHostAnswers) {
    rt::clock_use_virtual(true);
    rt::clock_reset();
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answered" : "no answer");
        const testproc::SilentPort host;
        ASSERT_TRUE(dp_join("127.0.0.1", host.port()));
        if (answered) {
            // The host's frame 0 (its admission) is lost, its frame 1 comes.
            const int probe = rt::buffer_create(5, rt::buffer_grow);
            rt::buffer_write(probe, rt::buffer_u8, 242);
            rt::buffer_write(probe, rt::buffer_s32, 0);
            const int frame = dp_frame_make(1, probe, 0, 5, false);
            rt::buffer_seek(frame, rt::buffer_seek_start, 0);
            dp_net_handle(1, "127.0.0.1", host.port(), *g_dp_net_server_link->socket, frame,
                          rt::buffer_get_size(frame));
            rt::buffer_delete(frame);
            rt::buffer_delete(probe);
        }
        for (int i = 0; i < 9; ++i) {
            rt::wait_ms(200);
            dp_net_update();
        }
        int requests = 0;
        std::uint8_t d[2048];
        for (ssize_t n; (n = recv(host.fd(), d, sizeof d, MSG_DONTWAIT)) > 0;) requests += d[0] == 171;
        if (answered) {
            EXPECT_EQ(requests, 1) << "the first copy alone";
        } else {
            EXPECT_GE(requests, 3) << "sent again every 500 ms";
        }
        dp_reset();
    }
}

// A joiner at an address of loopback, on a socket of its own, reading what the host sends it.
class Joiner {
  public:
    explicit Joiner(const std::string& url) : url(url), socket_(url.c_str()) {}

    // The datagram in the buffer reaches the host from this joiner.
    void send(int buffer) const {
        rt::buffer_seek(buffer, rt::buffer_seek_start, 0);
        dp_net_handle(1, url, port(), *g_dp_net_server_socket, buffer, rt::buffer_get_size(buffer));
    }
    // Frame `sequence` of this joiner, holding the message.
    void frame(std::int64_t sequence, const std::vector<std::uint8_t>& message) const {
        const int m = rt::buffer_create(static_cast<int>(message.size()), rt::buffer_grow);
        rt::buffer_write_bytes(m, message.data(), static_cast<int>(message.size()));
        const int f = dp_frame_make(sequence, m, 0, static_cast<int>(message.size()), false);
        send(f);
        rt::buffer_delete(f);
        rt::buffer_delete(m);
    }
    void request() const {
        dp_net_packet__auth(g_dp_out, -1);
        const int frame = dp_frame_make(0, g_dp_out, 0, rt::buffer_tell(g_dp_out), false);
        send(frame);
        rt::buffer_delete(frame);
    }
    // Its answer to the admission: its next frame (a trip time).
    void answer() const { frame(1, {242, 0, 0, 0, 0}); }
    // The first bytes of each message the host has sent it so far, in order: its code and,
    // for a refusal, the error.
    std::vector<std::vector<int>> heard() {
        std::uint8_t d[2048];
        for (ssize_t n; (n = recv(socket_.fd(), d, sizeof d, MSG_DONTWAIT)) > 0;) {
            if (n < 16 || d[0] != 171) continue;  // a frame: its message's code, then more
            got_.push_back(n >= 17 ? std::vector<int>{d[11], d[12]} : std::vector<int>{d[11]});
        }
        return got_;
    }
    // What it heard so far is lost: it never came.
    void forget() {
        heard();
        got_.clear();
    }
    bool told(int code) {
        for (const std::vector<int>& m : heard()) {
            if (m[0] == 229 && m.size() > 1 && m[1] == code) return true;
        }
        return false;
    }
    bool admitted() {
        const std::vector<std::vector<int>> h = heard();
        return !h.empty() && h[0][0] == 241;
    }
    bool waiting() const {
        return dp_link_list_find(g_dp_net_queue_list, *g_dp_net_server_socket, url, port()) !=
               nullptr;
    }

    int port() const { return socket_.port(); }

    std::string url;

  private:
    const testproc::SilentPort socket_;
    std::vector<std::vector<int>> got_;
};

// Joiners let in wait for their seats, a few from one address and sixteen in all. A newcomer
// is let in whoever waits: the oldest waiting joiner of its address, or of all when the list
// is full, makes way for it and is told so. A join is refused only when players hold every
// slot.
TEST_F(NetEntry, TheOldestWaitingJoinerMakesWayAndOnlySeatedPlayersFillTheLobby) {
    ASSERT_NO_FATAL_FAILURE(host());
    std::vector<std::unique_ptr<Joiner>> one;  // six from one address, each from its own port
    for (int i = 0; i < 6; ++i) {
        one.push_back(std::make_unique<Joiner>("127.0.0.2"));
        one.back()->request();
        rt::wait_ms(10);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(one[i]->admitted()) << i;
        EXPECT_EQ(one[i]->waiting(), i >= 2) << i;
        EXPECT_EQ(one[i]->told(dp_error_dropped_by_host), i < 2) << i;
    }
    std::vector<std::unique_ptr<Joiner>> many;  // one each from sixteen other addresses
    for (int i = 0; i < 16; ++i) {
        many.push_back(std::make_unique<Joiner>("127.0.0." + std::to_string(3 + i)));
        many.back()->request();
        rt::wait_ms(10);
    }
    EXPECT_EQ(g_dp_net_queue_list.size(), dp_net_waiting_max);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(one[i]->waiting()) << "the oldest made way, " << i;
        EXPECT_TRUE(one[i]->told(dp_error_dropped_by_host)) << i;
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(many[i]->admitted()) << i;
        EXPECT_TRUE(many[i]->waiting()) << i;
        EXPECT_FALSE(many[i]->told(dp_error_server_full)) << i;
    }
    // Three answer and take the three free slots: the lobby is full now.
    for (int i = 13; i < 16; ++i) many[i]->answer();
    EXPECT_EQ(g_dp_net_current_list.size(), 3u);
    Joiner late("127.0.0.40");
    late.request();
    EXPECT_TRUE(late.told(dp_error_server_full));
    EXPECT_FALSE(late.waiting());
    // A joiner that answers after it made way is a stranger now: it gets no seat.
    one[5]->answer();
    EXPECT_EQ(g_dp_net_current_list.size(), 3u);
}

// A joiner that never acknowledges asks for nothing before it has taken a frame: when the
// admission is lost on its way, it comes again a few times while the joiner waits, and the
// joiner's answer to it seats it. One that never answers costs a few datagrams, and goes,
// told so.
TEST_F(NetEntry, AWaitingJoinersAdmissionGoesAgainAFewTimes) {
    ASSERT_NO_FATAL_FAILURE(host());
    Joiner lost("127.0.0.2");
    Joiner silent("127.0.0.3");
    lost.request();
    silent.request();
    // Its uid, the first trip-time probe, and the token that shows a machine of ours receives.
    constexpr size_t admission = 3;
    ASSERT_EQ(lost.heard().size(), admission) << "its uid, the first trip-time probe, the token";
    ASSERT_EQ(silent.heard().size(), admission);
    lost.forget();  // all lost on the way
    for (int i = 0; i < 30; ++i) {
        rt::wait_ms(20);
        dp_net_update();
    }
    ASSERT_EQ(lost.heard().size(), admission) << "again after half a second";
    lost.answer();
    EXPECT_FALSE(lost.waiting());
    EXPECT_EQ(g_dp_net_current_list.size(), 1u) << "seated";
    for (int i = 0; i < 300; ++i) {
        rt::wait_ms(20);
        dp_net_update();
    }
    EXPECT_EQ(silent.heard().size(), admission * (1 + dp_net_admission_repeats) + 1);
    EXPECT_FALSE(silent.waiting()) << "let go";
    EXPECT_TRUE(silent.told(dp_error_dropped_by_host)) << "and told so";
}

// What a machine let in can make the host write: a seated player and a waiting joiner send
// junk and old frames by the thousand, and join requests come from ten more addresses, for
// three seconds. Of each kind of line a few a second are written as they always were and the
// rest counted, the counts written once a second; written and counted add up to what came.
TEST_F(NetEntry, LinesASenderCausesAreWrittenAFewTimesASecondThenCounted) {
    ASSERT_NO_FATAL_FAILURE(host());
    Joiner seated("127.0.0.1");
    seated.request();
    seated.answer();
    ASSERT_EQ(g_dp_net_current_list.size(), 1u);
    Joiner waiting("127.0.0.2");
    waiting.request();
    ASSERT_TRUE(waiting.waiting());
    dp_net_packet__auth(g_dp_out, -1);
    const std::vector<std::uint8_t> request(rt::buffer_data(g_dp_out),
                                            rt::buffer_data(g_dp_out) + rt::buffer_tell(g_dp_out));
    const int junk = rt::buffer_create(1, rt::buffer_grow);
    rt::buffer_write(junk, rt::buffer_u8, 200);
    lines.clear();
    constexpr int kRounds = 3000;
    for (int i = 0; i < kRounds; ++i) {
        for (const Joiner* j : {&seated, &waiting}) {
            j->send(junk);
            j->frame(0, request);  // a frame the host has taken already
        }
        if (i % 300 == 299) {
            Joiner stranger("127.0.1." + std::to_string(i / 300));
            stranger.request();
        }
        if (i % 100 == 99) {
            rt::wait_ms(100);
            seated.frame(1, {242, 0, 0, 0, 0});  // an old frame too: it goes on being heard
            dp_net_update();
        }
    }
    rt::wait_ms(1000);
    dp_net_update();
    ASSERT_EQ(g_dp_net_current_list.size(), 1u) << "still seated";
    ASSERT_TRUE(waiting.waiting());
    // Each kind: the lines written in full and the counts in the count lines.
    const auto tally = [&](const std::string& starts, const std::string& like) {
        long long written = 0, counted = 0;
        const std::string count_line = "Left out ";
        for (const std::string& l : lines) {
            if (l.rfind(starts, 0) == 0) ++written;
            const std::string tail = " lines like \"" + like + "\". ";
            if (l.rfind(count_line, 0) == 0 && l.size() > tail.size() &&
                l.compare(l.size() - tail.size(), tail.size(), tail) == 0) {
                counted += std::stoll(l.substr(count_line.size()));
            }
        }
        return std::pair{written, counted};
    };
    const auto [weird, weird_counted] =
        tally("Got weird packet (id 200) from [u", "Got weird packet");
    EXPECT_EQ(weird + weird_counted, 2 * kRounds);
    EXPECT_LE(weird, 3 * 4);
    const auto [repeats, repeats_counted] = tally("Got a duplicate of #", "Got a duplicate of");
    EXPECT_GE(repeats + repeats_counted, 2 * kRounds);
    EXPECT_LE(repeats, 3 * 4);
    EXPECT_TRUE(
        said("Got weird packet (id 200) from [u2 @127.0.0.1:" + std::to_string(seated.port()) + "]"))
        << "the lines keep their text";
    std::size_t bytes = 0;
    for (const std::string& l : lines) bytes += l.size() + 1;
    EXPECT_LT(bytes, 16u << 10) << lines.size() << " lines";
    rt::buffer_delete(junk);
}


// A stranger floods the host's socket past its queue, so what the members sent meanwhile may be
// lost with the flood: the flood's time is no member's silence, in the lobby and in a match.
// But the count pauses over it rather than starting again after it, so a member that truly
// went away is let go a limit of the time the host could hear after it was last heard,
// however often the flood comes back.
TEST_F(NetEntry, WhileItsSocketOverflowsTheHostsCountOfEveryMembersSilencePauses) {
    for (const bool match : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(host());
        seat_member(match);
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
        pass(dp_net_silence_limit - 2000, false);
        EXPECT_TRUE(seated()) << "the flood's time counts for nothing, match " << match;
        pass(1500, false);
        EXPECT_FALSE(seated()) << "the time before the flood counts, match " << match;
        rt::buffer_delete(junk);
        rt::network_destroy(flood);
    }
}

// A steady flood, past what the host's socket holds: the host cannot hear for as long as it
// lasts, yet a member that truly went away is let go once it has held the lobby or the match
// still for the most any machine may, a silence limit of time the host could hear and a
// bounded pause; the members' silence is judged on what the socket really lost, never on what
// a poll left waiting.
TEST_F(NetEntry, UnderASteadyFloodADeadMemberGoesInBoundedTime) {
    for (const bool match : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(host());
        seat_member(match);
        const int flood = rt::network_create_socket(rt::network_socket_udp);
        const int junk = rt::buffer_create(16, rt::buffer_fixed);
        for (int i = 0; i < 16; ++i) rt::buffer_write(junk, rt::buffer_u8, 0x99);
        const int port = rt::network_local_port(*g_dp_net_server_socket);
        const long long dropped = rt::network_datagrams_dropped();
        const double died = dp_getTimer();
        // Steps of 200 ms, each with more junk than the socket holds.
        while (dp_link_list_findUID(g_dp_net_current_list, 2) && dp_getTimer() - died < 2 * dp_net_hold_max) {
            for (int i = 0; i < 3000; ++i) rt::network_send_udp_raw(flood, "127.0.0.1", port, junk, 16);
            rt::wait_ms(200);
            rt::network_poll([](const rt::NetworkEvent& e) {
                if (e.type == rt::network_type_data) dp_net_handle(1, e.ip, e.port, e.id, e.buffer, e.size);
            });
            dp_net_update();
        }
        EXPECT_GT(rt::network_datagrams_dropped(), dropped) << "the socket overflowed";
        const double gone = dp_getTimer() - died;
        std::printf("under the flood, match %d: let go %.1f s after its death\n", match, gone / 1000);
        EXPECT_GT(gone, dp_net_silence_limit) << "the flood paused its silence, match " << match;
        EXPECT_LE(gone, dp_net_hold_max + 400) << "match " << match;
        rt::buffer_delete(junk);
        rt::network_destroy(flood);
        dp_reset();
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

// From many addresses, each within its own rate, requests come at a bounded rate together:
// beyond it they are refused unread, as other strangers' datagrams are.
TEST_F(NetEntry, JoinRequestsFromManyAddressesAreLimitedInRateTogether) {
    ASSERT_NO_FATAL_FAILURE(host());
    dp_net_packet__auth(g_dp_out, -2);
    const int frame = dp_frame_make(0, g_dp_out, 0, rt::buffer_tell(g_dp_out), false);
    const auto from = [&](int n) {
        rt::buffer_seek(frame, rt::buffer_seek_start, 0);
        dp_net_handle(1, "127.0." + std::to_string(2 + n / 250) + "." + std::to_string(1 + n % 250),
                      10000, *g_dp_net_server_socket, frame, rt::buffer_get_size(frame));
    };
    const long long before = rt::network_bytes_sent();
    from(0);
    const long long one = rt::network_bytes_sent() - before;
    ASSERT_GT(one, 0);
    for (int n = 1; n < 2000; ++n) from(n);
    const long long answered = (rt::network_bytes_sent() - before) / one;
    EXPECT_LE(answered, 100);
    EXPECT_GE(answered, 40);
    rt::wait_ms(1000);
    const long long later = rt::network_bytes_sent();
    for (int n = 2000; n < 4000; ++n) from(n);
    EXPECT_GT(rt::network_bytes_sent(), later) << "the rate comes back";
    EXPECT_LE((rt::network_bytes_sent() - later) / one, 100);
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
