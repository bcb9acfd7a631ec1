// A machine of a match dies (its program killed) while a stranger sends bursts of junk at the
// host's port, more than its socket holds: the host's trouble pauses its count of the dead
// machine's silence but does not start it again, so the dead machine goes however long the
// bursts go on, the live ones stay, and the match plays on between bursts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "net/matches.h"

namespace nettest {
namespace {

using Clock = std::chrono::steady_clock;

// 16-byte datagrams at full speed for 0.1 s, every 2.5 s, to the port, until stopped.
class Bursts {
  public:
    explicit Bursts(int port) {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(static_cast<std::uint16_t>(port));
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        thread_ = std::thread([this] { run(); });
    }
    ~Bursts() {
        stop_ = true;
        thread_.join();
    }
    long long sent() const { return sent_; }

  private:
    void run() {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        if (s < 0) return;
        const std::uint8_t junk[16] = {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                                       0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99};
        while (!stop_) {
            const auto begin = Clock::now();
            while (!stop_ && Clock::now() - begin < std::chrono::milliseconds(100)) {
                if (sendto(s, junk, sizeof junk, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) > 0) {
                    ++sent_;
                }
            }
            for (int i = 0; i < 24 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        close(s);
    }

    sockaddr_in to_{};
    std::atomic<bool> stop_{false};
    std::atomic<long long> sent_{0};
    std::thread thread_;
};

// Every machine plays at the game's own pace, so the match runs through burst after burst:
// the victim stops dead (and is then killed) 2 s in, the bursts have begun before that, and
// the survivors play some 15 s more of bursts once the victim is gone. Each case (two
// machines, three) is bounded by the machines' own time limit (35 s) and the test's waits.
class JunkBursts : public ::testing::TestWithParam<int> {};

TEST_P(JunkBursts, AMachineKilledDuringBurstsGoesAndTheLiveOnesStay) {
    const int joiners = GetParam();
    Peers peers;
    const ShowOnExit shown{peers};
    const int port = free_udp_port();
    const std::string machines = std::to_string(joiners + 1);
    const std::vector<std::string> common = {"--machines", machines, "--frames", "900",
                                             "--limit-ms", "35000", "--paced"};
    std::vector<std::string> h = {"--host", std::to_string(port), "--delay", "8", "--seed", "100"};
    h.insert(h.end(), common.begin(), common.end());
    peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, h));
    ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
    for (int j = 1; j <= joiners; ++j) {
        std::vector<std::string> a = {"--join", "127.0.0.1:" + std::to_string(port), "--seed",
                                      std::to_string(100 + j)};
        a.insert(a.end(), common.begin(), common.end());
        if (j == joiners) a.insert(a.end(), {"--hang-at", "120"});  // the one to die
        peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, a));
        ASSERT_NE(peers.back()->wait_for("uid", kWait), "");
    }
    const size_t victim = static_cast<size_t>(joiners);
    for (auto& p : peers) ASSERT_NE(p->wait_for("start", kWait), "");
    const Bursts bursts(port);
    ASSERT_NE(peers[victim]->wait_for("hung", kWait), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    peers[victim]->kill();
    // The bursts go on all the while: the dead machine goes within about a silence limit
    // of the time the host could hear (well within 10 s of its death), the live ones stay.
    for (size_t i = 0; i < peers.size(); ++i) {
        if (i == victim) continue;
        const std::string left = peers[i]->wait_for("left", 10000);
        ASSERT_NE(left, "") << "machine " << i << " of " << joiners + 1;
        EXPECT_EQ(words(left)[2], std::to_string(victim)) << "machine " << i;
    }
    Peers survivors;
    for (size_t i = 0; i < victim; ++i) survivors.push_back(std::move(peers[i]));
    peers = std::move(survivors);
    // The match plays on between the bursts to its end, alike on every survivor, and
    // nobody else is let go.
    expect_same_end(peers, "900", 35000);
    EXPECT_GT(bursts.sent(), 0);
    for (auto& p : peers) {
        EXPECT_EQ(p->all("left").size(), 1u) << "only the dead machine left";
        EXPECT_EQ(p->find("error"), "");
        p->finish(kWait);
    }
}

INSTANTIATE_TEST_SUITE_P(Joiners, JunkBursts, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param + 1) + "Machines"; });

}  // namespace
}  // namespace nettest
