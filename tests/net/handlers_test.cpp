// The handlers of lobby and shared messages, fed straight from buffers: what the server
// grants, what a client mirrors, and what neither takes from the wire.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "lockstep/flow.h"
#include "lockstep/random.h"
#include "lockstep/state.h"
#include "net/admission.h"
#include "net/link_io.h"
#include "net/lobby.h"
#include "net/lobby_online.h"
#include "net/net_fixture.h"
#include "net/start.h"
#include "net/trip_time.h"
#include "runtime/clock.h"
#include "runtime/network.h"

namespace nettest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A UDP port nobody listens on now.
int free_port() {
    const int s = rt::network_create_socket_ext(rt::network_socket_udp, 0);
    const int port = rt::network_local_port(s);
    rt::network_destroy(s);
    return port;
}

class Handlers : public NetMachine {
  protected:
    // Machine 2 joined machine 1's lobby with machine 3 (the peer links[1]), each a player,
    // with this input delay; errors are counted in g_got.
    void joiner_of_three(double delay);
    // Machine 1 hosts a lobby of machines 2 and 3 (links[0] and links[1]), each a player, on the
    // virtual clock, 100 ms in; with `bare` set, as a machine of the base protocol alone.
    void host_of_three(bool bare = false);
    // An empty input state of machine 3's player, slot 2, as it sends one.
    static std::vector<std::uint8_t> state_from_3() {
        const dp_state_ref st = dp_state_create();
        dp_net_packet__state_write(g_dp_out, 2, *st);
        dp_state_destroy(*st);
        return out_bytes();
    }
    void TearDown() override {
        g_dp_lobby_on_buffer = nullptr;
        g_dp_lobby_on_message = nullptr;
        g_dp_lobby_on_error = nullptr;
        rt::clock_use_virtual(false);
        g_dp_use_tcp = false;
        NetMachine::TearDown();
    }
};

struct Got {
    int calls = 0;
    Bytes bytes;
    double size = -1, slot = -9, uid = -9;
    std::string text, key, address;
};
Got g_got;

void on_buffer(int buffer, int size, double slot, double uid) {
    ++g_got.calls;
    const std::uint8_t* d = rt::buffer_data(buffer);
    g_got.bytes.assign(d, d + size);
    g_got.size = size;
    g_got.slot = slot;
    g_got.uid = uid;
}
void on_message(const std::string& text, double slot, double uid) {
    ++g_got.calls;
    g_got.text = text;
    g_got.slot = slot;
    g_got.uid = uid;
}
void on_error(const std::string& key, const std::string& address, double) {
    ++g_got.calls;
    g_got.key = key;
    g_got.address = address;
}

void Handlers::host_of_three(bool bare) {
    rt::clock_use_virtual(true);
    rt::clock_reset();
    rt::wait_ms(100);
    host_with({2, 3});
    g_dp_net_bare_wire = bare;
    occupy(1, 2);
    occupy(2, 3);
}

void Handlers::joiner_of_three(double delay) {
    client_of(2, {3});
    occupy(0, 1);
    occupy(1, 2);
    occupy(2, 3);
    g_dp_flow_delay = delay;
    g_got = {};
    g_dp_lobby_on_error = on_error;
}

TEST_F(Handlers, GameBufferSizeMustLieWithinTheMessage) {
    host_with({2});
    occupy(1, 2);
    g_got = {};
    g_dp_lobby_on_buffer = on_buffer;
    // A few bytes that claim four gigabytes: dropped, nothing allocated.
    deliver(links[0], Bytes{254, 1, 0xff, 0xff, 0xff, 0xff, 1, 2});
    deliver(links[0], Bytes{254, 1, 3, 0, 0, 0, 1, 2});
    EXPECT_EQ(g_got.calls, 0);
    deliver(links[0], Bytes{254, 1, 2, 0, 0, 0, 1, 2});
    EXPECT_EQ(g_got.calls, 1);
    EXPECT_EQ(g_got.bytes, (Bytes{1, 2}));
    EXPECT_EQ(g_got.slot, 1);
    EXPECT_EQ(g_got.uid, 2);
    // No slot, and no bytes: delivered as such.
    deliver(links[0], Bytes{254, 255, 0, 0, 0, 0});
    EXPECT_EQ(g_got.calls, 2);
    EXPECT_EQ(g_got.slot, -1);
    EXPECT_EQ(g_got.size, 0);
    // A slot another machine owns.
    deliver(links[0], Bytes{254, 0, 1, 0, 0, 0, 9});
    EXPECT_EQ(g_got.calls, 2);
}

TEST_F(Handlers, LobbyChatReachesTheCallbackWithTheSendersUid) {
    host_with({2});
    g_got = {};
    g_dp_lobby_on_message = on_message;
    deliver(links[0], Bytes{253, 255, 0});
    EXPECT_EQ(g_got.calls, 1);
    EXPECT_EQ(g_got.text, "");
    EXPECT_EQ(g_got.slot, -1);
    EXPECT_EQ(g_got.uid, 2);
    deliver(links[0], Bytes{253, 1, 'h', 'i'});  // no end to the text: dropped
    EXPECT_EQ(g_got.calls, 1);
    // This machine's own line comes back to it with the same arguments.
    dp_lobby_send_message("yo");
    EXPECT_EQ(g_got.calls, 2);
    EXPECT_EQ(g_got.text, "yo");
    EXPECT_EQ(g_got.slot, 0);
    EXPECT_EQ(g_got.uid, 1);
}

// A lobby line is cut as its receivers cut it (100 characters, up to a zero byte), so the
// sender's own callback and every receiver get the same text.
TEST_F(Handlers, TheSenderOfALobbyLineGetsTheTextItsReceiversGet) {
    struct Line {
        std::string said, shown;
    };
    const std::vector<Line> lines = {{"hello", "hello"},
                                     {std::string(100, 'x'), std::string(100, 'x')},
                                     {std::string(150, 'y'), std::string(100, 'y')},
                                     {std::string("ab\0cd", 5), "ab"}};
    for (const Line& l : lines) {
        host_with({2});
        g_got = {};
        g_dp_lobby_on_message = on_message;
        dp_lobby_send_message(l.said);
        EXPECT_EQ(g_got.text, l.shown);
        const std::vector<Bytes> sent = unsent(*links[0]);
        ASSERT_FALSE(sent.empty());
        // What the receiver takes from the wire.
        links.clear();
        client_of(2);
        g_got = {};
        deliver(g_dp_net_server_link, sent.back());
        EXPECT_EQ(g_got.calls, 1);
        EXPECT_EQ(g_got.text, l.shown);
        links.clear();
    }
}

TEST_F(Handlers, InputDelayComesFromTheServerOnly) {
    client_of(3, {2});
    g_dp_flow_delay = 3;
    dp_net_packet__delay_change_write(g_dp_out, 7);
    deliver(links[1]);  // a peer
    EXPECT_EQ(g_dp_flow_delay, 3);
    dp_net_packet__delay_change_write(g_dp_out, 0);
    deliver(g_dp_net_server_link);
    EXPECT_EQ(g_dp_flow_delay, 0);
}

// A machine sends its player's name to the links it has; the server passes the name on, so a
// machine the server admitted before the name reached it learns it too. Only the player's own
// machine, or the server, names a player.
TEST_F(Handlers, APlayersNameReachesEveryMachineThroughTheServer) {
    host_with({2, 3});
    occupy(1, 2);
    occupy(2, 3);
    const std::int64_t to_2 = links[0]->send_sequence, to_3 = links[1]->send_sequence;
    deliver(links[0], Bytes{204, 1, 'B', 'o', 'b', 0});
    EXPECT_EQ(dp_player_at(1)->alias, "Bob");
    EXPECT_EQ(links[1]->send_sequence, to_3 + 1) << "passed on to the other client";
    EXPECT_EQ(links[0]->send_sequence, to_2) << "not back to its sender";
    // A name for another machine's player: nothing changes, nothing is sent.
    deliver(links[1], Bytes{204, 1, 'E', 'v', 'e', 0});
    EXPECT_EQ(dp_player_at(1)->alias, "Bob");
    EXPECT_EQ(links[0]->send_sequence, to_2);
    EXPECT_EQ(links[1]->send_sequence, to_3 + 1);

    // A client takes a name from the server and from the player's own machine, from no one else,
    // and passes nothing on.
    links.clear();
    client_of(3, {2, 4});
    occupy(1, 2);
    const std::int64_t to_4 = links[2]->send_sequence;
    deliver(g_dp_net_server_link, Bytes{204, 1, 'B', 'o', 0});
    EXPECT_EQ(dp_player_at(1)->alias, "Bo");
    deliver(links[1], Bytes{204, 1, 'B', 'o', 'b', 0});
    EXPECT_EQ(dp_player_at(1)->alias, "Bob");
    deliver(links[2], Bytes{204, 1, 'E', 'v', 'e', 0});
    EXPECT_EQ(dp_player_at(1)->alias, "Bob");
    EXPECT_EQ(links[2]->send_sequence, to_4);
}

// A name from another machine keeps its first 32 characters, whichever message brings it: a
// name of a megabyte would be laid out at every frame of the lobby and every chat line.
TEST_F(Handlers, NamesFromOtherMachinesAreCutToThirtyTwoCharacters) {
    const std::string a31(31, 'a');
    const struct {
        std::string sent, kept;
    } names[] = {
        {"Bob", "Bob"},
        {std::string(32, 'n'), std::string(32, 'n')},
        {std::string(100000, 'n'), std::string(32, 'n')},
        {a31 + "\xC3\xA9" + "bc", a31 + "\xC3\xA9"},  // a character of two bytes is the 32nd
    };
    const auto with_name = [](Bytes head, const std::string& name) {
        head.insert(head.end(), name.begin(), name.end());
        head.push_back(0);
        return head;
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.sent.substr(0, 40));
        // The name the player's own machine sends, and the one the server passes on.
        links.clear();
        dp_reset();
        host_with({2, 3});
        occupy(1, 2);
        deliver(links[0], with_name({204, 1}, n.sent));
        EXPECT_EQ(dp_player_at(1)->alias, n.kept);
        ASSERT_FALSE(unsent(*links[1]).empty());
        EXPECT_EQ(unsent(*links[1]).back(), with_name({204, 1}, n.kept));
        // A slot the server fills on a client.
        links.clear();
        client_of(3);
        dp_net_packet__slot_count(g_dp_out, 2);
        deliver(g_dp_net_server_link);
        deliver(g_dp_net_server_link, with_name({202, 1, 4, 0, 0, 0}, n.sent));
        ASSERT_TRUE(dp_player_at(1));
        EXPECT_EQ(dp_player_at(1)->alias, n.kept);
        // A peer the server introduces.
        dp_net_packet__peer_announce(g_dp_out, 9, "127.0.0.1", free_port(), n.sent, false);
        deliver(g_dp_net_server_link);
        const dp_link_ref peer = dp_link_list_findUID(g_dp_net_current_list, 9);
        ASSERT_TRUE(peer);
        EXPECT_EQ(peer->alias, n.kept);
        // A machine's request to join.
        g_dp_player_local_alias = n.sent;
        dp_net_packet__auth(g_dp_out, dp_auth_uid_join);
        const int end = rt::buffer_tell(g_dp_out);
        rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 1);  // past the code
        dp_msg_reader in(g_dp_out, end);
        dp_auth_request r;
        ASSERT_TRUE(dp_net_packet__auth_read(in, r));
        EXPECT_EQ(r.alias, n.kept);
    }
}

TEST_F(Handlers, ServerGrantsOnlySlotsOfItsTable) {
    host_with({2, 3});
    const size_t count = g_dp_player_list.size();
    for (double slot : {4.0, 200.0, 254.0}) {
        dp_net_packet__slot_occupy(g_dp_out, slot);
        deliver(links[0]);
        EXPECT_EQ(g_dp_player_list.size(), count) << slot;
    }
    dp_net_packet__slot_occupy(g_dp_out, 2);
    deliver(links[0]);
    ASSERT_TRUE(dp_player_at(2));
    EXPECT_EQ(dp_player_at(2)->uid, 2);
    // Held by someone: the second request changes nothing.
    dp_net_packet__slot_occupy(g_dp_out, 2);
    deliver(links[1]);
    EXPECT_EQ(dp_player_at(2)->uid, 2);
    // Only the owner releases.
    dp_net_packet__slot_release(g_dp_out, 2);
    deliver(links[1]);
    EXPECT_TRUE(dp_player_at(2));
    dp_net_packet__slot_release(g_dp_out, 2);
    deliver(links[0]);
    EXPECT_FALSE(dp_player_at(2));
}

TEST_F(Handlers, ClientMirrorsOnlySlotsOfItsTableAndDestroysWhatItReplaces) {
    client_of(3);
    dp_net_packet__slot_count(g_dp_out, 2);
    deliver(g_dp_net_server_link);
    ASSERT_EQ(g_dp_player_list.size(), 2u);
    for (std::uint8_t slot : {2, 3, 255}) {
        deliver(g_dp_net_server_link, Bytes{202, slot, 2, 0, 0, 0, 'x', 0});
        deliver(g_dp_net_server_link, Bytes{201, slot});
        EXPECT_EQ(g_dp_player_list.size(), 2u) << int(slot);
    }
    deliver(g_dp_net_server_link, Bytes{202, 1, 2, 0, 0, 0, 'x', 0});
    const dp_player_ref first = dp_player_at(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->alias, "x");
    deliver(g_dp_net_server_link, Bytes{202, 1, 4, 0, 0, 0, 'y', 0});
    EXPECT_TRUE(first->destroyed) << "the record it held is destroyed, not just dropped";
    EXPECT_EQ(dp_player_at(1)->uid, 4);
    // The lobby is the server's to say: a peer's slot update changes nothing.
    links.push_back(add_link(4));
    deliver(links.back(), Bytes{202, 0, 4, 0, 0, 0, 'z', 0});
    EXPECT_FALSE(dp_player_at(0));
}

TEST_F(Handlers, RefusalReachesTheErrorCallbackAndClosesTheLobby) {
    client_of(0);
    g_got = {};
    g_dp_lobby_on_error = on_error;
    deliver(g_dp_net_server_link, Bytes{229, 234});
    EXPECT_EQ(g_got.calls, 1);
    EXPECT_EQ(g_got.key, "server_full");
    EXPECT_FALSE(g_dp_lobby_isActive);
    EXPECT_TRUE(g_dp_net_current_list.empty());
}

// A joiner's lobby lives on its host: when the host leaves, the joiner is told why and its
// lobby closes. Another joiner leaving changes nothing of the kind.
TEST_F(Handlers, AJoinerWhoseHostLeavesItsLobbyLeavesItToo) {
    client_of(2, {3});
    occupy(0, 1);
    occupy(1, 2);
    occupy(2, 3);
    g_got = {};
    g_dp_lobby_on_error = on_error;
    deliver(links[1], Bytes{244, 0, 0, 0, 0});
    EXPECT_EQ(g_got.calls, 0);
    EXPECT_TRUE(g_dp_lobby_isActive);
    EXPECT_FALSE(dp_player_at(2));
    deliver(g_dp_net_server_link, Bytes{244, 0, 0, 0, 0});
    EXPECT_EQ(g_got.calls, 1);
    EXPECT_EQ(g_got.key, "host_left");
    EXPECT_FALSE(g_dp_lobby_isActive);
    EXPECT_FALSE(g_dp_net_is_online);
    EXPECT_TRUE(g_dp_net_current_list.empty());
}

// A start the server gives up is called off on every client (msg_flow_end on its link, where no
// msg_start went before it): a client that echoed forgets it, keeps no early states any more,
// and hears the server's key, its lobby left open. Only its server calls a start off.
TEST_F(Handlers, AStartGivenUpIsCalledOffOnEveryClient) {
    host_of_three();
    ASSERT_TRUE(dp_start());
    deliver(links[0], Bytes{250});
    rt::wait_ms(dp_net_start_timeout + 1);
    dp_net_start_update();
    for (const dp_link_ref& l : links) {
        const std::vector<Bytes> sent = unsent(*l);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), Bytes{246});
    }
    EXPECT_TRUE(g_dp_lobby_isActive);

    links.clear();
    joiner_of_three(2);
    deliver(g_dp_net_server_link, Bytes{246});
    EXPECT_EQ(g_got.calls, 0) << "no start was coming";
    deliver(g_dp_net_server_link, Bytes{250});
    deliver(links[1], Bytes{246});
    EXPECT_EQ(g_got.calls, 0) << "a peer calls nothing off";
    deliver(links[1], state_from_3());
    deliver(g_dp_net_server_link, Bytes{246});
    EXPECT_EQ(g_got.calls, 1);
    EXPECT_EQ(g_got.key, dp_net_start_timeout_key);
    EXPECT_TRUE(g_dp_lobby_isActive);
    EXPECT_FALSE(g_dp_flow_is_active);
    // No start is coming: a state is nobody's again, and the kept one was let go.
    deliver(links[1], state_from_3());
    dp_net_packet__start(g_dp_out, 0, 5);
    deliver(g_dp_net_server_link);
    ASSERT_TRUE(g_dp_flow_is_active);
    EXPECT_EQ(dp_player_at(2)->stateQueue.size(), 2u);
}

// A match its server ends under a client: a game with a flow-end callback goes back to its
// lobby; one without has no way back, and its server ends a match under one machine only to
// let it go (the error that says so follows), so its session ends at once, told why.
TEST_F(Handlers, AMatchTheServerEndsUnderAClientWithNoWayBackEndsItsSession) {
    for (const bool way_back : {false, true}) {
        SCOPED_TRACE(way_back ? "with a flow-end callback" : "without");
        links.clear();
        joiner_of_three(2);
        g_dp_flow_on_end = nullptr;
        if (way_back) g_dp_flow_on_end = [] {};
        dp_flow_start();
        deliver(links[1], Bytes{246});
        EXPECT_TRUE(g_dp_flow_is_active) << "a peer ends nothing";
        deliver(g_dp_net_server_link, Bytes{246});
        g_dp_flow_on_end = nullptr;
        EXPECT_FALSE(g_dp_flow_is_active);
        EXPECT_EQ(g_dp_lobby_isActive, way_back);
        EXPECT_EQ(g_got.calls, way_back ? 0 : 1);
        EXPECT_EQ(g_got.key, way_back ? "" : "dropped_by_host");
        for (const std::string& l : lines) EXPECT_EQ(l.find("Flow.onEnd"), std::string::npos) << l;
    }
}

// How long a client waits for the start it is told: ours at most dp_net_start_wait_max, as
// its server does; a machine of the base protocol alone exactly as told, up to the start
// time-out, past which no server of ours tells.
TEST_F(Handlers, AClientWaitsTheStartItIsTold) {
    struct Case {
        bool bare;
        double told, waited;
    };
    const Case cases[] = {
        {false, 1200, 1200},
        {false, 5000, dp_net_start_wait_max},
        {false, 2147483647, dp_net_start_wait_max},
        {false, -5, 0},
        {true, 1200, 1200},
        {true, 5000, 5000},
        {true, 2147483647, dp_net_start_timeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.bare ? "base protocol, told " : "ours, told ") + std::to_string(c.told));
        rt::clock_use_virtual(true);
        rt::clock_reset();
        client_of(2);
        g_dp_net_bare_wire = c.bare;
        occupy(0, 1);
        occupy(1, 2);
        const double before = rt::current_time();
        dp_net_packet__start(g_dp_out, c.told, 77);
        deliver(g_dp_net_server_link);
        g_dp_net_bare_wire = false;
        EXPECT_EQ(rt::current_time() - before, c.waited);
        EXPECT_TRUE(g_dp_flow_is_active);
        const double draw = dp_random();
        dp_randomSetSeed(77);
        EXPECT_EQ(dp_random(), draw) << "the flow starts on the server's seed";
        links.clear();
    }
}

// The server waits the slowest echo's time, at most dp_net_start_wait_max, and tells each
// client that wait less its own echo's time: no client is told to wait past the server's own
// start, so none starts late (a machine of the base protocol waits what it is told). A server
// of the base protocol alone waits the slowest echo's time as it is, and tells it so.
TEST_F(Handlers, TheStartWaitsTheServerTellsEndWithItsOwn) {
    struct Case {
        bool bare;
        double echo_2, echo_3;  // when each client's echo comes, after the request
        double waited;          // how long the server waits after the last one
    };
    const Case cases[] = {
        {false, 100, 400, 400},
        {false, 100, 5000, dp_net_start_wait_max},
        {false, 4000, 9000, dp_net_start_wait_max},
        {true, 100, 5000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("echoes at " + std::to_string(c.echo_2) + " and " + std::to_string(c.echo_3) +
                     (c.bare ? " to a server of the base protocol" : ""));
        host_of_three(c.bare);
        ASSERT_TRUE(dp_start());
        const double asked = rt::current_time();
        rt::wait_ms(c.echo_2);
        deliver(links[0], Bytes{250});
        rt::wait_ms(c.echo_3 - c.echo_2);
        deliver(links[1], Bytes{250});
        g_dp_net_bare_wire = false;
        ASSERT_TRUE(g_dp_flow_is_active);
        const double started = rt::current_time();
        EXPECT_EQ(started - asked - c.echo_3, c.waited);
        const double echoes[] = {c.echo_2, c.echo_3};
        for (size_t i = 0; i < 2; ++i) {
            const std::vector<Bytes> sent = unsent(*links[i]);
            ASSERT_FALSE(sent.empty());
            const Bytes& start = sent.back();
            ASSERT_EQ(start.size(), 9u);
            ASSERT_EQ(start[0], 251);
            const std::int32_t told = static_cast<std::int32_t>(
                start[1] | start[2] << 8 | start[3] << 16 | static_cast<std::uint32_t>(start[4]) << 24);
            // The client hears the start about half its echo's time after the server's wait
            // began, and so starts about when the server does.
            EXPECT_EQ(told, std::max(0.0, c.waited - echoes[i]));
        }
        links.clear();
        dp_reset();
    }
}

TEST_F(Handlers, StartRepliesCountForTheirOwnRequestAndTheStartGivesUp) {
    host_of_three();
    g_got = {};
    g_dp_lobby_on_error = on_error;
    ASSERT_TRUE(dp_start());
    deliver(links[0], Bytes{250});
    EXPECT_GE(links[0]->start_reply_time, 0);
    EXPECT_TRUE(dp_net_start_is_pending());
    // While the start is out, a newcomer is refused as if the match ran.
    const dp_link_ref stranger = dp_link_create(std::nullopt, "127.0.0.1", 9999);
    dp_net_packet__auth(g_dp_out, -1);
    rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 0);
    dp_msg_reader in(g_dp_out, -1);
    in.u8();
    EXPECT_FALSE(dp_net_queue_handle(stranger, in));
    // The third machine never answers: the start is given up, once.
    rt::wait_ms(dp_net_start_timeout + 1);
    dp_net_start_update();
    dp_net_start_update();
    EXPECT_EQ(g_got.calls, 1);
    EXPECT_EQ(g_got.key, dp_net_start_timeout_key);
    EXPECT_FALSE(dp_net_start_is_pending());
    EXPECT_FALSE(g_dp_flow_is_active);
    // A second start does not count the first one's replies.
    ASSERT_TRUE(dp_start());
    deliver(links[1], Bytes{250});
    EXPECT_FALSE(g_dp_flow_is_active) << "machine 2 has not answered this request";
    EXPECT_LT(links[0]->start_reply_time, 0);
    rt::wait_ms(40);
    deliver(links[0], Bytes{250});
    EXPECT_TRUE(g_dp_flow_is_active);
}

// A machine that leaves while the start is out (here by its notice, at the end of the field)
// answers no more: the others start without it, whether it left before the last answer came
// or after it; a start given up names the players whose machines did not answer.
TEST_F(Handlers, AStartGoesOnWithoutAMachineThatLeftAndAFailedOneSaysWhoDidNotAnswer) {
    for (const bool answer_first : {false, true}) {
        SCOPED_TRACE(answer_first ? "the other answered first" : "it left first");
        host_of_three();
        ASSERT_TRUE(dp_start());
        if (answer_first) deliver(links[0], Bytes{250});
        deliver(links[1], Bytes{244, 0xff, 0xff, 0xff, 0xff});
        dp_net_start_update();
        if (!answer_first) {
            EXPECT_FALSE(g_dp_flow_is_active);
            deliver(links[0], Bytes{250});
        }
        EXPECT_TRUE(g_dp_flow_is_active);
        EXPECT_EQ(unsent(*links[0]).back()[0], 251);
        EXPECT_EQ(g_dp_net_current_list.size(), 1u);
        EXPECT_FALSE(dp_player_at(2)) << "its slot is free";
        links.clear();
        dp_reset();
    }

    rt::clock_reset();
    rt::wait_ms(100);
    host_with({2, 3, 4});
    occupy(1, 2);
    occupy(2, 3);
    occupy(3, 4);
    dp_player_at(1)->alias = "Ann";
    dp_player_at(2)->alias = "Bob";
    dp_player_at(3)->alias = "Cid";
    g_got = {};
    g_dp_lobby_on_error = on_error;
    ASSERT_TRUE(dp_start());
    deliver(links[1], Bytes{250});
    rt::wait_ms(dp_net_start_timeout + 1);
    dp_net_start_update();
    EXPECT_EQ(g_got.calls, 1);
    EXPECT_EQ(g_got.key, dp_net_start_timeout_key);
    EXPECT_EQ(g_got.address, "Ann and Cid");
}

// A hello is one datagram: a client says it again on a peer link until a trip-time message of
// the peer's is taken (a hello answer, which anyone can send from its address, is not enough),
// and once the peer's hello or its answer came, a frame the peer sent and we lost is asked for,
// even before any frame of that link arrived.
TEST_F(Handlers, PeerHelloIsSaidAgainUntilThePeerIsHeard) {
    rt::clock_use_virtual(true);
    rt::clock_reset();
    client_of(2);
    const int socket = rt::network_create_socket(rt::network_socket_udp);
    ASSERT_GE(socket, 0);
    g_dp_net_server_link->socket = socket;
    g_dp_net_server_link->last_receive_time = 1e12;  // the server is no concern here
    // The peer was here first: it starts the trip-time exchange, this end sends nothing.
    dp_net_packet__peer_announce(g_dp_out, 3, "127.0.0.1", free_port(), "", false);
    long long sent = rt::network_bytes_sent();
    deliver(g_dp_net_server_link);
    const dp_link_ref peer = dp_link_list_findUID(g_dp_net_current_list, 3);
    ASSERT_TRUE(peer);
    const auto since = [&sent] {
        const long long now = rt::network_bytes_sent();
        const long long n = now - sent;
        sent = now;
        return n;
    };
    EXPECT_EQ(since(), 1) << "the first hello";
    rt::wait_ms(100);
    dp_net_update();
    EXPECT_EQ(since(), 0);
    rt::wait_ms(400);
    dp_net_update();
    EXPECT_EQ(since(), 1) << "no answer: again";
    // The answer comes. Its first probe, lost, is asked for; the hellos go on, since anyone
    // can send an answer from the peer's address.
    const int answer = rt::buffer_create(1);
    rt::buffer_write(answer, rt::buffer_u8, 212);
    rt::buffer_seek(answer, rt::buffer_seek_start, 0);
    EXPECT_TRUE(dp_link_handle(peer, answer, 1));
    rt::buffer_delete(answer);
    EXPECT_EQ(since(), 0);
    ASSERT_EQ(peer->send_sequence, 0);
    for (int i = 0; i < 3; ++i) {
        rt::wait_ms(600);
        peer->last_resend_from_time = -1e9;
        peer->last_receive_time = dp_getTimer() - 1000;
        const long long before = rt::network_bytes_sent();
        dp_link_update(peer);
        EXPECT_EQ(rt::network_bytes_sent() - before, 5) << "frames from #0 asked for";
        dp_net_mesh_update();
        EXPECT_EQ(rt::network_bytes_sent() - before, 6) << "a hello";
    }
    // Its probe is taken (and answered): no hello any more.
    peer->role = g_dp_link_CTR_CURRENT;
    hear_probe_frame(peer, 0);
    since();
    rt::wait_ms(600);
    dp_net_mesh_update();
    EXPECT_EQ(since(), 0) << "no hello";
    rt::network_destroy(socket);
    g_dp_net_server_link->socket.reset();
    peer->socket.reset();
}

// Something of the peer's can come while it has heard no hello of ours: our first hello
// came before the server had introduced us there, and was refused; and then either a frame of
// its own came (its name), or its hello, whose answer we sent and may have lost. A machine of
// the base protocol says its own hello once, so if it starts the exchange it waits for ours for
// good. Either end says hello again until a trip-time message of the peer's is taken: a hello
// answer starts the exchange at the end that starts it, but stops no hello, nor does our own
// first probe; the peer's probe, or its answer to ours, does.
TEST_F(Handlers, AnEndTheTripTimeExchangeHasNotReachedSaysHelloUntilItIsAnswered) {
    struct Case {
        const char* name;
        bool starts;        // this end starts the exchange
        bool peer_hello;    // a hello of the peer's came (else a frame of its own)
        bool probe_stops;   // the peer's first probe, not an answer, ends the hellos
    };
    const Case cases[] = {
        {"this end starts, a frame of the peer's came", true, false, false},
        {"the peer starts, a frame of its own came", false, false, false},
        {"the peer starts, its hello came and was answered", false, true, false},
        {"the peer starts, its hello came, then its first probe", false, true, true},
    };
    rt::clock_use_virtual(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::clock_reset();
        links.clear();
        client_of(2);
        const int socket = rt::network_create_socket(rt::network_socket_udp);
        ASSERT_GE(socket, 0);
        g_dp_net_server_link->socket = socket;
        g_dp_net_server_link->last_receive_time = 1e12;
        dp_net_packet__peer_announce(g_dp_out, 3, "127.0.0.1", free_port(), "", c.starts);
        deliver(g_dp_net_server_link);
        const dp_link_ref peer = dp_link_list_findUID(g_dp_net_current_list, 3);
        ASSERT_TRUE(peer);
        const auto raw = [&peer](std::uint8_t code) {
            const int b = rt::buffer_create(1);
            rt::buffer_write(b, rt::buffer_u8, code);
            rt::buffer_seek(b, rt::buffer_seek_start, 0);
            EXPECT_TRUE(dp_link_handle(peer, b, 1));
            rt::buffer_delete(b);
        };
        if (c.peer_hello) {
            const long long before = rt::network_bytes_sent();
            raw(211);
            EXPECT_EQ(rt::network_bytes_sent() - before, 1) << "the answer";
        } else {
            peer->receive_sequence = 1;
        }
        for (int i = 0; i < 3; ++i) {
            rt::wait_ms(600);
            const long long before = rt::network_bytes_sent();
            dp_net_mesh_update();
            EXPECT_EQ(rt::network_bytes_sent() - before, 1) << "hello " << i;
        }
        ASSERT_EQ(peer->send_sequence, 0);
        if (!c.probe_stops) {
            raw(212);
            EXPECT_EQ(peer->send_sequence, c.starts ? 1 : 0) << "the first probe of the exchange";
            rt::wait_ms(600);
            const long long before = rt::network_bytes_sent();
            dp_net_mesh_update();
            EXPECT_EQ(rt::network_bytes_sent() - before, 1) << "a hello: the answer shows nothing";
        }
        // The peer's probe, or its answer to ours, is taken.
        peer->role = g_dp_link_CTR_CURRENT;  // as the entry hands a current link's datagram on
        ++g_dp_net_steps;
        hear_probe_frame(peer, peer->receive_sequence);
        EXPECT_TRUE(peer->trip_started) << "the probe answered";
        rt::wait_ms(600);
        const long long before = rt::network_bytes_sent();
        dp_net_mesh_update();
        EXPECT_EQ(rt::network_bytes_sent() - before, 0) << "no hello any more";
        rt::network_destroy(socket);
        g_dp_net_server_link->socket.reset();
        peer->socket.reset();
    }
}

// A machine may be silent to the server and not to this client: asked by the server, the
// client says how far its inputs of that machine reach and takes no more of them, so it
// cannot play past a frame the server may pick.
TEST_F(Handlers, AskedForASilentMachinesReachTheClientAnswersAndStopsThere) {
    client_of(2, {3});
    occupy(0, 1);
    occupy(1, 2);
    occupy(2, 3);
    g_dp_flow_delay = 2;
    dp_flow_start();
    const auto state_for = [](int slot) {
        const dp_state_ref st = dp_state_create();
        dp_net_packet__state_write(g_dp_out, slot, *st);
        dp_state_destroy(*st);
        return out_bytes();
    };
    deliver(links[1], state_for(2));
    ASSERT_EQ(dp_player_at(2)->stateQueue.size(), 3u);
    // From a peer the question is no question.
    const Bytes ask = {247, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    deliver(links[1], ask);
    deliver(g_dp_net_server_link, ask);
    const dp_link& server = *g_dp_net_server_link;
    ASSERT_EQ(server.retry.size() + server.sent.size(), 1u) << "one answer, to the server";
    const dp_link_relpacket& f = server.retry.empty() ? server.sent.back() : server.retry.back();
    const std::uint8_t* d = rt::buffer_data(*f.buffer) + 11;
    EXPECT_EQ(Bytes(d, d + 9), (Bytes{247, 3, 0, 0, 0, 3, 0, 0, 0})) << "machine 3 reaches frame 3";
    deliver(links[1], state_for(2));
    EXPECT_EQ(dp_player_at(2)->stateQueue.size(), 3u) << "no more of its inputs";
    deliver(g_dp_net_server_link, ask);
    EXPECT_EQ(server.retry.size() + server.sent.size(), 1u) << "answered once";
}

// Over streams: a client told of a newcomer opens one listening port (the server's port or the
// first free one above it) and tells the server; the server passes the port on to the
// newcomer with the address it sees the client at.
TEST_F(Handlers, StreamMeshWaitsOnOnePortAndTheServerPassesItOn) {
    g_dp_use_tcp = true;
    // The server's port is taken: the client's socket opens on a port above it.
    const int busy = rt::network_create_server_raw(rt::network_socket_tcp, 0, 1);
    ASSERT_GE(busy, 0);
    const int busy_port = rt::network_local_port(busy);
    client_of(2, {6});
    g_dp_net_server_link->port = busy_port;
    deliver(g_dp_net_server_link, Bytes{220, 3, 0, 0, 0});
    deliver(g_dp_net_server_link, Bytes{220, 4, 0, 0, 0});
    ASSERT_TRUE(g_dp_net_server_socket);
    const int port = static_cast<int>(g_dp_net_server_port);
    EXPECT_GT(port, busy_port);
    int waiting = 0;
    for (const std::string& l : lines) waiting += l.rfind("Waiting for u", 0) == 0;
    EXPECT_EQ(waiting, 1) << "the second newcomer reuses the port without a word";
    ASSERT_EQ(g_dp_net_current_list.size(), 4u);
    for (size_t i : {2, 3}) {
        EXPECT_EQ(g_dp_net_current_list[i]->uid, static_cast<double>(i + 1));
        EXPECT_FALSE(g_dp_net_current_list[i]->socket) << "a placeholder";
    }
    const Bytes p = {static_cast<std::uint8_t>(port & 0xff), static_cast<std::uint8_t>(port >> 8), 0, 0};
    EXPECT_EQ(unsent(*g_dp_net_server_link),
              (std::vector<Bytes>{{221, 3, 0, 0, 0, p[0], p[1], 0, 0}, {221, 4, 0, 0, 0, p[0], p[1], 0, 0}}));
    // A message about a newcomer from a peer is not the server's word.
    deliver(links.back(), Bytes{220, 5, 0, 0, 0});
    EXPECT_EQ(g_dp_net_current_list.size(), 4u);
    rt::network_destroy(busy);

    // The server: a port for a machine it does not know is not even read.
    dp_reset();
    EXPECT_FALSE(g_dp_net_server_socket) << "the client's listening socket closes with its lobby";
    links.clear();
    host_with({2, 3});
    deliver(links[0], Bytes{221, 9, 0, 0, 0, 1, 2, 0, 0});
    EXPECT_TRUE(unsent(*links[0]).empty());
    EXPECT_TRUE(unsent(*links[1]).empty());
    deliver(links[0], Bytes{221, 3, 0, 0, 0, 0x39, 0x30, 0, 0});
    EXPECT_EQ(unsent(*links[1]), (std::vector<Bytes>{{222, 2, 0, 0, 0, '1', '2', '7', '.', '0', '.', '0',
                                                         '.', '1', 0, 0x39, 0x30, 0, 0}}));
}

// A peer whose msg_start came sooner is playing already: its first states can reach this
// client before its own msg_start does (that one lost once and sent again). They are kept
// and queued behind the delay's empty states when this client starts; the wait before the
// start is nobody's silence.
TEST_F(Handlers, StatesBeforeTheClientsStartAreKeptAndTheWaitIsNoSilence) {
    rt::clock_use_virtual(true);
    rt::clock_reset();
    joiner_of_three(4);
    // Before any start request a state is nobody's: dropped.
    deliver(links[1], state_from_3());
    deliver(g_dp_net_server_link, Bytes{250});
    EXPECT_EQ(out_bytes(), Bytes{250}) << "the echo";
    deliver(links[1], state_from_3());
    deliver(links[1], state_from_3());
    EXPECT_FALSE(g_dp_flow_is_active);
    // Nothing came from anyone for a while, then the longest wait the start allows.
    g_dp_net_server_link->last_receive_time = dp_getTimer();
    links[1]->last_receive_time = dp_getTimer();
    rt::wait_ms(500);
    dp_net_packet__start(g_dp_out, dp_net_start_wait_max, 5);
    deliver(g_dp_net_server_link);
    ASSERT_TRUE(g_dp_flow_is_active);
    EXPECT_EQ(dp_player_at(2)->stateQueue.size(), 4u + 2u);
    EXPECT_EQ(dp_player_at(0)->stateQueue.size(), 4u);
    dp_net_update();
    EXPECT_TRUE(g_dp_flow_is_active);
    EXPECT_EQ(g_got.calls, 0) << g_got.key;
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

TEST_F(Handlers, OnlineLobbySlotsGoThroughTheServer) {
    host_with({2});
    occupy(1, 2);
    const dp_player_ref remote = dp_player_at(1);
    dp_lobby_slot_occupy(1);
    EXPECT_TRUE(remote->destroyed);
    EXPECT_EQ(dp_player_at(1)->uid, 1) << "the server takes the slot from whoever held it";
    EXPECT_EQ(unsent(*links[0]), (std::vector<Bytes>{{201, 1}, {202, 1, 1, 0, 0, 0, 'P', 'l',
                                                                 'a', 'y', 'e', 'r', 0}}));
    EXPECT_EQ(dp_lobby_set_slot_count(3), 3);
    EXPECT_EQ(unsent(*links[0]).back(), (Bytes{203, 3}));
    EXPECT_TRUE(dp_lobby_set_input_delay(0));
    EXPECT_EQ(g_dp_flow_delay, 1);
    EXPECT_EQ(unsent(*links[0]).back(), (Bytes{252, 1}));

    client_of(3);
    dp_lobby_slot_occupy(2);
    EXPECT_FALSE(dp_player_at(2)) << "a client only asks";
    EXPECT_EQ(unsent(*g_dp_net_server_link).back(), (Bytes{200, 2}));
    EXPECT_EQ(dp_lobby_set_slot_count(2), 4) << "a client cannot change the count";
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

// A joiner's socket goes with its lobby: a player who joins and leaves many times must not
// run out of the runtime's 64 sockets.
TEST_F(Handlers, JoinersSocketClosesWithTheLobby) {
    const int before = rt::network_socket_count();
    for (int i = 0; i < 70; ++i) {
        ASSERT_TRUE(dp_join("127.0.0.1", 9)) << i;
        EXPECT_EQ(rt::network_socket_count(), before + 1);
        dp_reset();
        EXPECT_EQ(rt::network_socket_count(), before);
    }
}

}  // namespace
}  // namespace nettest
