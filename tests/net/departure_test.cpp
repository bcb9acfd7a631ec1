// A machine leaving a running match: every survivor lets its players go at the same frame,
// whether it said goodbye, went silent or had its link closed; and a joiner's host gone from
// its lobby.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lockstep/flow_fixture.h"
#include "lockstep/player_leave.h"
#include "lockstep/queries.h"
#include "lockstep/state.h"
#include "net/dispatch.h"
#include "net/frame.h"
#include "net/hearing.h"
#include "net/let_go.h"
#include "net/link_io.h"
#include "net/match.h"
#include "net/lists.h"
#include "net/protocol.h"
#include "net/net.h"
#include "net/silence.h"
#include "net/trip_time.h"
#include "runtime/debug.h"
#include "runtime/network.h"
#include "net_fixture.h"

namespace flowtest {
namespace {

constexpr double remote_uid = 2;
// The errors the lobby reported, once a test catches them.
std::vector<std::string> g_errors;

class Departure : public FlowWorld {
  protected:
    void SetUp() override {
        FlowWorld::SetUp();
        dp_net_install();
        departures.clear();
        handlers().departure = [this](int slot) {
            EXPECT_TRUE(dp_player_at(slot) != nullptr);
            departures.push_back({slot, g_dp_current_frame});
        };
    }
    // The state messages this machine sent so far: the link keeps them, since nothing
    // acknowledges them here.
    std::vector<std::vector<std::uint8_t>> sent() const { return sent(link); }
    static std::vector<std::vector<std::uint8_t>> sent(const dp_link_ref& to) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : nettest::unsent(*to)) {
            if (!m.empty() && m[0] == 42) out.push_back(m);
        }
        return out;
    }

    void start_online(std::vector<int> remote_slots, double delay = 3) {
        ASSERT_TRUE(dp_host(-1));
        for (int s : remote_slots) {
            const dp_player_ref p = dp_player_create();
            p->uid = remote_uid;
            g_dp_player_list[static_cast<size_t>(s)] = p;
        }
        link = dp_link_create(std::nullopt, "127.0.0.1", 7002);
        link->uid = remote_uid;
        g_dp_net_current_list.push_back(link);
        g_dp_net_is_online = true;
        g_dp_flow_delay = delay;
        dp_flow_start();
    }

    // A match with the remote machine in slot 1: four frames played, each answered by it.
    void start_fed() {
        start_online({1});
        for (size_t k = 1; k <= 4; ++k) {
            advance();
            feed(k, 1);
        }
    }

    // A match of this machine and two others, with a delay of 3: `link` (remote_uid, slot 1)
    // and the one returned (remote_uid + 1, slot 3). `host` says which machine hosts; a
    // joiner's list holds its host's link first. Machines of ours have shown it (a proven
    // link that paces its acknowledgements).
    enum class Host { us, first, second };
    dp_link_ref seat_two(Host host, bool ours = true) {
        EXPECT_TRUE(dp_host(-1));
        const std::pair<int, double> seats[] = {{1, remote_uid}, {3, remote_uid + 1}};
        for (const auto& [slot, uid] : seats) {
            const dp_player_ref p = dp_player_create();
            p->uid = uid;
            g_dp_player_list[static_cast<size_t>(slot)] = p;
        }
        link = dp_link_create(std::nullopt, "127.0.0.1", 7002);
        link->uid = remote_uid;
        const dp_link_ref second = dp_link_create(std::nullopt, "127.0.0.1", 7003);
        second->uid = remote_uid + 1;
        for (const dp_link_ref& l : {link, second}) {
            if (!ours) continue;
            l->proven = true;
            l->paced_acks = dp_link_paced_acks_min;
        }
        g_dp_net_current_list = {link, second};
        if (host == Host::second) g_dp_net_current_list = {second, link};
        g_dp_net_is_online = true;
        g_dp_flow_delay = 3;
        dp_flow_start();
        if (host != Host::us) {
            g_dp_net_is_server = false;
            g_dp_net_server_link = host == Host::first ? link : second;
        }
        second_ = second;
        fed.clear();
        return second;
    }
    // One of the two machines seat_two seated sends its next input, the state this machine
    // sent in the frame it answers, through its own link, which it was last heard on then. The
    // states are read off the first one's link, or the second's once the first's closed.
    void feed_next(const dp_link_ref& l) {
        std::vector<std::vector<std::uint8_t>> states = sent();
        if (states.size() <= fed[l]) states = sent(second_);
        std::vector<std::uint8_t> msg = states.at(fed[l]++);
        msg[1] = l == link ? 1 : 3;
        deliver(msg, l);
        l->last_receive_time = dp_getTimer();
    }
    static void catch_errors() {
        g_errors.clear();
        g_dp_lobby_on_error = [](const std::string& key, const std::string&, double) {
            g_errors.push_back(key);
        };
    }
    static bool seated(const dp_link_ref& l) {
        return std::find(g_dp_net_current_list.begin(), g_dp_net_current_list.end(), l) !=
               g_dp_net_current_list.end();
    }

    // The remote machine's k-th frame (k from 1) sends, for each of its slots, the state this
    // machine sent in its k-th frame, through the link's handler.
    void feed(size_t k, int slot) {
        std::vector<std::uint8_t> msg = sent().at(k - 1);
        msg[1] = static_cast<std::uint8_t>(slot);
        deliver(msg);
    }
    // An input state of the remote machine for the next frame it lacks here, empty and with no
    // check value: its player must be out of the desync check. Through its link, or `via` the
    // link of the machine that holds the slot.
    void feed_any(int slot) { feed_any(slot, link); }
    void feed_any(int slot, const dp_link_ref& via) {
        const dp_state_ref st = dp_state_create();
        dp_net_packet__state_write(g_dp_out, slot, *st);
        dp_state_destroy(*st);
        deliver_out(via);
    }
    // The message in g_dp_out (as a writer left it), delivered through `via`.
    void deliver_out(const dp_link_ref& via) {
        const std::uint8_t* d = rt::buffer_data(g_dp_out);
        deliver(std::vector<std::uint8_t>(d, d + rt::buffer_tell(g_dp_out)), via);
    }
    // The socket took every frame this machine made for the link: they go to its sent store as
    // sent when they were made (a link without a socket keeps them in its retry list).
    static void keep_sent(dp_link& l) {
        l.sent.insert(l.sent.end(), l.retry.begin(), l.retry.end());
        l.retry.clear();
    }
    void deliver(const std::vector<std::uint8_t>& msg) { deliver(msg, link); }
    void deliver(const std::vector<std::uint8_t>& msg, const dp_link_ref& via) {
        const int b = rt::buffer_create(static_cast<int>(msg.size()));
        rt::buffer_write_bytes(b, msg.data(), static_cast<int>(msg.size()));
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        dp_net_current_handle(via, b, static_cast<int>(msg.size()));
        rt::buffer_delete(b);
    }
    // What the other end's link layer sends, as this machine's receives it: a data frame
    // numbered q (a trip-time probe), or a request for our frames from the first (it lacks
    // them all, none of them shown taken, so the request is no stale one).
    void hear_frame(std::int64_t q) { nettest::hear_probe_frame(link, q); }
    void hear_request() { hear_bytes({172, 0, 0, 0, 0}); }
    void hear_ack(std::int64_t q) {
        const int b = rt::buffer_create(5, rt::buffer_grow);
        rt::buffer_write(b, rt::buffer_u8, 173);
        rt::buffer_write(b, rt::buffer_u32, static_cast<double>(q));
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        dp_link_handle(link, b, 5);
        rt::buffer_delete(b);
    }
    void hear_bytes(const std::vector<std::uint8_t>& bytes) {
        const int b = rt::buffer_create(static_cast<int>(bytes.size()), rt::buffer_grow);
        rt::buffer_write_bytes(b, bytes.data(), static_cast<int>(bytes.size()));
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        dp_link_handle(link, b, static_cast<int>(bytes.size()));
        rt::buffer_delete(b);
    }
    // What anyone can send from a dead machine's address, once a second: the k-th time.
    enum class Junk { hello_answer, bare_data_code, copied_frame, ack_of_0, resend_from_0, probe_answers };
    void junk(Junk j, std::int64_t k) {
        switch (j) {
            case Junk::hello_answer: hear_bytes({212}); return;
            case Junk::bare_data_code: hear_bytes({171}); return;
            case Junk::copied_frame: hear_frame(0); return;  // frame 0 came before it died
            case Junk::ack_of_0: hear_bytes({173, 0, 0, 0, 0}); return;
            case Junk::resend_from_0: hear_bytes({172, 0, 0, 0, 0}); return;
            case Junk::probe_answers: hear_frame(1 + k); return;  // new frames, but no input
        }
    }
    static void advance(int limit = 40) {
        const double f = g_dp_current_frame;
        for (int i = 0; i < limit && g_dp_current_frame == f; ++i) step();
        ASSERT_EQ(g_dp_current_frame, f + 1);
    }

    dp_link_ref link;
    dp_link_ref second_;                      // seat_two's second machine
    std::map<dp_link_ref, size_t> fed;        // by link: the inputs feed_next sent through it
    std::vector<std::pair<int, double>> departures;  // slot, frame it left at
};

TEST_F(Departure, LeaverGoesAtTheFrameItsInputsRunOut) {
    start_online({1, 3});
    for (size_t k = 1; k <= 5; ++k) {
        advance();
        feed(k, 1);
        feed(k, 3);
    }
    // It played 5 frames of its own, so its inputs reach frame 5 + 3 - 1: it leaves at 8,
    // however far this machine has come when the notice arrives.
    deliver({244, 5, 0, 0, 0});
    EXPECT_TRUE(departures.empty());
    EXPECT_TRUE(dp_player_at(1));
    EXPECT_TRUE(g_dp_net_current_list.empty()) << "its link is closed at once";
    for (int k = 0; k < 3; ++k) advance();
    EXPECT_EQ(g_dp_current_frame, 8);
    EXPECT_TRUE(departures.empty());
    advance();  // the players go before frame 8 is played
    EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 8}, {3, 8}}));
    EXPECT_FALSE(dp_player_at(1));
    EXPECT_FALSE(dp_player_at(3));
    advance();  // alone, this machine plays on
}

// A joiner's match lives on its host: when the host leaves, the joiner plays the host's inputs
// up to the frame they reach, as every machine does, and then its match and lobby end with the
// reason for its game.
TEST_F(Departure, AJoinersMatchEndsAtTheFrameItsHostLeaves) {
    start_online({1});
    g_dp_net_is_server = false;  // this machine joined; the other is its host
    g_dp_net_server_link = link;
    catch_errors();
    for (size_t k = 1; k <= 5; ++k) {
        advance();
        feed(k, 1);
    }
    deliver({244, 5, 0, 0, 0});
    for (int k = 0; k < 3; ++k) advance();
    EXPECT_EQ(g_dp_current_frame, 8);
    EXPECT_TRUE(g_errors.empty());
    EXPECT_TRUE(dp_get_is_playing());
    advance();  // frame 8 is played without the host, and then the match is over
    EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 8}}));
    EXPECT_EQ(g_errors, std::vector<std::string>{"host_left"});
    EXPECT_FALSE(dp_get_is_playing());
    EXPECT_FALSE(g_dp_lobby_isActive);
    EXPECT_FALSE(dp_get_is_online());
    steps(5);
    EXPECT_EQ(g_errors.size(), 1u);
    g_dp_lobby_on_error = nullptr;
}

// The host's own last frame (its Back on the level select page) is played here too and ends
// this machine's match by itself: nothing is left for the host's leaving to end.
TEST_F(Departure, AJoinerThatLeftWithItsHostHearsNoMore) {
    start_online({1});
    g_dp_net_is_server = false;
    g_dp_net_server_link = link;
    catch_errors();
    advance();
    feed(1, 1);
    deliver({244, 1, 0, 0, 0});
    dp_reset();  // the frame's Back, played here before the host's players leave
    steps(5);
    EXPECT_TRUE(g_errors.empty());
    g_dp_lobby_on_error = nullptr;
}

// A joiner of ours under our host: a peer's leaving notice that names a frame this machine
// has played past cannot be kept alike everywhere (the peer's match ended before it left, as
// when the host let it go): it is passed over, and the link kept for the silence watch, since
// the host's verdict names the frame. Under a host of the base protocol no verdict comes: the
// peer leaves at once, as that host's own machines have it.
TEST_F(Departure, ANoticeForAFramePlayedPastWaitsForOurHostsVerdict) {
    for (const bool ours : {true, false}) {
        departures.clear();
        start_online({1});
        g_dp_net_is_server = false;
        const dp_link_ref host = dp_link_create(std::nullopt, "127.0.0.1", 7001);
        host->uid = 5;  // in no slot: only the peer plays here
        host->paced_acks = ours ? dp_link_paced_acks_min : 0;
        host->proven = ours;
        g_dp_net_current_list.push_back(host);
        g_dp_net_server_link = host;
        for (size_t k = 1; k <= 5; ++k) {
            advance();
            feed(k, 1);
        }
        deliver({244, 0, 0, 0, 0});  // as of no frame: its match is over
        EXPECT_EQ(departures.empty(), ours) << (ours ? "under our host" : "under a strict host");
        EXPECT_EQ(dp_link_list_findUID(g_dp_net_current_list, remote_uid) != nullptr, ours);
        dp_reset();
    }
}

// A leaver's notice names the frame it leaves at, and the leaver says it once: lost on the way
// to one machine, with the last inputs before it, that machine would wait on the leaver, and a
// verdict from what the host alone holds could name another frame. So a machine that holds the
// notice settles it for the others: asked by the host how far its inputs of the leaver reach,
// a joiner answers with all it holds; a host that holds it tells every joiner of ours the
// notice's frame and the inputs it may lack, once, whatever they report after.
TEST_F(Departure, ALeavingNoticeOneMachineLostIsSettledAtItsFrame) {
    const auto message_to = [](const dp_link_ref& to, int code) {
        std::vector<std::uint8_t> found;
        for (const auto& m : nettest::unsent(*to)) {
            if (!m.empty() && m[0] == code) found = m;
        }
        return found;
    };
    const auto u32_at = [](const std::vector<std::uint8_t>& m, size_t at) {
        return m[at] | m[at + 1] << 8 | m[at + 2] << 16 | static_cast<std::uint32_t>(m[at + 3]) << 24;
    };
    // A report of the leaver (uid 2), reaching 0, with no inputs.
    const std::vector<std::uint8_t> report = {msg_peer_silent, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& [host_holds_it, played_past] :
         {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
        start_online({1});
        const dp_link_ref other = dp_link_create(std::nullopt, "127.0.0.1", 7003);
        other->uid = 3;
        other->proven = true;
        other->paced_acks = dp_link_paced_acks_min;
        g_dp_net_current_list.push_back(other);
        if (!host_holds_it) {
            g_dp_net_is_server = false;
            g_dp_net_server_link = other;  // the other machine is our host here
        }
        for (size_t k = 1; k <= 5; ++k) {
            advance();
            feed(k, 1);
        }
        deliver({244, 5, 0, 0, 0});  // it leaves at frame 5 + 3
        if (played_past) {
            // Our host lets it go there: the word comes after the frame. Under our host a
            // joiner takes a peer's leaving from the host alone, and stands where the peer's
            // inputs end.
            for (int k = 0; k < 3; ++k) advance();
            step();
            step();
            EXPECT_EQ(dp_player_at(1) == nullptr, host_holds_it);
            if (host_holds_it) {
                const std::vector<std::uint8_t> told = message_to(other, msg_peer_gone);
                ASSERT_GE(told.size(), 9u) << "our joiner is told the frame with the notice";
                EXPECT_EQ(u32_at(told, 5), 8u);
            }
        }
        const auto hear_report = [&] {
            const int b = rt::buffer_create(static_cast<int>(report.size()));
            rt::buffer_write_bytes(b, report.data(), static_cast<int>(report.size()));
            rt::buffer_seek(b, rt::buffer_seek_start, 0);
            dp_net_current_handle(other, b, static_cast<int>(report.size()));
            rt::buffer_delete(b);
        };
        hear_report();
        if (host_holds_it) {
            // Told with the notice, as every joiner of ours is: the report brings nothing more.
            const std::vector<std::uint8_t> gone = message_to(other, msg_peer_gone);
            ASSERT_GE(gone.size(), 9u) << "the reporter is told, played past " << played_past;
            EXPECT_EQ(u32_at(gone, 5), 8u) << "the notice's frame, played past " << played_past;
            // The same report again (an honest reporter sends it once) brings nothing more.
            hear_report();
            hear_report();
            const auto unsent = nettest::unsent(*other);
            EXPECT_EQ(std::count_if(unsent.begin(), unsent.end(),
                                    [](const auto& m) { return !m.empty() && m[0] == msg_peer_gone; }),
                      1)
                << "told once, played past " << played_past;
        } else {
            const std::vector<std::uint8_t> answer = message_to(other, msg_peer_silent);
            ASSERT_GE(answer.size(), 9u) << "the joiner answers its host, played past " << played_past;
            EXPECT_EQ(u32_at(answer, 5), 8u) << "the notice's frame, played past " << played_past;
        }
        dp_reset();
    }
}

// A notice naming a frame past its sender's inputs would hold every machine at the frame its
// inputs end, waiting for inputs that never come. Its players leave where those inputs end,
// at any frame named up to the end of the field (the delay added past it, where a frame of the
// wire would wrap to 0): our host decides, and tells every joiner of ours that frame; a joiner
// under a host of the base protocol, where nobody decides, leaves them there itself.
TEST_F(Departure, ANoticePastTheSendersInputsLetsItGoWhereTheyEnd) {
    const auto u32_at = [](const std::vector<std::uint8_t>& m, size_t at) {
        return m[at] | m[at + 1] << 8 | m[at + 2] << 16 | static_cast<std::uint32_t>(m[at + 3]) << 24;
    };
    for (const bool hosting : {true, false}) {
        for (const std::uint32_t named : {6u, 205u, 0x7fffffffu, 0xffffffffu}) {
            SCOPED_TRACE((hosting ? "our host, frame " : "under a strict host, frame ") +
                         std::to_string(named));
            departures.clear();
            start_online({1});
            const dp_link_ref other = dp_link_create(std::nullopt, "127.0.0.1", 7003);
            other->uid = 3;
            other->proven = hosting;
            other->paced_acks = hosting ? dp_link_paced_acks_min : 0;
            g_dp_net_current_list.push_back(other);
            if (!hosting) {
                g_dp_net_is_server = false;
                g_dp_net_server_link = other;
            }
            for (size_t k = 1; k <= 5; ++k) {
                advance();
                feed(k, 1);
            }
            // Its inputs reach frame 5 + 3 - 1: it leaves at 8.
            deliver({244, static_cast<std::uint8_t>(named), static_cast<std::uint8_t>(named >> 8),
                     static_cast<std::uint8_t>(named >> 16), static_cast<std::uint8_t>(named >> 24)});
            for (int k = 0; k < 4; ++k) advance();
            EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 8}}));
            if (hosting) {
                std::vector<std::uint8_t> told;
                for (const auto& m : nettest::unsent(*other)) {
                    if (!m.empty() && m[0] == msg_peer_gone) told = m;
                }
                ASSERT_GE(told.size(), 9u);
                EXPECT_EQ(u32_at(told, 5), 8u);
            }
            dp_reset();
        }
    }
}

// Under our host a peer's notice counts for nothing until the host lets the peer go: sent to
// this joiner alone, it would otherwise part it from the host, which keeps the peer. Its
// inputs are taken after it as before, and the host's word lets it go at the host's frame.
TEST_F(Departure, UnderOurHostAPeersNoticeWaitsForTheHostsWord) {
    const dp_link_ref host = seat_two(Host::second);
    for (int k = 0; k < 5; ++k) {
        advance();
        feed_next(link);
        feed_next(host);
    }
    deliver({244, 0xff, 0xff, 0xff, 0xff});
    deliver({244, 200, 0, 0, 0});
    for (int k = 0; k < 10; ++k) {
        advance();
        feed_next(link);
        feed_next(host);
    }
    EXPECT_TRUE(departures.empty()) << "the peer plays on while the host keeps it";
    EXPECT_TRUE(seated(link));
    // The host lets it go at frame 18, where its inputs here reach.
    deliver({msg_peer_gone, 2, 0, 0, 0, 18, 0, 0, 0, 0, 0}, host);
    EXPECT_FALSE(seated(link));
    for (int k = 0; k < 4; ++k) {
        advance();
        feed_next(host);
    }
    EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 18}}));
}

// A machine of the base protocol alone takes no word of our host's: under our host it lets a
// peer go as it reads the peer's notice, as that protocol has it.
TEST_F(Departure, AStrictJoinerUnderOurHostLetsAPeerGoOnItsNotice) {
    const dp_link_ref host = seat_two(Host::second);
    for (int k = 0; k < 3; ++k) {
        advance();
        feed_next(link);
        feed_next(host);
    }
    g_dp_net_bare_wire = true;
    deliver({244, 200, 0, 0, 0});
    g_dp_net_bare_wire = false;
    EXPECT_FALSE(seated(link));
    EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 3}}));
}

// However a machine came to be on its way out at a frame its inputs here do not reach, the
// host does not wait for it for ever: a silence limit on, it settles the frame where the
// inputs end, as for a silent machine.
TEST_F(Departure, AMachineLeavingPastItsInputsIsWatchedUntilItLeaves) {
    start_fed();  // its inputs reach frame 4 + 3 - 1
    dp_player_leave_at(remote_uid, 50);
    dp_net_current_remove(link);
    const double from = dp_getTimer();
    while (dp_player_at(1) && dp_getTimer() - from < 3 * dp_net_silence_limit) step();
    EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 7}}));
    EXPECT_LT(dp_getTimer() - from, dp_net_silence_limit + dp_net_silence_verdict_wait + 500);
}

TEST_F(Departure, LeaverOutsideAMatchGoesAtOnce) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_player_list[2] = dp_player_create();
    g_dp_player_list[2]->uid = remote_uid;
    link = dp_link_create(std::nullopt, "127.0.0.1", 7002);
    link->uid = remote_uid;
    g_dp_net_current_list.push_back(link);
    deliver({244, 0, 0, 0, 0});
    EXPECT_FALSE(dp_player_at(2));
    EXPECT_TRUE(departures.empty()) << "the per-slot callback belongs to a match";
}

TEST_F(Departure, SilentMachineLeavesWhereItsInputsRunOut) {
    start_fed();
    link->last_receive_time = dp_getTimer();
    // Its inputs reach frame 4 + 3 - 1; then nothing more comes.
    for (int k = 0; k < 3; ++k) advance();
    EXPECT_EQ(g_dp_current_frame, 7);
    steps(20);
    EXPECT_EQ(g_dp_current_frame, 7) << "the flow waits for it";
    // The silence passes step by step from when its inputs ran out: it goes in the first step
    // past the limit.
    const double heard = dp_getTimer() - 20 * 1000.0 / rt::room_speed;
    for (int i = 0; i < 1000 && departures.empty(); ++i) step();
    EXPECT_GT(dp_getTimer() - heard, dp_net_silence_limit - 1000.0 / rt::room_speed);
    EXPECT_LE(dp_getTimer() - heard, dp_net_silence_limit + 1000.0 / rt::room_speed);
    EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 7}}));
    EXPECT_TRUE(g_dp_net_current_list.empty());
    advance();
}

// A link this machine closed (the link layer gave up on the other end) takes nothing more in,
// however much the other end still sends: its machine leaves at once, at the frame its inputs
// reach, as a silent one would.
TEST_F(Departure, AMachineWhoseLinkThisOneClosedLeavesThoughItKeepsSending) {
    start_fed();
    dp_link_destroy(link);
    for (std::int64_t q = 0; q < 100 && departures.empty(); ++q) {
        hear_frame(q);
        step();
    }
    EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 7}}));
    EXPECT_TRUE(g_dp_net_current_list.empty());
    advance();
}

// In a match a machine is heard by its inputs alone: one the match keeps waiting on goes
// however its acknowledgements, requests or a trickle of inputs come, once the match has
// waited on it longer than the limit at once, or for more than half of the window. One whose
// inputs come late now and then, or always a little late, or that stalls twice for 5 s, keeps
// its place; so does a machine of the base protocol late by up to 2.5 s again and again, but
// for the time in which it showed it lacked no frame of ours.
TEST_F(Departure, AMachineTheMatchKeepsWaitingOnGoesHoweverItsWordsCome) {
    struct Case {
        const char* what;
        double input_every;  // ms between its inputs, one each; 0: as the match plays
        double held_every;   // playing along, every this many ms its inputs are held back...
        double held_for;     // ...for this long
        bool asks;           // its requests and acknowledgements come every half second
        double gone_by;      // ms by which it is gone; negative: it stays over the whole run
        bool ours = true;    // a machine of ours; else one of the base protocol alone, whose
                             // waits of up to 2.5 s are its ordinary pace through loss...
        bool lacks_nothing = false;  // ...but while it shows it took every frame of ours
    };
    const double window = dp_net_wait_window;
    const Case cases[] = {
        {"asks and acknowledges, no input", -1, 0, 0, true, dp_net_silence_limit + 200},
        {"an input every 6 s, asking", 6000, 0, 0, true, window / 2 + 6000 + 200},
        {"an input every 25 s, asking", 25000, 0, 0, true, dp_net_silence_limit + 200},
        {"late by 1 s every 5 s", 0, 5000, 1000, false, -1},
        {"an input every 150 ms, the pace of a slow network", 150, 0, 0, true, -1},
        {"stalls 5 s every 15 s", 0, 15000, 5000, true, -1},
        {"base protocol: an input every 6 s", 6000, 0, 0, false, window + 200, false},
        {"base protocol: late by 2 s every 4 s", 0, 4000, 2000, false, -1, false},
        {"base protocol lacking nothing of ours: an input every second", 1000, 0, 0, false,
         window * 3 / 4, false, true},
        {"base protocol lacking nothing of ours: late by 2 s every 5 s", 0, 5000, 2000, false, -1,
         false, true},
    };
    const double run = 2 * window;
    for (const Case& c : cases) {
        departures.clear();
        start_fed();
        link->proven = c.ours;
        link->paced_acks = c.ours ? dp_link_paced_acks_min : 0;
        // Its states here carry no check value: a desync drops nobody.
        g_dp_flow_drop_on_desync = false;
        double fed = 4;
        const double from = dp_getTimer();
        double last_input = from;
        double last_ask = from;
        double gone_at = -1;
        while (dp_getTimer() - from < run && gone_at < 0) {
            const double t = dp_getTimer() - from;
            const bool held = c.held_every > 0 && std::fmod(t, c.held_every) < c.held_for;
            // It plays no further ahead than its inputs of this machine allow.
            const double made = g_dp_current_frame + g_dp_flow_delay;
            if (c.input_every == 0 && !held) {
                for (; fed < made; ++fed) feed_any(1);
            } else if (c.input_every > 0 && dp_getTimer() - last_input >= c.input_every && fed < made) {
                feed_any(1);
                ++fed;
                last_input = dp_getTimer();
            }
            if (c.asks && dp_getTimer() - last_ask >= 500) {
                hear_request();
                hear_ack(link->send_sequence - 1);
                last_ask = dp_getTimer();
            }
            // Its trip-time answers show it took every frame sent it.
            if (c.lacks_nothing) dp_link_show_taken(*link, link->send_sequence);
            step();
            if (!departures.empty()) gone_at = dp_getTimer() - from;
        }
        if (c.gone_by < 0) {
            EXPECT_TRUE(departures.empty()) << c.what << ": gone at " << gone_at;
            EXPECT_GT(g_dp_current_frame, run / 1000 * 5) << c.what << ": the match played on";
        } else {
            EXPECT_EQ(departures.size(), 1u) << c.what;
            EXPECT_GT(gone_at, 0) << c.what;
            EXPECT_LE(gone_at, c.gone_by) << c.what;
        }
        g_dp_flow_drop_on_desync = true;
        dp_reset();
    }
}

// A machine of the base protocol recovers a frame of ours lost on the way slowly (it asks once,
// then waits for the sender's repeats): its waits of up to 2.5 s are its ordinary pace. While
// it shows it lacks nothing of ours, what passes a quarter of a second counts, as of ours. But
// the frames kept for it show it recovering one while it asked for a frame within the last 2 s,
// while the oldest frame it has not shown taken went to it more than once, or while that frame
// went once, a second or more ago. Late by 2.4 s every 2.5 s, a machine that recovers so keeps
// its place over two windows; one that lacks nothing is let go within one.
TEST_F(Departure, AMachineOfTheBaseProtocolRecoveringAFrameOfOursWaitsAtItsOrdinaryPace) {
    struct Case {
        const char* what;
        double asked_ago;  // ms since it asked for frames it had not shown taken; negative: never
        bool untaken;      // it has shown taken every frame kept for it but the newest...
        bool sent_again;   // ...which went to it more than once...
        double sent_ago;   // ...last this many ms ago
        bool let_go;
    };
    const Case cases[] = {
        {"shows every frame taken, asked for none", -1, false, false, 0, true},
        {"holds all but the frame that went just now", -1, true, false, 100, true},
        {"asked for a frame 3 s ago", 3000, true, false, 100, true},
        {"asked for a frame half a second ago", 500, true, false, 100, false},
        {"the oldest frame it has not shown taken went twice", -1, true, true, 100, false},
        {"the oldest frame it has not shown taken went once, 1.5 s ago", -1, true, false, 1500,
         false},
    };
    const double late_every = 2500;
    const double late_by = 2400;
    const double window = dp_net_wait_window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_fed();
        link->proven = false;
        link->paced_acks = 0;
        // Its states here carry no check value: a desync drops nobody.
        g_dp_flow_drop_on_desync = false;
        keep_sent(*link);
        ASSERT_FALSE(link->sent.empty());
        double fed = 4;
        const double from = dp_getTimer();
        while (seated(link) && dp_getTimer() - from < 2 * window) {
            const double now = dp_getTimer();
            // It plays no further ahead than its inputs of this machine allow.
            const double made = g_dp_current_frame + g_dp_flow_delay;
            if (std::fmod(now - from, late_every) >= late_by) {
                for (; fed < made; ++fed) feed_any(1);
            }
            // What the link's records show of it, the same all along.
            keep_sent(*link);
            link->asked_time = c.asked_ago < 0 ? -1 : now - c.asked_ago;
            dp_link_show_taken(*link, link->send_sequence - (c.untaken ? 1 : 0));
            if (c.untaken) {
                dp_link_relpacket& oldest = link->sent.back();
                oldest.sent_again = c.sent_again;
                oldest.sent_at = now - c.sent_ago;
            }
            step();
        }
        const double t = dp_getTimer() - from;
        if (c.let_go) {
            EXPECT_FALSE(seated(link)) << "its waits count past a quarter of a second";
            EXPECT_LT(t, window);
        } else {
            EXPECT_TRUE(seated(link)) << "let go after " << t << " ms";
        }
        g_dp_flow_drop_on_desync = true;
        dp_reset();
    }
}

// A departure forgives the others only the waits it caused: those since the departed machine's
// latest input, from when the match stood still behind it. A machine of ours whose inputs come
// late again and again keeps its earlier waits across a departure that has nothing to do with
// them, whether a machine died and our verdict let it go, or one quit with its notice lost on
// the way to the late one, which stood at its frame until we told it. Late as before once told,
// it is let go less than half the window after: its waits since could not have done that
// alone. But the wait in which it stood still behind the departed one is forgiven: on time
// from then on, it stays.
TEST_F(Departure, ADepartureForgivesALateMachineOnlyTheWaitsItCaused) {
    enum class Leaves { dies, quits };
    struct Case {
        const char* what;
        Leaves how;
        bool stands_behind;  // it lacks the departed one's frames and stands still until told
        bool late_after;     // once told, it is late as before; else on time
        bool let_go;         // let go within half the window of being told; else it stays
    };
    const Case cases[] = {
        {"a machine dies; the late one plays along until the verdict",  //
         Leaves::dies, false, true, true},
        {"a machine dies; the late one stands still behind it until the verdict",  //
         Leaves::dies, true, true, true},
        {"a machine dies; the late one stands still behind it, then is on time",  //
         Leaves::dies, true, false, false},
        {"a machine quits, its notice lost on the way to the late one, which stands at its frame",
         Leaves::quits, true, true, true},
    };
    // Its inputs are held back for 2.4 s of every 2.5 s: of each wait, what passes a quarter of
    // a second counts, some 2.1 s. Five such waits before the departure leave it well within
    // half the window, and room for the standing still behind the departed one before the
    // host lets that one go, as it does once that one has sent nothing for half the limit.
    const double late_every = 2500;
    const double late_by = 2400;
    const double departs = 5 * late_every;
    const double half = dp_net_wait_window / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dp_link_ref departing = seat_two(Host::us);
        const dp_link_ref late = link;
        // Their states here carry no check value: a desync drops nobody.
        g_dp_flow_drop_on_desync = false;
        const double departing_uid = departing->uid;
        const auto told = [&] {
            for (const auto& m : nettest::unsent(*late)) {
                if (m.size() > 5 && m[0] == msg_peer_gone && m[1] == departing_uid) return true;
            }
            return false;
        };
        // How far each has played (its inputs reach a delay further); the frame the late one
        // stands at until told (negative: it plays on).
        double fed_late = 0;
        double fed_departing = 0;
        double stands_at = -1;
        bool departed = false;
        const double from = dp_getTimer();
        double told_at = -1;
        while (seated(late) && (told_at < 0 || dp_getTimer() - told_at < half + 1000) &&
               dp_getTimer() - from < 2 * dp_net_wait_window) {
            const double t = dp_getTimer() - from;
            // Each plays no further ahead than its inputs of this machine allow.
            const double made = g_dp_current_frame + g_dp_flow_delay;
            if (t < departs) {
                for (; fed_departing < made; ++fed_departing) feed_any(3, departing);
                departing->last_receive_time = dp_getTimer();
            } else if (!departed) {
                departed = true;
                // A notice names the leaver's own frame: its inputs reach the frame it leaves at,
                // where the late one, which lacks the notice, stands. One that lacks a dead
                // machine's last inputs stands as far back as the dead one plays.
                const bool quits = c.how == Leaves::quits;
                if (quits) {
                    dp_net_packet__leaving(g_dp_out, fed_departing);
                    deliver_out(departing);
                }
                if (c.stands_behind) {
                    stands_at = quits ? dp_player_leaves_at(departing_uid) : fed_departing;
                }
            }
            const bool told_now = told_at >= 0;
            const bool held =
                std::fmod(t, late_every) < late_by && (t < departs || (told_now && c.late_after));
            const double reach = stands_at >= 0 && !told_now ? std::min(made, stands_at) : made;
            for (; !held && fed_late < reach; ++fed_late) feed_any(1, late);
            late->last_receive_time = dp_getTimer();  // the trip-time exchange goes on
            step();
            if (told_at < 0 && t >= departs && told()) told_at = dp_getTimer();
        }
        ASSERT_GT(told_at, 0) << "the late one was told of the departure";
        EXPECT_FALSE(seated(departing));
        if (c.let_go) {
            EXPECT_FALSE(seated(late)) << "it kept the match waiting as before";
            EXPECT_LT(dp_getTimer() - told_at, half) << "its earlier waits were forgotten";
        } else {
            EXPECT_TRUE(seated(late)) << "let go " << dp_getTimer() - told_at << " ms after";
        }
        g_dp_flow_drop_on_desync = true;
        departures.clear();
        dp_reset();
    }
}

// A joiner in the lobby watches its host as a match does (the trip-time exchange keeps the
// link busy): a host silent for the limit, its program killed, is gone, and so is one whose
// link this machine closed, however much it still sends; the session ends with the reason.
// A host that only asks for frames is gone as well: anyone can send a request from its address.
TEST_F(Departure, AJoinerInTheLobbyHearsWhenItsHostIsGone) {
    struct Case {
        const char* what;
        bool closed;
        bool asks;          // the host's requests come every half second
        double ends_after;  // ms of the library clock; negative: it does not end
    };
    const Case cases[] = {
        {"silent", false, false, dp_net_silence_limit},
        {"asking", false, true, dp_net_silence_limit},
        {"closed", true, true, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dp_host(-1));
        g_dp_net_is_server = false;  // this machine joined the other's lobby
        g_dp_net_is_online = true;
        link = dp_link_create(std::nullopt, "127.0.0.1", 7002);
        link->uid = remote_uid;
        g_dp_net_current_list.push_back(link);
        g_dp_net_server_link = link;
        dp_net_rtt_start(link);  // its answer to the host's probe: a frame the host may ask for
        catch_errors();
        if (c.closed) dp_link_destroy(link);
        const double from = dp_getTimer();
        for (int i = 0; i < 2 * dp_net_silence_limit / 10 && g_errors.empty(); ++i) {
            if (c.asks && i % 25 == 0) hear_request();
            step();
        }
        if (c.ends_after < 0) {
            EXPECT_TRUE(g_errors.empty()) << c.what;
            EXPECT_TRUE(g_dp_lobby_isActive) << c.what;
        } else {
            EXPECT_EQ(g_errors, std::vector<std::string>{"connection_timeout"}) << c.what;
            EXPECT_FALSE(g_dp_lobby_isActive) << c.what;
            EXPECT_FALSE(dp_get_is_online()) << c.what;
            EXPECT_GT(dp_getTimer() - from, c.ends_after) << c.what;
            EXPECT_LE(dp_getTimer() - from, c.ends_after + 100) << c.what;
        }
        g_dp_lobby_on_error = nullptr;
        dp_reset();
    }
}

// Nothing but the dead machine's own words keeps it heard: anyone can send a hello answer, a
// bare code, a copy of a frame that came or an acknowledgement that names nothing new from its
// address. In a match only its inputs count (a frame that answers a trip-time probe is no
// input), in the lobby only its new frames; either way it goes about a silence limit after its
// death. A request from frame 0 names frames it never showed it took (before it died it only
// acknowledged them, which proves nothing), as a live machine that lacks them would: that
// buys nothing either, in a match or in the lobby.
TEST_F(Departure, WhatComesFromADeadMachinesAddressKeepsItNoLonger) {
    struct Case {
        const char* what;
        Junk junk;
        bool lobby_too;  // in the lobby a new frame is hearing the machine
        double match_bound;  // ms after its death by which it is gone from a match
    };
    const double limit = dp_net_silence_limit + 500;
    const Case cases[] = {
        {"a hello answer", Junk::hello_answer, true, limit},
        {"a bare data code", Junk::bare_data_code, true, limit},
        {"a copy of a frame that came", Junk::copied_frame, true, limit},
        {"an acknowledgement of frame 0", Junk::ack_of_0, true, limit},
        {"a request from frame 0", Junk::resend_from_0, true, limit},
        {"answers to trip-time probes", Junk::probe_answers, false, limit},
    };
    const auto watch = [&](const Case& c, double bound, const auto& there) {
        hear_frame(0);
        // Its last words: it took every frame we sent.
        if (link->send_sequence > 0) hear_ack(link->send_sequence - 1);
        const double died = dp_getTimer();
        double sent_at = died;
        for (std::int64_t k = 0; there() && dp_getTimer() - died < bound + 5000; step()) {
            if (dp_getTimer() - sent_at >= 1000) {
                junk(c.junk, k++);
                sent_at = dp_getTimer();
            }
        }
        EXPECT_FALSE(there()) << c.what;
        EXPECT_LE(dp_getTimer() - died, bound) << c.what;
    };
    for (const Case& c : cases) {
        departures.clear();
        start_fed();
        watch(c, c.match_bound, [&] { return departures.empty(); });
        EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 7}})) << c.what;
        dp_reset();
        if (!c.lobby_too) continue;
        // The host's watch of a lobby member.
        ASSERT_TRUE(dp_host(-1));
        g_dp_net_is_online = true;
        g_dp_player_list[1] = dp_player_create();
        g_dp_player_list[1]->uid = remote_uid;
        link = dp_link_create(std::nullopt, "127.0.0.1", 7002);
        link->uid = remote_uid;
        g_dp_net_current_list.push_back(link);
        watch(c, limit, [&] { return dp_link_list_findUID(g_dp_net_current_list, remote_uid) != nullptr; });
        dp_reset();
    }
}

// A joiner that reported a silent peer takes no more of its inputs and waits for the host's
// verdict. Under a host that has not shown it speaks our additions (it never echoed our token,
// as a machine of the base protocol cannot) no verdict would come, and such a host would wait
// for the peer for ever: the joiner reports nothing and, once the peer has held the match
// still for the silence limit, leaves the match ("connection_timeout") rather than stand still.
TEST_F(Departure, AJoinerReportsASilentPeerOnlyToAHostThatSpeaksOurAdditions) {
    for (const bool speaks : {false, true}) {
        start_online({1});
        g_dp_net_is_server = false;
        catch_errors();
        const dp_link_ref host = dp_link_create(std::nullopt, "127.0.0.1", 7001);
        host->uid = 5;  // in no slot: only the peer is watched here
        // A host of ours echoed our token and keeps pace with its acknowledgements.
        host->proven = speaks;
        host->paced_acks = speaks ? dp_link_paced_acks_min : 0;
        g_dp_net_current_list.push_back(host);
        g_dp_net_server_link = host;
        for (size_t k = 1; k <= 4; ++k) {
            advance();
            feed(k, 1);
        }
        for (int k = 0; k < 3; ++k) advance();
        const double from = dp_getTimer();
        while (dp_getTimer() - from < 2 * dp_net_silence_limit && g_errors.empty()) {
            host->last_receive_time = dp_getTimer();  // a live host: its frames keep coming
            step();
        }
        bool reported = false;
        for (const auto& m : nettest::unsent(*host)) reported = reported || (!m.empty() && m[0] == 247);
        EXPECT_EQ(reported, speaks);
        if (!speaks) {
            EXPECT_EQ(g_errors, std::vector<std::string>{"connection_timeout"}) << "it left";
            EXPECT_GE(dp_getTimer() - from, dp_net_silence_limit - 1000.0 / rt::room_speed);
            EXPECT_FALSE(dp_get_is_playing());
        } else {
            EXPECT_TRUE(g_errors.empty());
            // The peer was only held up: its next input comes, and waits for the verdict.
            feed(5, 1);
            EXPECT_EQ(dp_player_at(1)->stateQueue.size(), 0u) << "taken only where no verdict is awaited";
        }
        g_dp_lobby_on_error = nullptr;
        dp_reset();
    }
}

// Under a host of the base protocol alone nobody settles a frame at which a machine leaves,
// and two such machines recover a frame lost between them slowly, talking all the while: the
// joiner waits with them. It leaves a match that stands still on a machine (the host or a
// peer) only once a machine of the match has sent nothing new for the silence limit (the one
// it waits on, one whose inputs reach ahead, or, half that after its notice, one that left),
// or once the match has stood still for the bound at once. A host that talks and makes the
// match wait more than half the time, an input every 6 s, keeps it too.
TEST_F(Departure, AJoinerUnderAStrictHostLeavesOnlyAMatchThatStandsStillForGood) {
    enum class Holder { peer, host };
    enum class Does { talks, says_nothing, an_input_every_6s };
    enum class Other {
        keeps_up,     // its inputs come as the match needs them, and it talks
        stops_ahead,  // its inputs reach a delay past the holder's; then it sends nothing more
        leaves,       // it keeps up and talks, says it leaves 10 s into the stop, and then
                      // sends nothing more
    };
    struct Case {
        const char* what;
        Holder holder;      // the machine the match stands still on
        Does does;          // what it sends from then on
        Other other;        // what the other machine does
        double gone_after;  // ms from the stop; negative: it stays
    };
    const double limit = dp_net_silence_limit;
    const Case cases[] = {
        {"a peer that talks", Holder::peer, Does::talks, Other::keeps_up, dp_net_hold_max},
        {"a peer that says nothing", Holder::peer, Does::says_nothing, Other::keeps_up, limit},
        {"a host that talks", Holder::host, Does::talks, Other::keeps_up, dp_net_hold_max},
        {"a host that says nothing", Holder::host, Does::says_nothing, Other::keeps_up, limit},
        {"a host that talks, an input every 6 s", Holder::host, Does::an_input_every_6s,
         Other::keeps_up, -1},
        {"a peer that talks behind a host that says nothing", Holder::peer, Does::talks,
         Other::stops_ahead, limit},
        {"a host that talks behind a peer that left", Holder::host, Does::talks, Other::leaves,
         10000 + limit / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host in slot 1, a peer in slot 3, both of the base protocol alone.
        const dp_link_ref peer = seat_two(Host::first, false);
        catch_errors();
        const dp_link_ref holder = c.holder == Holder::host ? link : peer;
        const dp_link_ref other = c.holder == Holder::host ? peer : link;
        for (int k = 0; k < 4; ++k) {
            advance();
            feed_next(link);
            feed_next(peer);
        }
        if (c.other == Other::stops_ahead) {
            for (int k = 0; k < 3; ++k) {
                advance();
                feed_next(other);
            }
        }
        const double stopped = dp_getTimer();
        double last_input = stopped;
        const double played = g_dp_current_frame;
        bool left = false;
        while (g_errors.empty() && dp_getTimer() - stopped < 2 * dp_net_wait_window) {
            if (c.other == Other::leaves && !left && dp_getTimer() - stopped >= 10000) {
                deliver({244, static_cast<std::uint8_t>(fed[other]), 0, 0, 0}, other);
                left = true;
            }
            if (c.other == Other::keeps_up || (c.other == Other::leaves && !left)) {
                while (fed[other] < sent().size()) feed_next(other);
                other->last_receive_time = dp_getTimer();  // the trip-time exchange goes on
            }
            if (c.does != Does::says_nothing) holder->last_receive_time = dp_getTimer();
            if (c.does == Does::an_input_every_6s && dp_getTimer() - last_input >= 6000 &&
                fed[holder] < sent().size()) {
                feed_next(holder);
                last_input = dp_getTimer();
            }
            step();
        }
        const double gone_at = dp_getTimer() - stopped;
        if (c.gone_after < 0) {
            EXPECT_TRUE(g_errors.empty()) << "it left " << gone_at << " ms after";
            EXPECT_GE(g_dp_current_frame, played + dp_net_wait_window / 6000) << "the match moved";
        } else {
            EXPECT_EQ(g_errors, std::vector<std::string>{"connection_timeout"});
            EXPECT_GT(gone_at, c.gone_after);
            EXPECT_LE(gone_at, c.gone_after + 200);
        }
        g_dp_lobby_on_error = nullptr;
        dp_reset();
    }
}

// The host lets a machine silent in a match go in words a machine of the base protocol takes
// there, which drops an error in a match: the match is over for it, then the error. Its link
// leaves the match but stays open, so the words reach it whatever the network loses: they go
// again once a second, and at once when it asks for them, until it leaves (its notice), shows
// it took them all (acknowledges), stops asking, or the hold runs out; then the link closes.
TEST_F(Departure, AMachineLetGoInAMatchHearsItUntilItLeaves) {
    enum class End { notice, acknowledgement, asked_once, nothing };
    struct Case {
        const char* what;
        End end;
        double closes_after;  // ms after the end's word (at 2500 ms); from the let-go for none
    };
    const Case cases[] = {
        {"its leaving notice", End::notice, 0},
        {"its acknowledgement of everything", End::acknowledgement, 0},
        {"a request, then nothing", End::asked_once, dp_net_let_go_quiet_ms},
        {"not a word", End::nothing, dp_net_let_go_hold_ms},
    };
    for (const Case& c : cases) {
        const int in = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(in, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(in, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
        socklen_t size = sizeof at;
        ASSERT_EQ(getsockname(in, reinterpret_cast<sockaddr*>(&at), &size), 0);
        fcntl(in, F_SETFL, O_NONBLOCK);
        const int port = ntohs(at.sin_port);
        const int out = rt::network_create_socket(rt::network_socket_udp);
        departures.clear();
        start_online({1});
        link = dp_link_create(out, "127.0.0.1", port);
        link->uid = remote_uid;
        link->proven = true;  // a machine of ours: its acknowledgements count
        g_dp_net_current_list = {link};
        for (size_t k = 1; k <= 4; ++k) {
            advance();
            feed(k, 1);
        }
        for (int i = 0; i < 1000 && departures.empty(); ++i) step();
        EXPECT_EQ(departures, (std::vector<std::pair<int, double>>{{1, 7}})) << c.what;
        const double let_go = dp_getTimer();
        EXPECT_TRUE(g_dp_net_current_list.empty()) << c.what;
        EXPECT_FALSE(link->destroyed) << c.what;
        // The first byte of each message that came, in order, and how many errors.
        std::vector<int> codes;
        const auto read = [&] {
            std::uint8_t d[2048];
            for (ssize_t n; (n = recv(in, d, sizeof d, 0)) > 0;) {
                if (d[0] == 171 && n > 15 && d[11] != 42 && d[11] != 242) codes.push_back(d[11]);
            }
        };
        read();
        EXPECT_EQ(codes, (std::vector<int>{246, 229})) << c.what;
        // What the other end says, through the network entry as its datagram would come.
        const auto hear = [&](const std::vector<std::uint8_t>& bytes) {
            const int b = rt::buffer_create(static_cast<int>(bytes.size()), rt::buffer_grow);
            rt::buffer_write_bytes(b, bytes.data(), static_cast<int>(bytes.size()));
            rt::buffer_seek(b, rt::buffer_seek_start, 0);
            dp_net_handle(1, "127.0.0.1", port, out, b, static_cast<int>(bytes.size()));
            rt::buffer_delete(b);
        };
        while (dp_getTimer() - let_go < 2500) step();
        read();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 229), 3) << c.what << ": once a second";
        const std::int64_t last = link->send_sequence - 1;
        // A message of the link layer: a code, then a frame number (the notice: a whole frame).
        const auto control = [](int code, std::int64_t q) {
            const int b = rt::buffer_create(5, rt::buffer_grow);
            rt::buffer_write(b, rt::buffer_u8, code);
            rt::buffer_write(b, rt::buffer_u32, static_cast<double>(q));
            std::vector<std::uint8_t> bytes(rt::buffer_data(b), rt::buffer_data(b) + 5);
            rt::buffer_delete(b);
            return bytes;
        };
        std::vector<std::uint8_t> word;
        switch (c.end) {
            case End::notice: {
                // Its data frame 0: the leaving notice, as of no frame (its match is over).
                const std::vector<std::uint8_t> notice = control(244, 0);
                const int b = rt::buffer_create(5, rt::buffer_grow);
                rt::buffer_write_bytes(b, notice.data(), 5);
                const int frame = dp_frame_make(0, b, 0, 5, false);
                const int n = rt::buffer_get_size(frame);
                word.assign(rt::buffer_data(frame), rt::buffer_data(frame) + n);
                rt::buffer_delete(frame);
                rt::buffer_delete(b);
                break;
            }
            case End::acknowledgement: word = control(173, last); break;
            case End::asked_once: word = control(172, last - 1); break;  // from the match's end
            case End::nothing: break;
        }
        const double said = dp_getTimer();
        const std::size_t before = codes.size();
        if (!word.empty()) hear(word);
        read();
        if (c.end == End::asked_once) {
            EXPECT_EQ(std::vector<int>(codes.begin() + static_cast<long>(before), codes.end()),
                      (std::vector<int>{246, 229}))
                << c.what << ": served at once";
        }
        const double from = c.end == End::nothing ? let_go : said;
        while (!link->destroyed && dp_getTimer() - let_go < dp_net_let_go_hold_ms + 2000) step();
        read();
        EXPECT_TRUE(link->destroyed) << c.what;
        EXPECT_GE(dp_getTimer() - from, c.closes_after) << c.what;
        EXPECT_LE(dp_getTimer() - from, c.closes_after + 100) << c.what;
        // Modest all along: never more than once a second, and asked.
        const double seconds = (dp_getTimer() - let_go) / 1000;
        EXPECT_LE(std::count(codes.begin(), codes.end(), 229), 2 + static_cast<long>(seconds))
            << c.what;
        dp_reset();
        close(in);
        rt::network_destroy(out);
    }
}

// Two joiners; the first stops (stopped, dead, cut off) and sends nothing at all. The second
// lacks a frame of it and stands still, asking it alone, as a machine of the base protocol
// does: the match here waits on the second, which still talks. The one to go first is the one
// that sends nothing.
TEST_F(Departure, AMatchWaitingOnATalkerBehindAMachineThatSendsNothingLetsThatOneGoAlone) {
    const dp_link_ref talker = seat_two(Host::us);
    // While the verdict is awaited, each machine's silence is said in the trace once.
    std::map<std::string, int> said;
    rt::debug_set_sink([&](std::string_view line) {
        for (const char* s : {"has been silent for too long.", "which sends nothing."}) {
            if (line.find(s) != std::string_view::npos) ++said[std::string(line.substr(0, 4)) + s];
        }
    });
    for (size_t k = 1; k <= 4; ++k) {
        advance();
        feed_next(link);
        feed_next(talker);
    }
    // The first machine's inputs reach a delay past the second's; then it stops.
    for (int k = 0; k < 3; ++k) {
        advance();
        feed_next(link);
    }
    const double stopped = dp_getTimer();
    while (seated(link) && seated(talker) && dp_getTimer() - stopped < 15000) {
        talker->last_receive_time = dp_getTimer();  // the trip-time exchange goes on
        step();
    }
    EXPECT_FALSE(seated(link)) << "the one that sends nothing is let go";
    EXPECT_TRUE(seated(talker));
    EXPECT_LT(dp_getTimer() - stopped, dp_net_silence_limit + dp_net_silence_verdict_wait + 500);
    rt::debug_set_sink({});
    EXPECT_GE(said.size(), 2u);
    for (const auto& [what, times] : said) EXPECT_EQ(times, 1) << what;

    // The verdict forgives the talker the wait it stood behind the other: the talker, on its
    // way to the verdict, counts afresh from it, and goes only if it keeps the match waiting
    // a silence limit after it.
    const double verdict = dp_getTimer();
    while (seated(talker) && dp_getTimer() - verdict < 2 * dp_net_silence_limit) {
        talker->last_receive_time = dp_getTimer();
        step();
    }
    EXPECT_GT(dp_getTimer() - verdict, dp_net_silence_limit - 200) << "let go with the other";
    EXPECT_FALSE(seated(talker)) << "it kept the match waiting for the limit after the verdict";
}

// The same seen from a joiner: the host stands still behind the machine that sends nothing,
// and so the joiner's match waits on the host, which still talks. The joiner reports the
// silent machine and awaits the verdict rather than leave.
TEST_F(Departure, AJoinerWhoseHostStandsStillBehindAMachineThatSendsNothingReportsThatOne) {
    const dp_link_ref host = seat_two(Host::second);
    catch_errors();
    for (size_t k = 1; k <= 4; ++k) {
        advance();
        feed_next(link);
        feed_next(host);
    }
    // The other machine's inputs reach a delay past the host's; then it stops.
    for (int k = 0; k < 3; ++k) {
        advance();
        feed_next(link);
    }
    const double stopped = dp_getTimer();
    const auto reported = [&] {
        for (const auto& m : nettest::unsent(*host)) {
            if (m.size() > 1 && m[0] == 247 && m[1] == remote_uid) return true;
        }
        return false;
    };
    while (!reported() && g_errors.empty() && dp_getTimer() - stopped < 2 * dp_net_silence_limit) {
        host->last_receive_time = dp_getTimer();  // the trip-time exchange goes on
        step();
    }
    EXPECT_TRUE(reported());
    EXPECT_TRUE(g_errors.empty()) << g_errors.front();
    g_dp_lobby_on_error = nullptr;
}

// The same seen from a third joiner: the other two stand between it and the host (in no slot
// here: only the joiners are watched). One stops and sends nothing at all; the other lost its
// last inputs on the way and stands still, talking. The match here waits on the talker alone
// (the stopped one's inputs reached a delay past it) or on both. The joiner reports only the
// one that sends nothing, as the host judges it: a report takes no more of a machine's inputs,
// so the talker, going on after the verdict, would leave this joiner standing, and the host,
// hearing the talker, would let this joiner go as the one that cannot hear it.
TEST_F(Departure, AJoinerWhosePeerStandsStillBehindAMachineThatSendsNothingReportsThatOneAlone) {
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "its inputs reach past the talker's" : "its inputs end with the talker's");
        const dp_link_ref talker = seat_two(Host::us);
        g_dp_net_is_server = false;
        catch_errors();
        const dp_link_ref host = dp_link_create(std::nullopt, "127.0.0.1", 7001);
        host->uid = 5;
        host->proven = true;
        host->paced_acks = dp_link_paced_acks_min;
        g_dp_net_current_list.push_back(host);
        g_dp_net_server_link = host;
        for (size_t k = 1; k <= 4; ++k) {
            advance();
            feed_next(link);
            feed_next(talker);
        }
        for (int k = 0; ahead && k < 3; ++k) {
            advance();
            feed_next(link);
        }
        const double stopped = dp_getTimer();
        const auto reported = [&](double uid) {
            for (const auto& m : nettest::unsent(*host)) {
                if (m.size() > 1 && m[0] == msg_peer_silent && m[1] == uid) return true;
            }
            return false;
        };
        while (!reported(talker->uid) && g_errors.empty() &&
               dp_getTimer() - stopped < 2 * dp_net_silence_limit) {
            host->last_receive_time = dp_getTimer();  // the trip-time exchanges go on
            talker->last_receive_time = dp_getTimer();
            step();
        }
        EXPECT_TRUE(reported(link->uid)) << "the one that sends nothing";
        EXPECT_FALSE(reported(talker->uid)) << "the one standing behind it";
        EXPECT_TRUE(g_errors.empty()) << g_errors.front();
        g_dp_lobby_on_error = nullptr;
        dp_reset();
    }
}

// A machine left with a notice that reached our host. Our host tells every other machine of
// ours the frame with the notice, so none waits for it; a third one that stands still at the
// leave frame all the same, waiting for inputs nobody sends, and talks, is waited on as a
// dead one would be; the first time it has waited too long it is forgiven once, and it goes
// only if it keeps the match waiting a silence limit after that. One that sends nothing at
// all is dead, and goes at the limit.
TEST_F(Departure, AMachineStandingAtTheFrameOfALeaverIsToldItAndForgivenOnce) {
    for (const bool talks : {true, false}) {
        SCOPED_TRACE(talks ? "talks" : "dead");
        const dp_link_ref third = seat_two(Host::us);
        catch_errors();
        for (int k = 0; k < 5; ++k) {
            advance();
            feed_next(link);
            feed_next(third);
        }
        const auto told = [&] {
            for (const auto& m : nettest::unsent(*third)) {
                if (m.size() > 8 && m[0] == msg_peer_gone && m[1] == remote_uid) return m[5];
            }
            return std::uint8_t{0};
        };
        deliver({244, 5, 0, 0, 0});  // the leaver's notice: it leaves at frame 5 + 3
        EXPECT_EQ(told(), 8) << "told the frame with the notice";
        // The third machine plays on to the leave frame: its inputs reach a delay past it.
        for (int k = 0; k < 3; ++k) {
            advance();
            feed_next(third);
        }
        const double stopped = dp_getTimer();
        while (seated(third) && dp_getTimer() - stopped < 3 * dp_net_silence_limit) {
            if (talks) third->last_receive_time = dp_getTimer();  // the trip-time exchange
            step();
        }
        EXPECT_FALSE(departures.empty()) << "the leaver left at its frame";
        EXPECT_FALSE(seated(third)) << "standing still a limit after, it goes";
        const double limits = talks ? 2 : 1;
        const double gone_at = dp_getTimer() - stopped;
        EXPECT_GT(gone_at, limits * dp_net_silence_limit - 200);
        EXPECT_LT(gone_at, limits * dp_net_silence_limit + dp_net_silence_verdict_wait + 500);
        EXPECT_TRUE(g_errors.empty());
        g_dp_lobby_on_error = nullptr;
        departures.clear();
        dp_reset();
    }
}

TEST_F(Departure, AMachineHeldUpPastTheLimitReadsWhatCameBeforeItJudges) {
    start_online({1});
    advance();
    feed(1, 1);
    link->last_receive_time = dp_getTimer();
    // This machine stands still for longer than the limit (a busy computer) while the other's
    // datagrams wait in its socket: the step after reads them only after its update.
    rt::wait_ms(dp_net_silence_limit + 500);
    step();
    EXPECT_TRUE(departures.empty()) << "its own stall is nobody's silence";
    EXPECT_FALSE(g_dp_net_current_list.empty());
    link->last_receive_time = dp_getTimer();  // what waited, read in that step
    steps(5);
    EXPECT_TRUE(departures.empty());
    EXPECT_FALSE(g_dp_net_current_list.empty());
}

// The same, but the other's next input was lost on the way: once this machine has read what
// waited, the match waits on that input, and the time this machine stood still is not part of
// the wait (the other, waiting on this machine meanwhile, had nothing new to send).
TEST_F(Departure, AMachineHeldUpPastTheLimitCountsNoneOfItInAWaitAfter) {
    start_online({1});
    advance();
    feed(1, 1);
    for (int i = 0; i < 100 && !dp_player_at(1)->stateQueue.empty(); ++i) step();
    ASSERT_TRUE(dp_player_at(1)->stateQueue.empty());
    rt::wait_ms(dp_net_silence_limit + 500);
    step();
    link->last_receive_time = dp_getTimer();  // what waited, read in that step
    const double read = dp_getTimer();
    while (dp_getTimer() - read < 1000) step();
    EXPECT_TRUE(departures.empty()) << "the wait is a second old, not seven and a half";
    EXPECT_FALSE(g_dp_net_current_list.empty());
    EXPECT_LT(dp_net_silence(*link, dp_getTimer()), 1500);
}

}  // namespace
}  // namespace flowtest
