// Two joiners whose path to each other is lost for a while from the second one's coming meet
// once it clears: the hellos to a peer that has not answered go on, at a slower pace, for as
// long as the host keeps it in its lobby. The lineups run side by side, each bounded by its
// machines' own time limit and the test's waits.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "net/matches.h"

#if defined(FIREPIT_NETPEER) && defined(FIREPIT_RELAY)

namespace nettest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longer than the first hellos take (20, half a second apart).
constexpr int kCutMs = 12000;
// The start may come this long after the path clears: a hello at the slower pace, its answer
// and the trip times measured, with room for a busy machine.
constexpr int kStartAfterMs = 15000;
constexpr int kFrames = 100;

// Hosts take free ports one at a time: another row starting at the same moment could take the
// same one.
std::mutex g_starting;

struct Lineup {
    const char* what;
    std::vector<std::string> first, second;  // each joiner's own options
    int spared;  // the relay's face of a strict joiner, whose admission goes only once; 0: none
    int seed;
};

// Our host, a joiner, and then a second one, every datagram crossing a relay that loses 5% of
// them (but for the first 40 each way between a strict joiner and the host: its admission,
// which it never asks for again) and, from just before the second joiner comes, everything
// between the two joiners for kCutMs. Every machine starts within kStartAfterMs of the cut's
// end, nobody errs or leaves, and the match ends alike on the three. The time from the cut's
// end to the last start is printed.
void play(const Lineup& r) {
    const int seed = r.seed;
    Peers peers;
    const ShowOnExit shown{peers};
    const std::vector<std::string> common = {"--machines", "3", "--frames", std::to_string(kFrames),
                                             "--paced", "--limit-ms", "50000"};
    auto start = [&](std::vector<std::string> a, const std::vector<std::string>& own, int s) {
        a.insert(a.end(), own.begin(), own.end());
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), {"--seed", std::to_string(s)});
        peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, a));
    };
    std::unique_lock<std::mutex> starting(g_starting);
    const int host = free_udp_port();
    start({"--host", std::to_string(host), "--delay", "8"}, {}, seed);
    ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
    starting.unlock();
    // Faces: 0 the host, 1 the first joiner, 2 the second; the cut, both ways, from the signal.
    const std::string cut = "+" + std::to_string(kCutMs);
    std::vector<std::string> spoil = {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(host),
                                      "--nat", "--seed", std::to_string(seed), "--drop", "0.05",
                                      "--cut", "1:2" + cut, "--cut", "2:1" + cut, "--seconds", "80"};
    if (r.spared > 0) spoil.insert(spoil.end(), {"--spare", std::to_string(r.spared) + ":40"});
    Peer relay(FIREPIT_RELAY, spoil);
    const std::string listen = relay.wait_for("", kWait);
    ASSERT_NE(listen, "");
    start({"--join", "127.0.0.1:" + listen}, r.first, seed + 1);
    ASSERT_NE(peers[1]->wait_for("uid", kWait), "");
    ASSERT_NE(peers[0]->wait_for("links 1 ", kWait), "");
    ASSERT_EQ(kill(relay.pid(), SIGUSR1), 0);
    const Clock::time_point clears = Clock::now() + milliseconds(kCutMs);
    start({"--join", "127.0.0.1:" + listen}, r.second, seed + 2);
    ASSERT_NE(peers[2]->wait_for("uid", kWait), "");
    // Every start, or the bound.
    Clock::time_point last = clears;
    bool all = true;
    for (auto& p : peers) {
        const auto left = std::max(clears + milliseconds(kStartAfterMs) - Clock::now(), Clock::duration(0));
        const int ms = static_cast<int>(std::chrono::duration_cast<milliseconds>(left).count());
        if (p->wait_for("start", ms).empty()) {
            all = false;
            continue;
        }
        last = std::max(last, Clock::now());
    }
    const double after = all ? std::chrono::duration<double>(last - clears).count() : -1;
    std::printf("%s: the start %.1f s after the path cleared (-1: none)\n", r.what, after);
    ASSERT_TRUE(all) << "no start within " << kStartAfterMs << " ms of the cut's end";
    expect_same_end(peers, std::to_string(kFrames), kWait);
    for (auto& p : peers) {
        EXPECT_EQ(before_end(*p, "error"), "");
        EXPECT_EQ(before_end(*p, "left"), "");
    }
    for (auto& p : peers) p->finish(kWait);
    relay.kill();
}

TEST(JoinersApart, MeetOnceThePathBetweenThemClears) {
    const std::vector<Lineup> rows = {
        {"two joiners of ours", {}, {}, 0, 700},
        {"a strict joiner, then ours", {"--strict"}, {}, 1, 710},
        {"ours, then a strict joiner", {}, {"--strict"}, 2, 720},
    };
    side_by_side(rows, [](const Lineup& r) {
        SCOPED_TRACE(r.what);
        play(r);
    });
}

}  // namespace
}  // namespace nettest

#endif
