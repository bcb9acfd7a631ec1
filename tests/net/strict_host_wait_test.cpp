// Our joiner under a host of the base protocol alone (netpeer --strict), beside a joiner of
// that protocol too. Nobody settles a frame at which a machine leaves there, and the two
// strict machines recover a frame lost between them slowly, talking to ours all the while:
// our joiner waits with them while the match stands still, and all play on alike once it goes
// on. It leaves a match that stands still for good, at the bound on how long a machine may hold
// a match still.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/hearing.h"
#include "net/matches.h"

namespace nettest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 750;
constexpr int kLimitS = 80;

// The strict host, our joiner and the strict joiner through the relay, which from 3 s into the
// match loses everything between the two strict machines, both ways, for `cut_ms` (0: for
// good). Returns when the cut began.
Clock::time_point cut_apart(Match& m, int cut_ms) {
    // Faces of the relay: 0 the host, 1 our joiner, 2 the strict joiner.
    const std::string lasting = cut_ms > 0 ? "+" + std::to_string(cut_ms) : "";
    start_match(m, 2,
                {"--frames", std::to_string(kFrames), "--paced", "--progress", "--limit-ms",
                 std::to_string(kLimitS * 1000)},
                {{"--strict"}, {}, {"--strict"}},
                Lossy{{"--cut", "0:2" + lasting, "--cut", "2:0" + lasting}, kLimitS + 30});
    if (::testing::Test::HasFatalFailure()) return Clock::now();
    for (auto& p : m.peers) EXPECT_NE(p->wait_for("start", kWait), "");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kill(m.relay->pid(), SIGUSR1);
    return Clock::now();
}

// Cut apart for 10 s, longer than the silence limit: the match stands still on the strict
// machines, which still talk to ours. Nobody leaves, and all end alike.
TEST(StrictHostWait, OurJoinerWaitsWhileTheStrictMachinesStillTalk) {
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(cut_apart(m, 10000));
    for (const std::string& end : expect_same_end(m.peers, std::to_string(kFrames))) {
        std::printf("%s\n", end.c_str());
    }
    for (auto& p : m.peers) {
        EXPECT_EQ(p->find("left"), "");
        EXPECT_EQ(p->find("error"), "");
    }
    for (auto& p : m.peers) p->finish(kWait);
}

// Cut apart for good, the match stands still for ever: our joiner leaves once it has stood
// still for the bound, not at the silence limit; the strict machines wait, as their protocol has
// it, and are ended here.
TEST(StrictHostWait, OurJoinerLeavesAMatchThatStandsStillForGood) {
    Match m;
    const ShowOnExit shown{m.peers};
    const Clock::time_point cut = cut_apart(m, 0);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string error = m.peers[1]->wait_for("error", kLimitS * 1000);
    const double s = std::chrono::duration<double>(Clock::now() - cut).count();
    std::printf("our joiner left %.1f s after the cut: %s\n", s, error.c_str());
    EXPECT_EQ(error, "error connection_timeout");
    EXPECT_GE(s, dp_net_hold_max / 1000);
    EXPECT_LE(s, dp_net_hold_max / 1000 + 10);
    EXPECT_EQ(m.peers[1]->find("left"), "") << "nobody to settle a frame with";
    EXPECT_EQ(m.peers[1]->finish(kWait), 0);
}

}  // namespace
}  // namespace nettest
