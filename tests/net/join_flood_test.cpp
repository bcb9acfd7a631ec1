// Join requests that are never answered, sent to a host in its lobby from addresses of
// loopback (all of 127.0.0.0/8 is loopback on Linux), each request from a fresh port: from one
// address they cannot fill the lobby, and from many they cost no seated player its place nor
// fill the host's trace. The host and its joiners are processes of the test peer program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "net/codec.h"
#include "net/frame.h"
#include "net/match.h"
#include "net/matches.h"
#include "net/net.h"
#include "runtime/buffer.h"

#ifdef FIREPIT_NETPEER

namespace nettest {
namespace {

using Clock = std::chrono::steady_clock;

// A joiner's first datagram, as the test peer sends it (same game, version and password).
std::vector<std::uint8_t> join_request() {
    dp_net_install();
    dp_setup();
    dp_net_packet__auth(g_dp_out, -1);
    const int frame = dp_frame_make(0, g_dp_out, 0, rt::buffer_tell(g_dp_out), false);
    const std::uint8_t* d = rt::buffer_data(frame);
    std::vector<std::uint8_t> bytes(d, d + rt::buffer_get_size(frame));
    rt::buffer_delete(frame);
    dp_reset();
    return bytes;
}

// The n-th address of the flood: 127.0.0.2, 127.0.0.3, ... on into 127.0.1.x and beyond.
in_addr_t flood_address(int n) {
    return htonl((127u << 24) + 2u + static_cast<unsigned>(n));
}

// Sends join requests to the host's port, each from a fresh port of its address, from a
// thread of its own until stopped: `per_second` from each of `addresses` addresses.
class Flood {
  public:
    Flood(int port, int addresses, double per_second)
        : request_(join_request()), addresses_(addresses), per_second_(per_second) {
        host_.sin_family = AF_INET;
        host_.sin_port = htons(static_cast<std::uint16_t>(port));
        host_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        thread_ = std::thread([this] { run(); });
    }
    ~Flood() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long long sent() const { return sent_; }

  private:
    void run() {
        const auto begin = Clock::now();
        const double every_ms = 1000.0 / (per_second_ * addresses_);
        for (long long i = 0; !stop_; ++i) {
            std::this_thread::sleep_until(
                begin + std::chrono::microseconds(static_cast<long long>(i * every_ms * 1000)));
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            if (s < 0) continue;
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = flood_address(static_cast<int>(i % addresses_));
            if (bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                sendto(s, request_.data(), request_.size(), 0,
                       reinterpret_cast<const sockaddr*>(&host_), sizeof host_) > 0) {
                ++sent_;
            }
            close(s);
        }
    }

    std::vector<std::uint8_t> request_;
    int addresses_;
    double per_second_;
    sockaddr_in host_{};
    std::atomic<bool> stop_{false};
    std::atomic<long long> sent_{0};
    std::thread thread_;
};

// Reads what the machine has written so far.
void drain(Peer& p) {
    for (int i = 0; i < 1000 && p.out.fd() >= 0; ++i) {
        pollfd ready{p.out.fd(), POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) return;
        p.out.pump(0);
    }
}

// Whether the host's latest report of its links names the uid.
bool host_links(Peer& host, const std::string& uid) {
    drain(host);
    const std::vector<std::string> links = host.all("links");
    return !links.empty() && links.back().find(" " + uid + ":") != std::string::npos;
}

bool until(const std::function<bool()>& done, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A host in its lobby (waiting for more machines than will come), with its trace kept when
// `traces` names a directory.
std::unique_ptr<Peer> lobby_host(int port, const char* traces = nullptr) {
    if (traces) setenv("FIREPIT_NET_TRACES", traces, 1);
    auto host = std::make_unique<Peer>(
        FIREPIT_NETPEER, std::vector<std::string>{"--host", std::to_string(port), "--machines", "9",
                                                  "--limit-ms", "40000"});
    if (traces) unsetenv("FIREPIT_NET_TRACES");
    return host;
}

// One address sends a join request from a fresh port 15 times a second, within its rate, and
// never answers: a joiner from another address is let in and seated all the same.
TEST(JoinFlood, OneAddressCannotKeepTheLobbyFull) {
    const int port = free_udp_port();
    Peers peers;
    const ShowOnExit shown{peers};
    peers.push_back(lobby_host(port));
    Peer& host = *peers[0];
    ASSERT_NE(host.wait_for("ready", kWait), "");
    Flood squatter(port, 1, 15);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // more than 16 sent
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER, std::vector<std::string>{"--join", "127.0.0.1:" + std::to_string(port),
                                                  "--limit-ms", "30000"}));
    Peer& joiner = *peers[1];
    const std::string uid = joiner.wait_for("uid", kWait);
    ASSERT_NE(uid, "") << joiner.find("error");
    EXPECT_TRUE(until([&] { return host_links(host, words(uid)[1]); }, kWait)) << "seated";
    EXPECT_EQ(joiner.find("error"), "");
    squatter.stop();
    std::printf("the squatter sent %lld requests\n", squatter.sent());
}

// Join requests from 250 addresses, each within its rate, for 5 s, then from 5,000 for 5 s:
// the player seated before keeps its place, and the host's trace stays small.
TEST(JoinFlood, ManyAddressesCostASeatedPlayerNothing) {
    char dir[] = "/tmp/firepit-join-flood-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const int port = free_udp_port();
    Peers peers;
    const ShowOnExit shown{peers};
    peers.push_back(lobby_host(port, dir));
    Peer& host = *peers[0];
    struct Gone {  // the trace, however the test ends
        const std::string file, dir;
        ~Gone() {
            unlink(file.c_str());
            rmdir(dir.c_str());
        }
    } gone{host.trace, dir};
    ASSERT_NE(host.wait_for("ready", kWait), "");
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER, std::vector<std::string>{"--join", "127.0.0.1:" + std::to_string(port),
                                                  "--limit-ms", "30000"}));
    Peer& joiner = *peers[1];
    const std::string uid = joiner.wait_for("uid", kWait);
    ASSERT_NE(uid, "");
    ASSERT_TRUE(until([&] { return host_links(host, words(uid)[1]); }, kWait));
    struct stat before {};
    ASSERT_EQ(stat(host.trace.c_str(), &before), 0) << host.trace;
    for (const auto& [addresses, per_second] : {std::pair{250, 15.0}, std::pair{5000, 1.0}}) {
        Flood flood(port, addresses, per_second);
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            EXPECT_TRUE(host_links(host, words(uid)[1]))
                << "after " << flood.sent() << " requests from " << addresses << " addresses";
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        flood.stop();
        std::printf("%d addresses sent %lld requests\n", addresses, flood.sent());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(host_links(host, words(uid)[1])) << "still seated";
    EXPECT_EQ(joiner.find("error"), "");
    struct stat after {};
    ASSERT_EQ(stat(host.trace.c_str(), &after), 0);
    std::printf("the host's trace grew by %lld bytes\n",
                static_cast<long long>(after.st_size - before.st_size));
    EXPECT_LT(after.st_size - before.st_size, 1 << 20);
    for (auto& p : peers) p->kill();
}

}  // namespace
}  // namespace nettest

#endif
