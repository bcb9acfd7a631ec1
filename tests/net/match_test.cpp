// Whole matches between processes of the test peer program on loopback: admission and the
// mesh, the refusals and time-outs a joiner sees, and matches that must end alike on every
// machine, with chat, a machine that leaves and one that dies.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/peers.h"

#ifdef FIREPIT_NETPEER

namespace nettest {
namespace {

using Peers = std::vector<std::unique_ptr<Peer>>;

constexpr int kWait = 20000;   // ms any one expected line of the lobby may take
constexpr int kPlay = 120000;  // ms a line from the middle or end of a match may take

// On a failure, what each machine said, for the log.
void show(const std::vector<std::unique_ptr<Peer>>& peers) {
    if (!::testing::Test::HasFailure()) return;
    for (size_t i = 0; i < peers.size(); ++i) {
        if (!peers[i]) continue;
        for (const std::string& l : peers[i]->lines) std::printf("machine %zu: %s\n", i, l.c_str());
    }
}

struct ShowOnExit {
    const std::vector<std::unique_ptr<Peer>>& peers;
    ~ShowOnExit() { show(peers); }
};

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A host and joiners on one port; the host starts when `machines` hold slots.
Peers start_match(int joiners, const std::vector<std::string>& extra = {},
                  const std::vector<std::vector<std::string>>& own = {}) {
    Peers peers;
    const int port = free_udp_port();
    const std::string machines = std::to_string(joiners + 1);
    auto args = [&](std::vector<std::string> a, size_t who) {
        a.insert(a.end(), extra.begin(), extra.end());
        if (who < own.size()) a.insert(a.end(), own[who].begin(), own[who].end());
        a.insert(a.end(), {"--seed", std::to_string(100 + who), "--machines", machines});
        return a;
    };
    // A delay of 8 frames lets unpaced machines run well ahead of the real time inputs take
    // over a busy loopback.
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER, args({"--host", std::to_string(port), "--delay", "8"}, 0)));
    EXPECT_NE(peers[0]->wait_for("ready", kWait), "");
    for (int j = 0; j < joiners; ++j) {
        peers.push_back(std::make_unique<Peer>(
            FIREPIT_NETPEER,
            args({"--join", "127.0.0.1:" + std::to_string(port)}, static_cast<size_t>(j + 1))));
        // One at a time, so the uids follow the order of joining.
        EXPECT_NE(peers.back()->wait_for("uid", kWait), "");
    }
    return peers;
}

TEST(Match, HostAndThreeJoinersMeshAndMeasure) {
    Peers peers = start_match(3, {"--frames", "50"});
    const ShowOnExit shown{peers};
    for (size_t i = 1; i < peers.size(); ++i) {
        EXPECT_EQ(peers[i]->find("uid"), "uid " + std::to_string(i + 1));
    }
    // Each machine starts with the same slot table and the same generator state, links to
    // the three others, each measured.
    std::set<std::string> slots, starts;
    for (auto& p : peers) {
        slots.insert(p->wait_for("slots", kWait));
        starts.insert(p->wait_for("start", kWait));
        const std::vector<std::string> links = p->all("links 3");
        ASSERT_FALSE(links.empty());
        for (const std::string& w : words(links.back())) EXPECT_EQ(w.find(":-1"), std::string::npos);
    }
    EXPECT_EQ(slots.size(), 1u);
    EXPECT_EQ(*slots.begin(), "slots 1 2 3 4");
    EXPECT_EQ(starts.size(), 1u);
    for (auto& p : peers) p->finish(kWait);
}

// Every machine ends at the same frame with the same check value and no desync.
void expect_same_end(Peers& peers, const std::string& frames) {
    std::set<std::string> ends;
    for (auto& p : peers) {
        const std::string end = p->wait_for("end", kPlay);
        ASSERT_NE(end, "") << "a machine did not finish";
        const auto w = words(end);
        EXPECT_EQ(w[1], frames);
        ends.insert(w[1] + " " + w[2]);
        EXPECT_EQ(p->find("desync"), "");
    }
    EXPECT_EQ(ends.size(), 1u);
}

TEST(Match, FourMachinesPlayTenThousandFramesAlike) {
    Peers peers = start_match(3, {"--frames", "10000", "--limit-ms", "150000"},
                              {{"--chat", "100:hello from the host"}, {}, {"--chat", "2000:gg"}});
    const ShowOnExit shown{peers};
    expect_same_end(peers, "10000");
    for (auto& p : peers) {
        // Sent in frame 100, the line rides in the state played 8 frames after the next poll.
        EXPECT_EQ(p->find("chat"), "chat 109 0 hello from the host");
        EXPECT_EQ(p->all("chat").back(), "chat 2009 2 gg");
        EXPECT_EQ(p->all("chat").size(), 2u);
    }
    for (auto& p : peers) p->finish(kWait);
}

// Two machines with a lossy relay between them: datagrams dropped, repeated, held back,
// damaged and delayed with jitter; the match still ends alike on both.
TEST(Match, TwoMachinesThroughALossyRelayPlayAlike) {
    const int port = free_udp_port();
    Peers peers;
    const ShowOnExit shown{peers};
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER, std::vector<std::string>{"--host", std::to_string(port), "--machines",
                                                  "2", "--frames", "10000", "--delay", "8",
                                                  "--limit-ms", "200000"}));
    ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
    Peer relay(FIREPIT_RELAY, {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(port),
                               "--seed", "11", "--drop", "0.05", "--dup", "0.02", "--reorder",
                               "0.02", "--corrupt", "0.01", "--delay", "2", "--jitter", "4",
                               "--seconds", "200"});
    const std::string listen = relay.wait_for("", kWait);
    ASSERT_NE(listen, "");
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER,
        std::vector<std::string>{"--join", "127.0.0.1:" + listen, "--frames", "10000",
                                 "--limit-ms", "200000", "--seed", "9", "--chat", "500:lossy"}));
    expect_same_end(peers, "10000");
    for (auto& p : peers) EXPECT_EQ(p->find("chat"), "chat 509 1 lossy");
    for (auto& p : peers) p->finish(kWait);
    relay.kill();
}

TEST(Match, KilledMachineLeavesAtOneFrameEverywhere) {
    Peers peers = start_match(3, {"--frames", "3000", "--limit-ms", "90000"});
    const ShowOnExit shown{peers};
    for (auto& p : peers) ASSERT_NE(p->wait_for("start", kPlay), "");
    // Let the match run a little, then kill machine 3 (slot 2) without a word.
    usleep(300000);
    peers[2]->kill();
    std::set<std::string> lefts;
    for (size_t i : {0, 1, 3}) {
        const std::string left = peers[i]->wait_for("left", kPlay);
        ASSERT_NE(left, "");
        EXPECT_EQ(words(left)[2], "2");
        lefts.insert(left);
    }
    EXPECT_EQ(lefts.size(), 1u) << "the same frame on every survivor";
    Peers survivors;
    for (size_t i : {0, 1, 3}) survivors.push_back(std::move(peers[i]));
    expect_same_end(survivors, "3000");
    show(survivors);
    for (auto& p : survivors) p->finish(kWait);
}

TEST(Match, LeavingMachineGoesAtOneFrameEverywhere) {
    Peers peers = start_match(2, {"--frames", "1500"}, {{}, {"--leave-at", "700"}, {}});
    const ShowOnExit shown{peers};
    std::set<std::string> lefts;
    for (size_t i : {0, 2}) {
        const std::string left = peers[i]->wait_for("left", kPlay);
        ASSERT_NE(left, "");
        lefts.insert(left);
    }
    EXPECT_EQ(lefts.size(), 1u);
    Peers survivors;
    for (size_t i : {0, 2}) survivors.push_back(std::move(peers[i]));
    expect_same_end(survivors, "1500");
    show(survivors);
    for (auto& p : survivors) p->finish(kWait);
}

TEST(Match, JoinerToASilentPortTimesOutOnce) {
    const int port = free_udp_port();
    Peer joiner(FIREPIT_NETPEER, {"--join", "127.0.0.1:" + std::to_string(port)});
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(joiner.wait_for("error", 15000), "error connection_timeout");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - t0)
                        .count();
    EXPECT_GE(ms, 7000);
    joiner.finish(kWait);
    EXPECT_EQ(joiner.all("error").size(), 1u);
}

}  // namespace
}  // namespace nettest

#endif

#ifdef FIREPIT_NETPEER
namespace nettest {
namespace {

// Each refusal, in the order the host checks: the joiner's game hears the right key.
TEST(Match, RefusalsReachTheJoinerAsTheirKeys) {
    const int port = free_udp_port();
    Peer host(FIREPIT_NETPEER, {"--host", std::to_string(port), "--password", "pw", "--slots",
                                "2", "--machines", "9", "--limit-ms", "60000"});
    ASSERT_NE(host.wait_for("ready", kWait), "");
    const std::string at = "127.0.0.1:" + std::to_string(port);
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases = {
        // A wrong name outranks a wrong version and a wrong password.
        {{"--game-name", "Other", "--game-version", "1", "--password", "x"}, "error game_mismatch"},
        {{"--game-version", "1", "--password", "x"}, "error version_mismatch"},
        {{"--password", "x"}, "error password_mismatch"},
        {{"--password", "pw"}, "uid 2"},
        {{"--password", "pw"}, "error server_full"},
    };
    std::vector<std::unique_ptr<Peer>> joiners;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--join", at, "--limit-ms", "30000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        joiners.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, args));
        const std::string prefix = c.line.substr(0, c.line.find(' '));
        EXPECT_EQ(joiners.back()->wait_for(prefix, kWait), c.line);
    }
    for (auto& j : joiners) j->finish(1000);
    host.finish(100);

    // A host whose match runs turns everyone away.
    const int busy_port = free_udp_port();
    Peer busy(FIREPIT_NETPEER, {"--host", std::to_string(busy_port), "--machines", "1",
                                "--frames", "100000", "--limit-ms", "30000"});
    ASSERT_NE(busy.wait_for("start", kWait), "");
    Peer late(FIREPIT_NETPEER,
              {"--join", "127.0.0.1:" + std::to_string(busy_port), "--limit-ms", "30000"});
    EXPECT_EQ(late.wait_for("error", kWait), "error game_in_progress");
    late.finish(1000);
    busy.kill();
}

}  // namespace
}  // namespace nettest
#endif
