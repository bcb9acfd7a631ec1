// The hub client as several machines on loopback: the test hub, a public host, a private host
// and a joiner, each its own process, directly and through the lossy relay standing between
// all of them. They are welcomed, list and probe the games, a joiner reaches the public game
// by its index and the private one by its name through the hub's introduction, a closed lobby
// withdraws its game from the joiner's list, and a hub that never answers ends the join with
// "connection_timeout".
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "lockstep/globals.h"
#include "lockstep/player_query.h"
#include "net/hub.h"
#include "net/match.h"
#include "processes.h"

namespace hubproc {
namespace {

constexpr int kWaitMs = 10000;  // for any one event; a run takes a few seconds

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// Joins the hub and reports "welcome <uid at the hub> <local port>".
bool join_hub(Peer& p) {
    if (!dp_join_hub() || !p.until([] { return g_dp_hub_is_active; }, kWaitMs)) {
        p.report("no-welcome");
        return false;
    }
    p.report("welcome " + std::to_string(static_cast<int>(g_dp_hub_localUID)) + " " +
             std::to_string(rt::network_local_port(*g_dp_hub_link->socket)));
    return true;
}

void public_host(Peer& p) {
    if (!join_hub(p)) return;
    dp_hub_host_public("Den");
    p.report(g_dp_lobby_isActive ? "hosting" : "not-hosting");
    for (;;) {
        const std::string c = p.command();
        if (c == "quit") return;
        if (c.rfind("await-members ", 0) == 0) {
            const double n = std::atof(c.c_str() + 14);
            p.until([n] { return dp_player_count_active() == n; }, kWaitMs);
            p.report("members " + std::to_string(static_cast<int>(dp_player_count_active())));
        }
        if (c == "close") {
            dp_lobby_close();
            p.report(!g_dp_lobby_isActive && g_dp_hub_is_active ? "closed" : "not-closed");
        }
    }
}

void private_host(Peer& p) {
    if (!join_hub(p)) return;
    dp_hub_host_private("den");
    p.report(p.until([] { return g_dp_lobby_isActive; }, kWaitMs) ? "private-open" : "no-lobby");
    for (;;) {
        const std::string c = p.command();
        if (c == "quit") return;
        if (c.rfind("await-members ", 0) == 0) {
            const double n = std::atof(c.c_str() + 14);
            p.until([n] { return dp_player_count_active() == n; }, kWaitMs);
            p.report("members " + std::to_string(static_cast<int>(dp_player_count_active())));
        }
    }
}

std::string entry_line(double i) {
    return "entry " + std::to_string(static_cast<int>(dp_hub_get_entry_uid(i))) + " " +
           dp_hub_get_entry_title(i).value_or("?") + " " + dp_hub_get_entry_url(i) + " " +
           std::to_string(static_cast<int>(dp_hub_get_entry_port(i))) + " " +
           std::to_string(static_cast<int>(dp_hub_get_entry_slots_taken(i))) + " " +
           std::to_string(static_cast<int>(dp_hub_get_entry_slots_total(i))) + " " +
           std::to_string(dp_hub_get_entry_rtt(i) >= 0);
}

void joiner(Peer& p) {
    if (!join_hub(p)) return;
    for (;;) {
        const std::vector<std::string> c = words(p.command());
        if (c.empty()) continue;
        if (c[0] == "quit") return;
        if (c[0] == "list") {
            dp_hub_refresh_entries();
            const bool listed = p.until([] {
                return !dp_hub_is_loading_entries() && dp_hub_get_entry_count() >= 1;
            }, kWaitMs);
            if (!listed) p.report("no-list");
            // Probes are sent once and may be lost on the way: probe again until answered.
            p.until([&p] {
                if (dp_hub_get_entry_slots_total(0) > 0) return true;
                dp_hub_ping_entries();
                p.steps_for(200);
                return false;
            }, kWaitMs);
            for (double i = 0; i < dp_hub_get_entry_count(); ++i) p.report(entry_line(i));
            p.report("listed");
        } else if (c[0] == "join-public") {
            p.report(dp_hub_join_public(0) ? "join-sent" : "join-failed");
            // A lost join request goes again until the host answers; a join that still times
            // out (the host kept a stale link for this address) the player asks again, as one
            // would.
            const bool in = p.until([] {
                return g_dp_lobby_isActive || (!g_dp_net_server_link && dp_hub_join_public(0) && false);
            }, 2 * kWaitMs);
            p.report(in && g_dp_lobby_isActive ? "joined" : "not-joined");
        } else if (c[0] == "join-private" && c.size() == 2) {
            dp_hub_join_private(c[1]);
            const bool sent = p.until([] { return g_dp_net_server_link != nullptr; }, kWaitMs);
            p.report(sent ? "join-sent " + std::to_string(static_cast<int>(g_dp_net_server_link->port))
                          : "join-failed");
            // Asked again (at most once a second) when a lost request ended the attempt.
            auto asked = Clock::now();
            p.report(p.until([&c, &asked] {
                if (!g_dp_lobby_isActive && !g_dp_net_server_link &&
                    Clock::now() - asked > std::chrono::seconds(1)) {
                    asked = Clock::now();
                    dp_hub_join_private(c[1]);
                }
                return g_dp_lobby_isActive;
            }, 2 * kWaitMs) ? "joined" : "not-joined");
        } else if (c[0] == "forget") {
            // Back to the hub's list without a lobby: the server link goes.
            dp_lobby_close();
            p.report("forgot");
        } else if (c[0] == "await-count" && c.size() == 2) {
            const double n = std::atof(c[1].c_str());
            p.until([n] { return dp_hub_get_entry_count() == n; }, kWaitMs);
            p.report("count " + std::to_string(static_cast<int>(dp_hub_get_entry_count())));
        }
    }
}

struct Setup {
    const char* name;
    std::vector<std::string> relay;  // the relay's fault options; none: no relay
};

class HubProcesses : public ::testing::TestWithParam<Setup> {
  protected:
    void TearDown() override {
        for (Process* p : {&joining, &publicly, &privately, &relay, &hub}) p->end();
    }
    // The port the hub or, through the relay, the hub's face listens on.
    int start_hub() {
        hub = start_program({FIREPIT_HUB_SERVER, "--port", "0", "--seconds", "60", "--motd", "hi"});
        const std::optional<std::string> port = hub.out.next(kWaitMs);
        if (!port) return -1;
        if (GetParam().relay.empty()) return std::atoi(port->c_str());
        std::vector<std::string> args = {FIREPIT_RELAY, "--listen", "0", "--target",
                                         "127.0.0.1:" + *port, "--nat", "--seconds", "60"};
        args.insert(args.end(), GetParam().relay.begin(), GetParam().relay.end());
        relay = start_program(args);
        const std::optional<std::string> face = relay.out.next(kWaitMs);
        return face ? std::atoi(face->c_str()) : -1;
    }
    // The port at which the hub sees the machine with that uid at the hub.
    std::string seen_port(const std::string& uid) {
        for (const std::string& l : hub.out.seen()) {
            const std::vector<std::string> w = words(l);
            if (w.size() == 3 && w[0] == "welcome" && w[1] == uid) return w[2].substr(w[2].find(':') + 1);
        }
        return "";
    }

    Process hub, relay, publicly, privately, joining;
};

TEST_P(HubProcesses, HostsAndAJoinerMeetThroughTheHub) {
    const int port = start_hub();
    ASSERT_GT(port, 0);
    publicly = start_peer(port, public_host);
    const std::optional<std::string> a = publicly.out.wait_for("welcome", kWaitMs);
    ASSERT_TRUE(a) << "the public host was welcomed";
    ASSERT_TRUE(publicly.out.wait_for("hosting", kWaitMs));
    ASSERT_TRUE(hub.out.wait_for("public", kWaitMs));
    privately = start_peer(port, private_host);
    ASSERT_TRUE(privately.out.wait_for("welcome", kWaitMs));
    ASSERT_TRUE(privately.out.wait_for("private-open", kWaitMs)) << "the hub said yes to the name";
    joining = start_peer(port, joiner);
    ASSERT_TRUE(joining.out.wait_for("welcome", kWaitMs));

    // The list holds the public game, at the address the hub sees its host at; the private
    // game is found only by its name.
    joining.command("list");
    const std::optional<std::string> entry = joining.out.wait_for("entry", kWaitMs);
    ASSERT_TRUE(entry);
    const std::vector<std::string> e = words(*entry);
    ASSERT_EQ(e.size(), 8u);
    const std::string public_uid = words(*a)[1];
    EXPECT_EQ(e[1], public_uid);
    EXPECT_EQ(e[2], "Den");
    EXPECT_EQ(e[3], "127.0.0.1");
    EXPECT_EQ(e[4], seen_port(public_uid));
    EXPECT_EQ(e[5], "1") << "the probe's answer: one slot taken";
    EXPECT_EQ(e[6], "4") << "of four";
    ASSERT_TRUE(joining.out.wait_for("listed", kWaitMs));
    EXPECT_EQ(std::count_if(joining.out.seen().begin(), joining.out.seen().end(),
                            [](const std::string& l) { return l.rfind("entry", 0) == 0; }),
              1);

    // A public join by index goes to the listed address over the hub socket.
    joining.command("join-public");
    EXPECT_TRUE(joining.out.wait_for("join-sent", kWaitMs));
    EXPECT_EQ(joining.out.next(2 * kWaitMs), "joined") << "the joiner is in the public lobby";
    // A join asked again after a lost answer, or a leaving notice (sent once), can leave a
    // stale member on a lossy path: the host's count is exact only on one that loses nothing.
    if (GetParam().relay.empty()) {
        publicly.command("await-members 2");
        EXPECT_EQ(publicly.out.wait_for("members", kWaitMs), "members 2");
    }
    joining.command("forget");
    if (GetParam().relay.empty()) {
        publicly.command("await-members 1");
        EXPECT_EQ(publicly.out.wait_for("members", kWaitMs), "members 1") << "the joiner left";
    }
    ASSERT_TRUE(joining.out.wait_for("forgot", kWaitMs));

    // A private join by name: the hub introduces the joiner to the host, whose hub client
    // answers the punch request; the joiner's request goes where the hub sees the host.
    joining.command("join-private den");
    const std::optional<std::string> joined = joining.out.wait_for("join-sent", kWaitMs);
    ASSERT_TRUE(joined);
    const std::optional<std::string> introduced = hub.out.wait_for("introduce", kWaitMs);
    ASSERT_TRUE(introduced);
    const std::string private_uid = words(*introduced)[2];
    EXPECT_EQ(words(*joined)[1], seen_port(private_uid));
    EXPECT_TRUE(hub.out.wait_for("punched " + private_uid, kWaitMs));
    EXPECT_EQ(joining.out.next(2 * kWaitMs), "joined") << "the joiner is in the private lobby";
    privately.command("await-members 2");
    EXPECT_EQ(privately.out.wait_for("members", kWaitMs), "members 2");
    joining.command("forget");
    ASSERT_TRUE(joining.out.wait_for("forgot", kWaitMs));

    // The public host closes its lobby: the hub withdraws the game from the joiner's list.
    joining.command("await-count 1");
    EXPECT_TRUE(joining.out.wait_for("count 1", kWaitMs));
    publicly.command("close");
    EXPECT_TRUE(publicly.out.wait_for("closed", kWaitMs));
    EXPECT_TRUE(hub.out.wait_for("withdraw " + public_uid, kWaitMs));
    joining.command("await-count 0");
    EXPECT_TRUE(joining.out.wait_for("count 0", kWaitMs));

    for (Process* p : {&joining, &publicly, &privately}) p->command("quit");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HubProcesses,
    ::testing::Values(Setup{"Direct", {}},
                      Setup{"LossyRelay", {"--seed", "5", "--drop", "0.1", "--dup", "0.05", "--reorder",
                                           "0.05", "--corrupt", "0.02", "--jitter", "3",
                                           "--drop-first-frame"}}),
    [](const ::testing::TestParamInfo<Setup>& i) { return std::string(i.param.name); });

// A hub that never answers: the join gives up with the key the game shows.
TEST(HubSilence, ASilentHubGivesConnectionTimeout) {
    int silent_port = 0;
    int silent = -1;
    for (silent_port = 46000; silent_port < 47000 && silent < 0; ++silent_port) {
        silent = rt::network_create_socket_ext(rt::network_socket_udp, silent_port);
    }
    --silent_port;
    ASSERT_GE(silent, 0);
    Process peer = start_peer(silent_port, [](Peer& p) {
        static std::string key;
        g_dp_lobby_on_error = [](const std::string& k, const std::string&, double) { key = k; };
        if (!dp_join_hub()) return;
        p.report("joining");
        p.until([] { return !key.empty(); }, 9000);
        p.report("error " + (key.empty() ? std::string("none") : key));
        p.report(g_dp_hub_is_active || g_dp_net_server_link ? "still-joined" : "gone");
    });
    EXPECT_TRUE(peer.out.wait_for("joining", kWaitMs));
    const std::optional<std::string> error = peer.out.wait_for("error", 12000);
    const std::optional<std::string> after = peer.out.next(kWaitMs);
    peer.end();
    rt::network_destroy(silent);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "error connection_timeout");
    EXPECT_EQ(after, "gone");
}

}  // namespace
}  // namespace hubproc
