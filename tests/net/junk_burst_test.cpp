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

TEST(JunkBursts, AMachineKilledDuringBurstsGoesAndTheLiveOnesStay) {
    for (const int joiners : {1, 2}) {
        Peers peers;
        const ShowOnExit shown{peers};
        const int port = free_udp_port();
        const std::string machines = std::to_string(joiners + 1);
        peers.push_back(std::make_unique<Peer>(
            FIREPIT_NETPEER, std::vector<std::string>{"--host", std::to_string(port), "--delay", "8",
                                                      "--machines", machines, "--frames", "3000",
                                                      "--limit-ms", "90000", "--seed", "100"}));
        ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
        for (int j = 1; j <= joiners; ++j) {
            std::vector<std::string> a = {"--join", "127.0.0.1:" + std::to_string(port), "--machines",
                                          machines, "--frames", "3000", "--limit-ms", "90000",
                                          "--seed", std::to_string(100 + j)};
            if (j == joiners) a.insert(a.end(), {"--hang-at", "500"});  // the one to die
            peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, a));
            ASSERT_NE(peers.back()->wait_for("uid", kWait), "");
        }
        const size_t victim = static_cast<size_t>(joiners);
        for (auto& p : peers) ASSERT_NE(p->wait_for("start", kPlay), "");
        ASSERT_NE(peers[victim]->wait_for("hung", kPlay), "");
        const Bursts bursts(port);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        peers[victim]->kill();
        // The bursts go on all the while: the dead machine goes within about a silence limit
        // of the time the host could hear, the live ones stay.
        for (size_t i = 0; i < peers.size(); ++i) {
            if (i == victim) continue;
            const std::string left = peers[i]->wait_for("left", 15000);
            ASSERT_NE(left, "") << "machine " << i << " of " << joiners + 1;
            EXPECT_EQ(words(left)[2], std::to_string(victim)) << "machine " << i;
        }
        EXPECT_GT(bursts.sent(), 0);
        Peers survivors;
        for (size_t i = 0; i < victim; ++i) survivors.push_back(std::move(peers[i]));
        expect_same_end(survivors, "3000");
        for (auto& p : survivors) p->finish(kWait);
        peers = std::move(survivors);
    }
}

}  // namespace
}  // namespace nettest
