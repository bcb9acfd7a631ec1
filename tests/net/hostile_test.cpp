// What an admitted peer or a stranger cannot make this machine do with well-formed messages of
// the catalogue: speak for the server, drop other machines, make it flood an address, or make
// it keep more than a match needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lockstep/flow.h"
#include "lockstep/player.h"
#include "lockstep/player_leave.h"
#include "lockstep/queries.h"
#include "net/admission.h"
#include "net/dispatch.h"
#include "net/link_io.h"
#include "net/lobby_online.h"
#include "net/protocol.h"
#include "net/net_fixture.h"
#include "net/trip_time.h"
#include "net/hearing.h"
#include "net/silence.h"
#include "net/start.h"
#include "lockstep/state.h"
#include "runtime/clock.h"
#include "runtime/network.h"

namespace nettest {
namespace {

using Bytes = std::vector<std::uint8_t>;

class Hostile : public NetMachine {
  protected:
    void TearDown() override {
        NetMachine::TearDown();
        rt::network_destroy_all();
        rt::clock_use_virtual(false);
    }

    // The host (uid 1, slot 0) in a match with these machines, one slot each, all heard now.
    void host_match(const std::vector<double>& uids) {
        rt::clock_use_virtual(true);
        rt::clock_reset();
        host_with(uids);
        // Machines of ours: their acknowledgements keep pace with our frames.
        for (const dp_link_ref& l : links) {
            l->proven = true;
            l->paced_acks = dp_link_paced_acks_min;
        }
        for (size_t i = 0; i < uids.size(); ++i) occupy(static_cast<double>(i + 1), uids[i]);
        dp_flow_start();
        // The flow plays nothing here: as if it had played the start's empty inputs, each
        // machine is heard by its inputs alone.
        for (const dp_player_ref& p : g_dp_player_list) {
            if (p && p->uid != g_dp_local_uid) p->stateQueue.clear();
        }
        pass(0, uids);
    }
    // ms go by in steps of 100 ms; the machines in `heard` are heard at every step (in a
    // match, by their inputs).
    static void pass(double ms, const std::vector<double>& heard) {
        for (double t = 0;; t += 100) {
            for (const dp_link_ref& l : g_dp_net_current_list) {
                if (std::find(heard.begin(), heard.end(), l->uid) != heard.end()) {
                    l->last_receive_time = dp_getTimer();
                    dp_net_input_heard(l->uid);
                }
            }
            dp_net_silence_update(dp_getTimer());
            if (t >= ms) return;
            rt::wait_ms(100);
        }
    }
    static bool playing(double uid) {
        return dp_link_list_findUID(g_dp_net_current_list, uid) && !dp_player_is_leaving(uid);
    }
    // Machine `from` says it has heard nothing of `uid` (reach 0, no inputs).
    void report(double from, double uid) {
        deliver(dp_link_list_findUID(g_dp_net_current_list, from),
                Bytes{247, static_cast<std::uint8_t>(uid), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
};

// Everything a message from the server could change on a client, in one line.
std::string client_state() {
    std::string s = "flow " + std::to_string(g_dp_flow_is_active) + " lobby " +
                    std::to_string(g_dp_lobby_isActive) + " uid " + std::to_string(g_dp_local_uid) +
                    " delay " + std::to_string(g_dp_flow_delay) + " hub " +
                    std::to_string(g_dp_hub_is_active) + " slots";
    for (const dp_player_ref& p : g_dp_player_list) {
        s += p ? " " + std::to_string(p->uid) + (p->destroyed ? "x" : "") : " -";
    }
    s += " links";
    for (const dp_link_ref& l : g_dp_net_current_list) {
        s += " " + std::to_string(l->uid) + (l->destroyed ? "x" : "") + "/" +
             std::to_string(unsent(*l).size());
    }
    s += " server " + std::string(g_dp_net_server_link ? dp_link_print(*g_dp_net_server_link) : "none");
    return s;
}

// Every message only a server may send, each well formed, taken from a peer link and from a
// stranger, in the lobby and in a match: nothing changes.
TEST_F(Hostile, ServerOnlyMessagesFromAPeerOrAStrangerAreIgnored) {
    const std::vector<std::pair<const char*, Bytes>> messages = {
        {"slot release", {201, 1}},
        {"slot update", {202, 3, 9, 0, 0, 0, 'x', 0}},
        {"slot count", {203, 2}},
        {"peer announce", {210, 9, 0, 0, 0, '1', '2', '7', '.', '0', '.', '0', '.', '1', 0, 1, 2, 0, 0, 'x', 0, 1}},
        {"peer wait", {220, 9, 0, 0, 0}},
        {"peer connect", {222, 9, 0, 0, 0, '1', '2', '7', '.', '0', '.', '0', '.', '1', 0, 1, 2, 0, 0}},
        {"trip time trigger", {215, 1, 0, 0, 0}},
        {"refusal", {229, 236}},
        {"admission", {241, 3, 0, 0, 0, 9, 0, 0, 0}},
        {"player left", {245, 1, 0, 0, 0}},
        {"match end", {246}},
        {"silence question", {247, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"departure verdict", {248, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"start request", {250}},
        {"start", {251, 0, 0, 0, 0, 5, 0, 0, 0}},
        {"input delay", {252, 9}},
        {"hub welcome", {180, 7, 0, 0, 0}},
    };
    for (const bool in_match : {false, true}) {
        for (const auto& [what, bytes] : messages) {
            links.clear();
            client_of(2, {3});
            occupy(0, 1);
            occupy(1, 2);
            occupy(2, 3);
            if (in_match) dp_flow_start();
            const std::string before = client_state();
            deliver(links[1], bytes);
            EXPECT_EQ(client_state(), before) << what << " from a peer, match " << in_match;
            const dp_link_ref stranger = dp_link_create(std::nullopt, "127.0.0.1", 9999);
            const int b = rt::buffer_create(static_cast<int>(bytes.size()));
            rt::buffer_write_bytes(b, bytes.data(), static_cast<int>(bytes.size()));
            rt::buffer_seek(b, rt::buffer_seek_start, 0);
            dp_net_preHandle(stranger, b, static_cast<int>(bytes.size()));
            rt::buffer_delete(b);
            EXPECT_EQ(client_state(), before) << what << " from a stranger, match " << in_match;
            EXPECT_TRUE(stranger->destroyed) << what;
        }
    }
}

// One machine's word drops nobody: the server hears the machine it named, so the reporter is
// the one that cannot hear the others, and it goes once the server has heard the named one
// for a silence limit past the report; past its first report, when it says it again and again.
TEST_F(Hostile, ASilenceReportTheServerCannotBearOutDropsTheReporter) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "said again every second" : "said once");
        dp_reset();
        links.clear();
        host_match({2, 3});
        report(2, 3);
        const auto go_by = [&](double ms) {
            for (double t = 0; t < ms; t += 1000) {
                pass(std::min(1000.0, ms - t), {2, 3});
                if (again && playing(2)) report(2, 3);
            }
        };
        go_by(dp_net_silence_limit - 200);
        EXPECT_TRUE(playing(3)) << "the server still hears it";
        EXPECT_TRUE(playing(2));
        go_by(400 + dp_net_silence_verdict_wait);
        EXPECT_TRUE(playing(3));
        EXPECT_FALSE(playing(2)) << "the odd one out leaves";
    }
}

TEST_F(Hostile, ASilenceReportNamingTheServerIsNeverTaken) {
    host_match({2, 3});
    report(2, 1);
    report(3, 1);
    pass(3 * dp_net_silence_limit, {2, 3});
    EXPECT_TRUE(dp_player_at(0)) << "the host's own player";
    EXPECT_FALSE(dp_player_is_leaving(1));
    EXPECT_TRUE(playing(2));
    EXPECT_TRUE(playing(3));
}

// More than half of the machines besides the named one cannot hear it: it goes, though the
// server still hears it; and a machine the server cannot hear either goes on the server's word.
TEST_F(Hostile, AMajorityOrTheServersOwnWatchBearsASilenceReportOut) {
    host_match({2, 3, 4});
    report(2, 4);
    pass(200, {2, 3, 4});
    EXPECT_TRUE(playing(4)) << "one of three is no majority";
    report(3, 4);
    pass(200 + dp_net_silence_verdict_wait, {2, 3, 4});
    EXPECT_FALSE(playing(4));
    EXPECT_TRUE(playing(2));
    EXPECT_TRUE(playing(3));

    dp_reset();
    links.clear();
    host_match({2, 3});
    pass(1000, {2});
    report(2, 3);
    pass(dp_net_silence_limit + dp_net_silence_verdict_wait, {2});
    EXPECT_FALSE(playing(3));
    EXPECT_TRUE(playing(2));
}

size_t peer_links() {
    size_t n = 0;
    for (const dp_link_ref& l : g_dp_net_current_list) n += l != g_dp_net_server_link;
    return n;
}

// A hostile server names thousands of peers at one address, some of them leaving at once so
// that their places come free: the joiner keeps one peer per other slot, and says to the
// address that never answers the first hellos, then one every dp_net_hello_pace_ms at most.
TEST_F(Hostile, AServerCannotMakeAJoinerFloodAnAddress) {
    rt::clock_use_virtual(true);
    rt::clock_reset();
    client_of(2);
    const int socket = rt::network_create_socket_ext(rt::network_socket_udp, 0);
    g_dp_net_server_link->socket = socket;
    const int victim = rt::network_create_socket_ext(rt::network_socket_udp, 0);
    const int port = rt::network_local_port(victim);
    const long long before = rt::network_bytes_sent();
    for (double uid = 10; uid < 3010; ++uid) {
        dp_net_packet__peer_announce(g_dp_out, uid, "127.0.0.1", port, "x", true);
        deliver(g_dp_net_server_link);
        EXPECT_LE(peer_links(), 3u);
        if (static_cast<int>(uid) % 2) {
            deliver(g_dp_net_server_link, Bytes{245, static_cast<std::uint8_t>(uid),
                                                static_cast<std::uint8_t>(static_cast<int>(uid) >> 8), 0, 0});
        }
        rt::wait_ms(10);
        dp_net_mesh_update();
    }
    for (int i = 0; i < 300; ++i) {
        rt::wait_ms(100);
        dp_net_mesh_update();
    }
    // 60 s went by.
    EXPECT_LE(rt::network_bytes_sent() - before,
              dp_net_hellos_unanswered + 60000 / static_cast<int>(dp_net_hello_pace_ms) + 1)
        << "one byte a hello";
    // Asked to start trip-time exchanges with peers there, again and again, in one step: the
    // probes count with the hellos, a datagram of its own each, so one goes at most.
    int probes = 0;
    for (double uid = 3010; uid < 3200; ++uid) {
        dp_net_packet__peer_announce(g_dp_out, uid, "127.0.0.1", port, "x", false);
        deliver(g_dp_net_server_link);
        const Bytes trigger = {215, static_cast<std::uint8_t>(uid),
                               static_cast<std::uint8_t>(static_cast<int>(uid) >> 8), 0, 0};
        for (int i = 0; i < 50; ++i) deliver(g_dp_net_server_link, trigger);
        const dp_link_ref peer = dp_link_list_findUID(g_dp_net_current_list, uid);
        probes += peer && peer->trip_started;
        deliver(g_dp_net_server_link, Bytes{245, trigger[1], trigger[2], 0, 0});
    }
    EXPECT_LE(probes, 1) << "the address has had its share";
    EXPECT_GT(rt::network_bytes_sent() - before, 0) << "a peer is greeted";
    g_dp_net_server_link->socket.reset();
    for (const dp_link_ref& l : g_dp_net_current_list) l->socket.reset();

    // Over streams, the placeholders and connections of the same.
    links.clear();
    client_of(2);
    g_dp_use_tcp = true;
    for (std::uint8_t uid = 10; uid < 200; ++uid) {
        deliver(g_dp_net_server_link, Bytes{220, uid, 0, 0, 0});
        deliver(g_dp_net_server_link, Bytes{222, static_cast<std::uint8_t>(uid + 1), 1, 0, 0, '1', '2', '7', '.', '0', '.', '0', '.', '1', 0,
                                            static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8), 0, 0});
    }
    EXPECT_LE(peer_links(), 3u);
    g_dp_use_tcp = false;
}

// The server's word starts a trip-time exchange with a peer only where none runs: a second
// would overwrite the first's probe time, and each would go on for ever.
TEST_F(Hostile, ATripTimeTriggerStartsNoSecondExchange) {
    client_of(2, {3});
    const dp_link_ref peer = links[1];
    peer->greeted = true;  // the peer has answered
    const Bytes trigger = {215, 3, 0, 0, 0};
    for (int i = 0; i < 20; ++i) deliver(g_dp_net_server_link, trigger);
    EXPECT_EQ(unsent(*peer).size(), 1u) << "one exchange started";
    ++g_dp_net_steps;  // the answer comes in a later network step
    deliver(peer, Bytes{242, 0, 0, 0, 0});
    EXPECT_EQ(unsent(*peer).size(), 2u) << "the probe answered";
    for (int i = 0; i < 20; ++i) deliver(g_dp_net_server_link, trigger);
    EXPECT_EQ(unsent(*peer).size(), 2u);
    const Bytes server_trigger = {215, 1, 0, 0, 0};
    deliver(g_dp_net_server_link, server_trigger);
    EXPECT_TRUE(unsent(*g_dp_net_server_link).empty()) << "the server starts its own";
}

// A peer that played first sends its states before this client's start: kept, within bounds
// in bytes as well as in number.
TEST_F(Hostile, StatesBeforeTheStartAreBoundedInBytes) {
    client_of(2, {3});
    occupy(0, 1);
    occupy(1, 2);
    occupy(2, 3);
    deliver(g_dp_net_server_link, Bytes{250});
    Bytes big(1 << 20, 0);
    big[0] = 42;
    big[1] = 2;
    for (int i = 0; i < 200; ++i) deliver(links[1], big);
    EXPECT_EQ(dp_net_start_early_bytes(), 0u) << "no state is that large";
    const dp_state_ref st = dp_state_create();
    dp_net_packet__state_write(g_dp_out, 2, *st);
    dp_state_destroy(*st);
    Bytes state = out_bytes();
    state.resize(dp_net_state_message_max, 0);  // within the cap, however it reads
    for (int i = 0; i < 1000; ++i) deliver(links[1], state);
    EXPECT_GT(dp_net_start_early_bytes(), 0u);
    EXPECT_LE(dp_net_start_early_bytes(), std::size_t(4) << 20);
}

// A report claims its inputs of a silent machine reach four billion frames, with the most
// inputs a report holds: the verdict costs little and lets the machine go no further than
// the kept inputs reach, within the history any machine keeps. A report whose inputs are not
// all states counts for nothing.
TEST_F(Hostile, TheDepartureVerdictIsBoundedWhateverAReportSays) {
    host_match({2, 3});
    pass(dp_net_silence_limit + 200, {2});
    ASSERT_TRUE(playing(3)) << "the server asks 2 for its reach first";
    Bytes r = {247, 3, 0, 0, 0, 0, 0x28, 0x6b, 0xee, 0xff, 0xff};
    // An empty input state as it goes on the wire, past its code and slot.
    const dp_state_ref st = dp_state_create();
    dp_net_packet__state_write(g_dp_out, 2, *st);
    dp_state_destroy(*st);
    const Bytes wire = out_bytes();
    const Bytes state(wire.begin() + 2, wire.end());
    // A report whose inputs are no states is dropped whole: a verdict built on it would name
    // a frame no machine can fill its inputs up to.
    Bytes junk = {247, 3, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0};
    deliver(links[0], junk);
    pass(100, {2});
    EXPECT_TRUE(playing(3)) << "no verdict on a report of no states";
    for (int f = 0; f < 65535; ++f) {
        const Bytes s = {2, static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(f >> 8), 0, 0,
                         static_cast<std::uint8_t>(state.size()), static_cast<std::uint8_t>(state.size() >> 8)};
        r.insert(r.end(), s.begin(), s.end());
        r.insert(r.end(), state.begin(), state.end());
    }
    deliver(links[0], r);
    pass(100, {2});
    EXPECT_FALSE(playing(3));
    Bytes gone;
    for (const Bytes& m : unsent(*links[0])) {
        if (!m.empty() && m[0] == 248) gone = m;
    }
    ASSERT_GE(gone.size(), 9u) << "the verdict went out";
    const double frame = gone[5] | gone[6] << 8 | gone[7] << 16 | gone[8] << 24;
    EXPECT_LE(frame, g_dp_current_frame + static_cast<double>(dp_net_state_history));
}

// A joiner's trip-time reports count no further than the server's own measurements allow:
// the automatic input delay is not its to set.
TEST_F(Hostile, ATripTimeReportCannotPushTheInputDelay) {
    host_with({2, 3});
    occupy(1, 2);
    occupy(2, 3);
    links[1]->rtt = 30;
    const double delay = g_dp_flow_delay;
    for (int i = 0; i < 20; ++i) {
        ++g_dp_net_steps;  // each in a network step of its own
        links[0]->probe_time = dp_getTimer() - 20;
        deliver(links[0], Bytes{242, 0x40, 0x42, 0x0f, 0x00});  // a million ms
    }
    EXPECT_LE(links[0]->att, 20 + 30 + 2);
    g_dp_current_frame = 0;
    dp_lobby_update();
    EXPECT_LE(g_dp_flow_delay, std::max(delay, 3.0));

    // A report below zero is the mask of the slots the joiner has not measured: it stays what
    // it said, whatever the bound, and the sample is the round trip alone.
    for (const double mask : {-4.0, -12.0}) {
        ++g_dp_net_steps;
        links[0]->probe_time = dp_getTimer() - 20;
        deliver(links[0], Bytes{242, static_cast<std::uint8_t>(static_cast<int>(mask) & 0xff), 0xff,
                                0xff, 0xff});
        EXPECT_EQ(links[0]->mtt, mask);
        EXPECT_EQ(dp_player_get_mtt(1), mask) << "what the lobby shows as missing links";
    }
}

}  // namespace
}  // namespace nettest
