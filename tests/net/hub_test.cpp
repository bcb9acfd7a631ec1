// The hub client against a hub and a host the test plays: the welcome, the list and its
// probes, the hub's notices and our answers, hosting and joining through the hub, closing, the
// hub link's repairs, a silent hub, and messages cut short.
#include "hub_fixture.h"

#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"

namespace hubtest {
namespace {

TEST_F(HubClient, TheWelcomeTurnsTheServerLinkIntoTheHubLinkAndAsksForTheList) {
    ASSERT_TRUE(dp_join_hub());
    pump();
    const std::vector<Bytes> auth = hub.messages(msg_auth);
    ASSERT_EQ(auth.size(), 1u);
    Reader r{auth[0]};
    r.u8();
    r.str();
    r.u32();
    EXPECT_EQ(r.str(), "") << "no password for the hub";
    EXPECT_EQ(r.s32(), -1);
    const dp_link_ref server = g_dp_net_server_link;
    ASSERT_TRUE(server);

    send(hub, Msg().u8(msg_hub_welcome).s32(77));
    pump();
    EXPECT_TRUE(g_dp_hub_is_active);
    EXPECT_EQ(g_dp_hub_link, server);
    EXPECT_EQ(server->uid, -9000);
    EXPECT_TRUE(server->resend_requests) << "the hub link asks for what it misses";
    EXPECT_FALSE(g_dp_net_server_link);
    EXPECT_TRUE(g_dp_net_current_list.empty());
    EXPECT_EQ(g_dp_hub_localUID, 77);
    EXPECT_TRUE(dp_hub_is_loading_entries());
    const std::vector<Bytes> refresh = hub.messages(msg_hub_refresh);
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_EQ(refresh[0], Msg().u8(msg_hub_refresh).s32(77).b);

    // A second welcome is no message of the hub link.
    send(hub, Msg().u8(msg_hub_welcome).s32(78));
    pump();
    EXPECT_EQ(g_dp_hub_localUID, 77);
    EXPECT_TRUE(said("Unknown hub packet type: 180"));
    send(hub, Msg().u8(msg_hub_clear));
    pump();
    EXPECT_FALSE(dp_hub_is_loading_entries());
}

TEST_F(HubClient, AWelcomeFromAGameServerChangesNothing) {
    // A game's server link is no hub link, whatever its server sends.
    ASSERT_TRUE(dp_join("127.0.0.1", host.port));
    pump();
    send(host, Msg().u8(msg_hub_welcome).s32(9));
    pump();
    EXPECT_FALSE(g_dp_hub_is_active);
    EXPECT_TRUE(g_dp_net_server_link);
    // ... but a hub join is welcomed.
    dp_reset();
    welcome();
}

TEST_F(HubClient, AGameAtTheHubsAddressIsNoHub) {
    // The hub's address can be a game's too (the built-in one is also the default host port):
    // a game joined there has no hub's welcome taken, whoever sends it.
    ASSERT_TRUE(dp_join("127.0.0.1", hub.port));
    pump();
    send(hub, Msg().u8(msg_hub_welcome).s32(9));
    pump();
    EXPECT_FALSE(g_dp_hub_is_active);
    EXPECT_FALSE(g_dp_hub_link);
    ASSERT_TRUE(g_dp_net_server_link);
    EXPECT_EQ(g_dp_net_server_link->port, hub.port);
}

// A hub's entry is kept within bounds however long its title and address: the title is cut
// (never inside a character), an entry whose address is longer than any host name goes.
TEST_F(HubClient, AnEntrysTitleAndAddressAreBounded) {
    welcome();
    send(hub, Msg().u8(msg_hub_clear));
    std::string title = "\xc3\xa9" + std::string(30000, 'T');
    title = std::string(dp_hub_title_max - 1, 'a') + title;
    send(hub, Msg().u8(msg_hub_entry).s32(5).str(title).str("127.0.0.1").s32(host.port));
    send(hub, Msg().u8(msg_hub_entry).s32(6).str("T").str(std::string(30000, '1')).s32(host.port));
    pump();
    ASSERT_EQ(g_dp_hub_entries.size(), 1u);
    EXPECT_EQ(g_dp_hub_entries[0]->title, std::string(dp_hub_title_max - 1, 'a'));
}

TEST_F(HubClient, EachListedGameIsProbedForItsTripTimeAndSlots) {
    welcome();
    list_host(5, "Den");
    ASSERT_EQ(dp_hub_get_entry_count(), 1);
    EXPECT_EQ(dp_hub_get_entry_uid(0), 5);
    EXPECT_EQ(dp_hub_get_entry_title(0), "Den");
    EXPECT_EQ(dp_hub_get_entry_url(0), "127.0.0.1");
    EXPECT_EQ(dp_hub_get_entry_port(0), host.port);
    EXPECT_EQ(dp_hub_get_entry_rtt(0), 0);
    // The host got one punch, then a probe: msg_auth with uid -2 and no alias.
    EXPECT_EQ(host.count_raw(msg_holepunch), 1);
    std::vector<Bytes> probes = host.messages(msg_auth);
    ASSERT_EQ(probes.size(), 1u);
    Reader r{probes[0]};
    r.u8();
    r.str();
    r.u32();
    r.str();
    EXPECT_EQ(r.s32(), -2);
    EXPECT_EQ(r.str(), "");

    rt::wait_ms(42);
    send(host, Msg().u8(msg_probe_reply).u8(2).u8(4), 0);
    pump();
    EXPECT_EQ(dp_hub_get_entry_rtt(0), 42);
    EXPECT_EQ(dp_hub_get_entry_slots_taken(0), 2);
    EXPECT_EQ(dp_hub_get_entry_slots_total(0), 4);
    // A second answer to the same probe changes nothing.
    rt::wait_ms(10);
    send(host, Msg().u8(msg_probe_reply).u8(3).u8(4), 0);
    pump();
    EXPECT_EQ(dp_hub_get_entry_rtt(0), 42);
    EXPECT_EQ(dp_hub_get_entry_slots_taken(0), 2);

    // A fresh list empties the old one but not the punched uids: a game listed again is
    // probed without another punch.
    list_host(5, "Den");
    EXPECT_EQ(dp_hub_get_entry_count(), 1);
    EXPECT_EQ(dp_hub_get_entry_rtt(0), 0);
    EXPECT_EQ(host.count_raw(msg_holepunch), 1);
    EXPECT_EQ(host.messages(msg_auth).size(), 2u);
    dp_hub_ping_entries();
    pump();
    EXPECT_EQ(host.messages(msg_auth).size(), 3u);
}

TEST_F(HubClient, WithdrawalsRemoveTheFirstEntryOfTheirUidAndGettersPastTheListGiveDefaults) {
    welcome();
    send(hub, Msg().u8(msg_hub_clear));
    for (const int uid : {5, 6, 5}) {
        send(hub, Msg().u8(msg_hub_entry).s32(uid).str("G" + std::to_string(uid)).str("127.0.0.1").s32(host.port));
    }
    pump();
    ASSERT_EQ(dp_hub_get_entry_count(), 3);
    send(hub, Msg().u8(msg_hub_host_stop).s32(9));  // no such game
    send(hub, Msg().u8(msg_hub_host_stop).s32(5));
    pump();
    ASSERT_EQ(dp_hub_get_entry_count(), 2);
    EXPECT_EQ(dp_hub_get_entry_uid(0), 6);
    EXPECT_EQ(dp_hub_get_entry_uid(1), 5);
    for (const double i : {2.0, -1.0, 1e12}) {
        EXPECT_EQ(dp_hub_get_entry_uid(i), 0);
        EXPECT_FALSE(dp_hub_get_entry_title(i));
        EXPECT_EQ(dp_hub_get_entry_url(i), "");
        EXPECT_EQ(dp_hub_get_entry_port(i), 0);
        EXPECT_EQ(dp_hub_get_entry_rtt(i), 0);
        EXPECT_EQ(dp_hub_get_entry_slots_taken(i), 0);
        EXPECT_EQ(dp_hub_get_entry_slots_total(i), 0);
        EXPECT_FALSE(dp_hub_join_public(i));
    }
}

TEST_F(HubClient, TheHubsNoticesAreTakenAndAnswered) {
    welcome();
    send(hub, Msg().u8(msg_hub_motd).str("Fire at will"));
    send(hub, Msg().u8(msg_hub_counts).u32(12).u32(3));
    pump();
    EXPECT_EQ(g_dp_hub_motd, "Fire at will");
    EXPECT_EQ(g_dp_hub_players_total, 12);
    EXPECT_EQ(g_dp_hub_players_seeking, 3);
    ASSERT_EQ(hub.messages(msg_hub_counts).size(), 1u);
    EXPECT_EQ(hub.messages(msg_hub_counts)[0], Msg().u8(msg_hub_counts).u8(1).b) << "seeking: no lobby";

    // Considering an address punches it every time; a punch request once per uid, answered
    // every time with the port as u32.
    send(hub, Msg().u8(msg_hub_considering).str("127.0.0.1").s32(host.port));
    send(hub, Msg().u8(msg_hub_considering).str("127.0.0.1").s32(host.port));
    pump();
    EXPECT_EQ(host.count_raw(msg_holepunch), 2);
    for (int i = 0; i < 2; ++i) {
        send(hub, Msg().u8(msg_hub_punch).s32(31).str("127.0.0.1").s32(host.port).str("tag"));
    }
    pump();
    EXPECT_EQ(host.count_raw(msg_holepunch), 3);
    const std::vector<Bytes> answers = hub.messages(msg_hub_punch);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], Msg().u8(msg_hub_punch).s32(31).str("127.0.0.1").u32(host.port).str("tag").b);

    // In a lobby we seek no game.
    dp_hub_host_public("Mine");
    send(hub, Msg().u8(msg_hub_counts).u32(12).u32(3));
    pump();
    EXPECT_EQ(hub.messages(msg_hub_counts).back(), Msg().u8(msg_hub_counts).u8(0).b);
}

TEST_F(HubClient, HostingPubliclyOpensALobbyOnTheHubSocketAndClosingItWithdrawsTheGame) {
    welcome();
    const int hub_socket = *g_dp_hub_link->socket;
    dp_hub_host_public("Den");
    pump();
    EXPECT_TRUE(g_dp_lobby_isActive);
    EXPECT_TRUE(g_dp_net_is_server);
    EXPECT_EQ(g_dp_net_server_socket, hub_socket);
    EXPECT_EQ(g_dp_net_password, "");
    ASSERT_EQ(hub.messages(msg_hub_host_public).size(), 1u);
    EXPECT_EQ(hub.messages(msg_hub_host_public)[0], Msg().u8(msg_hub_host_public).str("Den").b);
    // Hosting again from inside the lobby stacks nothing.
    dp_hub_host_public("Again");
    EXPECT_EQ(hub.messages(msg_hub_host_public).size(), 1u);

    dp_lobby_close();
    pump();
    EXPECT_FALSE(g_dp_lobby_isActive);
    EXPECT_TRUE(g_dp_hub_is_active);
    EXPECT_EQ(hub.messages(msg_hub_host_stop).size(), 1u);
    EXPECT_EQ(hub.messages(msg_hub_refresh).size(), 2u) << "back to the list";
    // The socket was only forgotten: the hub still hears us.
    send(hub, Msg().u8(msg_hub_counts).u32(1).u32(1));
    pump();
    EXPECT_EQ(hub.messages(msg_hub_counts).size(), 1u);
}

TEST_F(HubClient, PrivateHostingWaitsForTheHubsYes) {
    welcome();
    // Replies to no request of ours, or to another name, are dropped.
    send(hub, Msg().u8(msg_hub_host_private).str("den").u8(1));
    pump();
    EXPECT_FALSE(g_dp_lobby_isActive);
    dp_hub_host_private("den");
    send(hub, Msg().u8(msg_hub_host_private).str("other").u8(1));
    send(hub, Msg().u8(msg_hub_host_private).str("den").u8(0));
    pump();
    EXPECT_FALSE(g_dp_lobby_isActive);
    EXPECT_TRUE(said("Can't host a game: den"));
    EXPECT_EQ(hub.messages(msg_hub_host_private)[0], Msg().u8(msg_hub_host_private).str("den").b);

    send(hub, Msg().u8(msg_hub_host_private).str("den").u8(1));
    pump();
    EXPECT_TRUE(g_dp_lobby_isActive);
    EXPECT_EQ(g_dp_net_server_socket, g_dp_hub_link->socket);
    EXPECT_EQ(g_dp_net_password, "den");
    EXPECT_EQ(dp_player_count_total(), g_dp_lobby_slot_count_default);
    // The same yes again opens no second lobby.
    send(hub, Msg().u8(msg_hub_host_private).str("den").u8(1));
    pump();
    EXPECT_EQ(g_dp_player_list[1], nullptr);
}

TEST_F(HubClient, APrivateJoinSendsItsRequestToTheHostTheHubNames) {
    welcome();
    dp_hub_join_private("den");
    pump();
    EXPECT_EQ(hub.messages(msg_hub_join_private)[0], Msg().u8(msg_hub_join_private).str("den").b);
    send(hub, Msg().u8(msg_hub_join_private).str("den").u8(0));
    pump();
    EXPECT_TRUE(said("Can't find a game: den"));
    EXPECT_FALSE(g_dp_net_server_link);

    send(hub, Msg().u8(msg_hub_join_private).str("den").u8(1).s32(5).str("127.0.0.1").s32(host.port));
    pump();
    ASSERT_TRUE(g_dp_net_server_link);
    EXPECT_TRUE(g_dp_net_server_link->connecting);
    EXPECT_EQ(g_dp_net_server_link->socket, g_dp_hub_link->socket);
    EXPECT_EQ(g_dp_net_current_list.size(), 1u);
    EXPECT_EQ(host.count_raw(msg_holepunch), 1);
    const std::vector<Bytes> auth = host.messages(msg_auth);
    ASSERT_EQ(auth.size(), 1u);
    Reader r{auth[0]};
    r.u8();
    r.str();
    r.u32();
    EXPECT_EQ(r.str(), "den") << "the game's name is its password";
    EXPECT_EQ(r.s32(), -1);
    // The same yes again makes no second server link.
    send(hub, Msg().u8(msg_hub_join_private).str("den").u8(1).s32(5).str("127.0.0.1").s32(host.port));
    pump();
    EXPECT_EQ(g_dp_net_current_list.size(), 1u);
    EXPECT_EQ(host.messages(msg_auth).size(), 1u);
}

TEST_F(HubClient, APublicJoinByIndexSendsTheRequestOverTheHubSocket) {
    welcome();
    list_host(5, "Den");
    ASSERT_TRUE(dp_hub_join_public(0));
    pump();
    ASSERT_TRUE(g_dp_net_server_link);
    EXPECT_EQ(g_dp_net_server_link->port, host.port);
    EXPECT_EQ(g_dp_net_server_link->socket, g_dp_hub_link->socket);
    EXPECT_EQ(host.count_raw(msg_holepunch), 1) << "punched once, at the probe";
    EXPECT_EQ(host.messages(msg_auth).size(), 2u);  // the probe and the join
    EXPECT_EQ(host.from_port, hub.from_port) << "the host sees us where the hub does";
    // A second join while the first is under way makes no second server link.
    EXPECT_FALSE(dp_hub_join_public(0));
    EXPECT_EQ(g_dp_net_current_list.size(), 1u);
}

TEST_F(HubClient, AProbeAnswerThatComesAfterTheJoinRequestLeavesTheAdmissionToTheJoin) {
    welcome();
    list_host(5, "Den");
    ASSERT_TRUE(dp_hub_join_public(0));
    pump();
    // The probe's answer (frame 0 of the host's link for it) was held up on the way and comes
    // after the join went out; then the host's admission, frame 0 of its link to us.
    send(host, Msg().u8(msg_probe_reply).u8(1).u8(4), 0);
    pump();
    EXPECT_EQ(dp_hub_get_entry_slots_taken(0), 1) << "the answer went to the list";
    EXPECT_EQ(dp_hub_get_entry_slots_total(0), 4);
    ASSERT_TRUE(g_dp_net_server_link);
    EXPECT_TRUE(g_dp_net_server_link->connecting);
    send(host, Msg().u8(msg_auth_ok).s32(1).s32(2), 0);
    pump();
    ASSERT_TRUE(g_dp_net_server_link);
    EXPECT_FALSE(g_dp_net_server_link->connecting) << "the admission was taken";
    EXPECT_EQ(g_dp_net_server_link->receive_sequence, 1);
}

TEST_F(HubClient, ClosingTellsTheHubAndClosesItsSocketUnlessALobbyUsesIt) {
    welcome();
    list_host();
    dp_hub_host_private("den");
    send(hub, Msg().u8(msg_hub_motd).str("hi"));
    pump();
    const int sockets = rt::network_socket_count();
    dp_hub_close();
    pump();
    EXPECT_EQ(hub.messages(msg_leaving).size(), 1u);
    EXPECT_EQ(rt::network_socket_count(), sockets - 1);
    EXPECT_FALSE(g_dp_hub_is_active);
    EXPECT_FALSE(g_dp_hub_link);
    EXPECT_EQ(dp_hub_get_entry_count(), 0);
    EXPECT_TRUE(g_dp_hub_holepunched.empty());
    EXPECT_EQ(g_dp_hub_motd, "");
    EXPECT_EQ(g_dp_hub_localUID, 0);
    EXPECT_EQ(g_dp_hub_gameName, "den") << "kept";
    dp_hub_reset();  // nothing to do now

    // With a lobby on the hub socket, the socket stays.
    dp_reset();
    welcome();
    dp_hub_host_public("Den");
    const int open = rt::network_socket_count();
    const int lobby_socket = *g_dp_net_server_socket;
    dp_hub_close();
    EXPECT_EQ(rt::network_socket_count(), open);
    EXPECT_TRUE(g_dp_lobby_isActive);
    EXPECT_EQ(g_dp_net_server_socket, lobby_socket);
}

TEST_F(HubClient, TheHubLinkAsksForAFrameItMissedAndAcknowledgesWhatCame) {
    welcome();
    // Frame 1 (the welcome was 0) is lost on the way; 2 and 3 arrive and wait.
    hub.next_sequence = 2;
    send(hub, Msg().u8(msg_hub_motd).str("two"));
    send(hub, Msg().u8(msg_hub_motd).str("three"));
    pump();
    EXPECT_EQ(g_dp_hub_motd, "");
    hub.datagrams.clear();
    dp_net_update();
    pump();
    ASSERT_FALSE(hub.datagrams.empty());
    bool asked = false;
    for (const Bytes& d : hub.datagrams) {
        asked = asked || (d.size() == msg_resend_size && d[0] == msg_resend && d[1] == 1);
    }
    EXPECT_TRUE(asked) << "a gap request for frame 1";
    send(hub, Msg().u8(msg_hub_motd).str("one"), 1);
    pump();
    EXPECT_EQ(g_dp_hub_motd, "three") << "all three, in order";
    hub.datagrams.clear();
    rt::wait_ms(30);
    dp_net_update();
    pump();
    bool acked = false;
    for (const Bytes& d : hub.datagrams) acked = acked || (d.size() == msg_ack_size && d[0] == msg_ack);
    EXPECT_TRUE(acked);

    // After a silence the hub link asks for everything from its next frame on.
    hub.datagrams.clear();
    rt::wait_ms(600);
    dp_net_update();
    pump();
    bool resend_from = false;
    for (const Bytes& d : hub.datagrams) {
        resend_from = resend_from || (d.size() == msg_resend_from_size && d[0] == msg_resend_from && d[1] == 4);
    }
    EXPECT_TRUE(resend_from);
}

TEST_F(HubClient, AFrameTheHubLinkCouldNotSendGoesOutAgain) {
    welcome();
    // The send fails while the socket takes nothing: the frame waits in the retry list.
    const std::optional<int> socket = g_dp_hub_link->socket;
    g_dp_hub_link->socket.reset();
    dp_hub_refresh_entries();
    EXPECT_EQ(g_dp_hub_link->retry.size(), 1u);
    g_dp_hub_link->socket = socket;
    hub.datagrams.clear();
    dp_net_update();
    pump();
    EXPECT_TRUE(g_dp_hub_link->retry.empty());
    EXPECT_EQ(hub.messages(msg_hub_refresh).size(), 1u);
}

TEST_F(HubClient, ASilentHubEndsTheJoinWithConnectionTimeout) {
    static std::string key;
    key.clear();
    g_dp_lobby_on_error = [](const std::string& k, const std::string&, double) { key = k; };
    ASSERT_TRUE(dp_join_hub());
    rt::wait_ms(7000);
    dp_net_update();
    EXPECT_EQ(key, "");
    rt::wait_ms(1);
    dp_net_update();
    EXPECT_EQ(key, "connection_timeout");
    EXPECT_FALSE(g_dp_net_server_link);
    EXPECT_FALSE(g_dp_hub_is_active);
}

TEST_F(HubClient, MessagesCutShortChangeNothing) {
    welcome();
    list_host(5, "Den");
    const double entries = dp_hub_get_entry_count();
    const std::vector<Msg> cut = {
        Msg().u8(msg_hub_entry).s32(6).str("T").str("127.0.0.1"),  // no port
        Msg().u8(msg_hub_motd).u8('x'),                            // no end to the text
        Msg().u8(msg_hub_counts).u32(5),
        Msg().u8(msg_hub_considering).str("127.0.0.1").u8(1),
        Msg().u8(msg_hub_host_stop).u8(5),
        Msg().u8(msg_hub_punch).s32(40).str("127.0.0.1").s32(host.port),  // no tag
        Msg().u8(msg_hub_join_private).str("den").u8(1).s32(5).str("127.0.0.1"),
    };
    dp_hub_join_private("den");
    for (const Msg& m : cut) send(hub, m);
    pump();
    EXPECT_EQ(dp_hub_get_entry_count(), entries);
    EXPECT_EQ(g_dp_hub_motd, "");
    EXPECT_EQ(g_dp_hub_players_total, 0);
    EXPECT_EQ(host.count_raw(msg_holepunch), 1) << "only the probe's";
    EXPECT_TRUE(hub.messages(msg_hub_counts).empty());
    EXPECT_TRUE(hub.messages(msg_hub_punch).empty());
    EXPECT_FALSE(g_dp_net_server_link);
    EXPECT_TRUE(g_dp_hub_is_active) << "the link carries on";
}

}  // namespace
}  // namespace hubtest
