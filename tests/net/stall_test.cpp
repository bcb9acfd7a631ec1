// How long a match waits on a machine: one stopped for 5 s (SIGSTOP, then SIGCONT), host or
// joiner, ours or of the base protocol, keeps its place and every machine plays on alike; one
// truly gone is let go and the survivors play on within 12 s of its death (15 s through
// loss); and a one-way cut between two joiners ends within 15 s with one of the two gone and
// the others playing on alike. The lobby keeps a stopped machine as a match does. The rows of
// each table run side by side, each bounded by its machines' own time limit and the test's
// waits.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/matches.h"

namespace nettest {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Rows start their matches one at a time: each host takes a free port, which another
// starting at the same moment could take too.
std::mutex g_starting;

void start_row(Match& m, int joiners, const std::vector<std::string>& extra,
               const std::vector<std::vector<std::string>>& own,
               const std::optional<Lossy>& through = std::nullopt) {
    const std::lock_guard<std::mutex> one(g_starting);
    start_match(m, joiners, extra, own, through);
}

// Whether the machine let a player go before the match's last frame.
bool left_before(const Peer& p, int frames) {
    for (const std::string& l : p.all("left")) {
        if (std::stoi(words(l)[1]) <= frames) return true;
    }
    return false;
}

struct Stall {
    const char* what;
    int joiners;
    std::vector<std::vector<std::string>> own;  // each machine's options, host first
    size_t stopped;                             // the machine stopped for 5 s
};

TEST(Stalls, AMachineStoppedFor5SecondsKeepsItsPlace) {
    const std::vector<Stall> rows = {
        {"our joiner among ours", 2, {}, 2},
        {"our host among ours", 2, {}, 0},
        {"a strict joiner under our host", 1, {{}, {"--strict"}}, 1},
        {"our joiner under a strict host", 1, {{"--strict"}, {}}, 0},
    };
    side_by_side(rows, [](const Stall& r) {
        SCOPED_TRACE(r.what);
        Match m;
        const ShowOnExit shown{m.peers};
        start_row(m, r.joiners, {"--frames", "750", "--paced", "--limit-ms", "60000"}, r.own);
        if (m.peers.size() != static_cast<size_t>(r.joiners + 1)) {
            ADD_FAILURE() << r.what << ": the match did not form";
            return;
        }
        for (auto& p : m.peers) {
            if (p->wait_for("start", kWait).empty()) ADD_FAILURE() << r.what << ": no start";
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        kill(m.peers[r.stopped]->pid(), SIGSTOP);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        kill(m.peers[r.stopped]->pid(), SIGCONT);
        expect_same_end(m.peers, "750", 60000);
        for (auto& p : m.peers) {
            EXPECT_FALSE(left_before(*p, 750)) << r.what;
            EXPECT_EQ(p->find("error"), "") << r.what;
        }
        for (auto& p : m.peers) p->finish(kWait);
    });
}

// In the lobby the same: a host and a joiner waiting for a third machine, one of them stopped
// for 5 s; both are still there after it, the joiner seated.
TEST(Stalls, AMachineStoppedFor5SecondsInTheLobbyKeepsItsPlace) {
    const std::vector<Stall> rows = {
        {"a joiner stopped", 1, {}, 1},
        {"the host stopped", 1, {}, 0},
    };
    side_by_side(rows, [](const Stall& r) {
        SCOPED_TRACE(r.what);
        const int port = [] {
            const std::lock_guard<std::mutex> one(g_starting);
            return free_udp_port();
        }();
        Peers peers;
        const ShowOnExit shown{peers};
        peers.push_back(std::make_unique<Peer>(
            FIREPIT_NETPEER, std::vector<std::string>{"--host", std::to_string(port), "--machines", "3",
                                                      "--limit-ms", "30000"}));
        if (peers[0]->wait_for("ready", kWait).empty()) {
            ADD_FAILURE() << r.what << ": no host";
            return;
        }
        peers.push_back(std::make_unique<Peer>(
            FIREPIT_NETPEER, std::vector<std::string>{"--join", "127.0.0.1:" + std::to_string(port),
                                                      "--limit-ms", "30000"}));
        if (peers[1]->wait_for("uid", kWait).empty() || peers[0]->wait_for("links 1 ", kWait).empty()) {
            ADD_FAILURE() << r.what << ": not seated";
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        kill(peers[r.stopped]->pid(), SIGSTOP);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        kill(peers[r.stopped]->pid(), SIGCONT);
        // Each machine's lines are read while waiting for them: 3 s more of them.
        EXPECT_EQ(peers[1]->wait_for("error", 3000), "") << r.what;
        EXPECT_EQ(peers[0]->wait_for("error", 1500), "") << r.what;
        const std::vector<std::string> links = peers[0]->all("links");
        ASSERT_FALSE(links.empty());
        EXPECT_TRUE(links.back().starts_with("links 1 ")) << r.what << ": " << links.back();
        for (auto& p : peers) p->kill();
    });
}

struct Death {
    const char* what;
    int joiners;
    std::vector<std::vector<std::string>> own;  // each machine's options, host first
    std::optional<Lossy> through;
    double within;  // seconds from the death to the survivors' letting it go
};

// Machine 1, a joiner of ours, stops dead at frame 100 and is killed; every survivor lets it
// go at one frame within the bound and plays on to the end alike.
TEST(Stalls, ADeadMachineIsLetGoAndTheSurvivorsPlayOnInTime) {
    const std::vector<Death> rows = {
        {"three of ours", 2, {}, std::nullopt, 12},
        {"three of ours through 5% loss", 2, {}, lossy(7, 90), 15},
        {"four of ours through 5% loss", 3, {}, lossy(8, 90), 15},
    };
    side_by_side(rows, [](const Death& r) {
        SCOPED_TRACE(r.what);
        Match m;
        const ShowOnExit shown{m.peers};
        std::vector<std::vector<std::string>> own = r.own;
        own.resize(2);
        own[1].insert(own[1].end(), {"--hang-at", "100"});
        const int joiners = r.joiners;
        start_row(m, joiners, {"--frames", "900", "--paced", "--limit-ms", "80000"}, own, r.through);
        if (m.peers.size() != static_cast<size_t>(joiners + 1)) {
            ADD_FAILURE() << r.what << ": the match did not form";
            return;
        }
        if (m.peers[1]->wait_for("hung", kPlay).empty()) {
            ADD_FAILURE() << r.what << ": it did not hang";
            return;
        }
        const auto died = Clock::now();
        m.peers[1]->kill();
        std::set<std::string> lefts;
        for (size_t i = 0; i < m.peers.size(); ++i) {
            if (i == 1) continue;
            const std::string left = m.peers[i]->wait_for("left", 30000);
            EXPECT_NE(left, "") << r.what << ": machine " << i;
            lefts.insert(left);
            const double s = seconds_since(died);
            std::printf("%s: machine %zu let it go %.1f s after its death\n", r.what, i, s);
            EXPECT_LE(s, r.within) << r.what << ": machine " << i;
        }
        EXPECT_EQ(lefts.size(), 1u) << r.what << ": the same frame on every survivor";
        Peers survivors;
        for (size_t i = 0; i < m.peers.size(); ++i) {
            if (i != 1) survivors.push_back(std::move(m.peers[i]));
        }
        m.peers = std::move(survivors);
        expect_same_end(m.peers, "900", 80000);
        for (auto& p : m.peers) p->finish(kWait);
    });
}

// Three of ours; the first joiner stops (SIGSTOP), and a second later the host dies. The second
// joiner holds the host's inputs for the frames ahead, so its match waits on the stopped
// joiner alone: it reports it and waits for the host's verdict, which never comes. It leaves
// with "connection_timeout" once the host has sent it nothing for the silence limit, rather
// than wait for ever.
TEST(Stalls, AJoinerWaitingForAVerdictLeavesAHostThatDied) {
    Match m;
    const ShowOnExit shown{m.peers};
    start_match(m, 2, {"--frames", "900", "--paced", "--limit-ms", "60000"});
    ASSERT_EQ(m.peers.size(), 3u);
    for (auto& p : m.peers) ASSERT_NE(p->wait_for("start", kWait), "");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(m.peers[1]->pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    m.peers[0]->kill();
    const auto died = Clock::now();
    const std::string error = m.peers[2]->wait_for("error", 30000);
    const double s = seconds_since(died);
    std::printf("the second joiner left %.1f s after its host's death: %s\n", s, error.c_str());
    EXPECT_EQ(error, "error connection_timeout");
    EXPECT_LE(s, 12.0);
    EXPECT_EQ(m.peers[2]->find("left"), "") << "nobody to settle a frame with";
    m.peers[1]->kill();
}

// Three of ours through the relay; from 2 s into the match nothing of the second joiner
// reaches the first, while the host hears both. The first joiner cannot play on without the
// second's inputs, so the match soon waits on it: within 15 s of the cut one of the two is let
// go, and the host and the other play on to the end alike.
TEST(Cuts, AOneWayCutBetweenTwoJoinersEndsWithOneOfThemGone) {
    Match m;
    const ShowOnExit shown{m.peers};
    // Faces of the relay: 0 the host, 1 and 2 the joiners in the order they joined.
    ASSERT_NO_FATAL_FAILURE(start_match(m, 2, {"--frames", "1200", "--paced", "--limit-ms", "80000"},
                                        {}, Lossy{{"--cut", "2:1"}, 90}));
    for (auto& p : m.peers) ASSERT_NE(p->wait_for("start", kWait), "");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(m.relay->pid(), SIGUSR1);
    const auto cut = Clock::now();
    const std::string left = m.peers[0]->wait_for("left", 30000);
    ASSERT_NE(left, "");
    const double s = seconds_since(cut);
    std::printf("the cut let slot %s go %.1f s after it began\n", words(left)[2].c_str(), s);
    EXPECT_LE(s, 15);
    const size_t gone = std::stoul(words(left)[2]);
    ASSERT_TRUE(gone == 1 || gone == 2) << left;
    const size_t other = gone == 1 ? 2 : 1;
    EXPECT_EQ(m.peers[other]->wait_for("left", 10000), left) << "the same frame";
    Peers survivors;
    survivors.push_back(std::move(m.peers[0]));
    survivors.push_back(std::move(m.peers[other]));
    expect_same_end(survivors, "1200", 80000);
    for (auto& p : survivors) {
        EXPECT_EQ(p->all("left").size(), 1u);
        p->finish(kWait);
    }
}

}  // namespace
}  // namespace nettest
