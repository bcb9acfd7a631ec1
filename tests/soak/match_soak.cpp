// Long runs of whole matches between processes on loopback, too long for the test suite:
// `make soak` runs them. Each is bounded in time, and every process it starts is ended.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "net/matches.h"

namespace nettest {
namespace {

TEST(Soak, FourMachinesThroughALossyRelayPlayTenThousandFramesAlike) {
    four_through_relay(10000, 31);
}

TEST(Soak, MachineKilledBehindALossyRelayLeavesAtOneFrameEverywhere) {
    kill_through_relay(10000, 32);
}

// Our host, one of our joiners and a joiner on the bare wire (it acknowledges nothing and says
// nothing unasked), every datagram crossing the lossy relay: the match ends alike on all three,
// and the chat line of the bare-wire machine reaches each in the same frame. The relay spares
// the first datagrams between the host and the bare-wire joiner (its second face): such a
// joiner sends its join request once, and one lost on the way (2 of 5 runs on a busy machine)
// leaves it waiting until it gives the host up.
TEST(Soak, ABareWireJoinerPlaysTenThousandFramesThroughALossyRelayAlike) {
    play_through_relay(10000, 33, 2, {{}, {}, {"--strict", "--chat", "100:on the bare wire"}},
                       "chat 109 2 on the bare wire", {"--spare", "2:40"});
}

// A host and a joiner that are machines of the base protocol alone, and one of our joiners
// between them, every datagram crossing the lossy relay: the match ends alike on all three.
// The relay spares only the first datagrams between the two strict machines (the strict
// joiner is the relay's second face), the admission, whose loss neither of them ever asks for
// again. Between the two strict machines a lost frame comes back only once its receiver has
// heard nothing for a while and asked, so the match runs slower still (428 s for 200 s of
// pace, once), and slower again on a busy computer (beside a busy loop per core, 6923 frames
// in 660 s once, and 458 to 511 s for all of them in three runs): time for six times the pace,
// within the relay's own limit.
TEST(Soak, OurJoinerBesideStrictMachinesPlaysTenThousandFramesThroughALossyRelayAlike) {
    play_through_relay(10000, 34, 2,
                       {{"--strict"}, {}, {"--strict", "--chat", "100:base protocol alone"}},
                       "chat 109 2 base protocol alone", {"--spare", "2:40"},
                       60 + 6 * 10000 / 50);
}

// A real join request, as a joiner sends it first: read at a port of the test's.
std::vector<std::uint8_t> captured_join_request() {
    const testproc::SilentPort catcher;
    Peer joiner(FIREPIT_NETPEER, {"--join", "127.0.0.1:" + std::to_string(catcher.port()),
                                  "--limit-ms", "5000"});
    std::vector<std::uint8_t> got(2048);
    for (int i = 0; i < 500; ++i) {
        const ssize_t n = recv(catcher.fd(), got.data(), got.size(), MSG_DONTWAIT);
        if (n > 0) {
            got.resize(static_cast<size_t>(n));
            joiner.kill();
            return got;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    joiner.kill();
    return {};
}

// A stranger floods the host of a two-machine match, 20,000 datagrams a second for 10 s, from
// 16 ports: join requests copied from a real joiner's, hellos, damaged frames, garbage. The
// match plays to its end alike on both machines, nobody is let go, and the host's trace stays
// under a megabyte.
TEST(Soak, AStrangersFloodNeitherStallsNorDropsAMatch) {
    const std::vector<std::uint8_t> request = captured_join_request();
    ASSERT_FALSE(request.empty());
    char dir[] = "/tmp/firepit-flood-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("FIREPIT_NET_TRACES", dir, 1);
    Match m;
    const ShowOnExit shown{m.peers};
    const std::string frames = "1500";
    ASSERT_NO_FATAL_FAILURE(start_match(m, 1, {"--frames", frames, "--paced", "--limit-ms", "90000"}));
    unsetenv("FIREPIT_NET_TRACES");
    for (auto& p : m.peers) ASSERT_NE(p->wait_for("start", kPlay), "");
    const int port = std::stoi(words(m.peers[0]->find("ready"))[1]);
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(static_cast<std::uint16_t>(port));
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> senders;
    for (int i = 0; i < 16; ++i) senders.push_back(socket(AF_INET, SOCK_DGRAM, 0));
    const std::vector<std::vector<std::uint8_t>> kinds = {
        request, {211}, {171, 0, 0, 0, 0, 4, 0, 0, 0, 1, 2, 9, 9, 9, 9, 1, 2, 3, 4},
        {174, 0, 0, 0, 0, 255, 0, 0, 0}, std::vector<std::uint8_t>(200, 0x5a)};
    const auto begin = std::chrono::steady_clock::now();
    long long sent = 0;
    for (int ms = 0; ms < 10000; ++ms) {
        for (int k = 0; k < 20; ++k, ++sent) {
            const auto& d = kinds[static_cast<size_t>(sent) % kinds.size()];
            sendto(senders[static_cast<size_t>(sent) % senders.size()], d.data(), d.size(), 0,
                   reinterpret_cast<const sockaddr*>(&host), sizeof host);
        }
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(ms + 1));
    }
    for (int s : senders) close(s);
    std::printf("sent %lld datagrams in %.1f s\n", sent,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    expect_same_end(m.peers, frames);
    for (auto& p : m.peers) {
        EXPECT_EQ(p->find("left"), "") << "nobody is let go";
        EXPECT_EQ(p->find("error"), "");
    }
    struct stat st {};
    ASSERT_EQ(stat(m.peers[0]->trace.c_str(), &st), 0) << m.peers[0]->trace;
    std::printf("host's trace: %lld bytes\n", static_cast<long long>(st.st_size));
    EXPECT_LT(st.st_size, 1 << 20);
    for (auto& p : m.peers) p->finish(kWait);
}

}  // namespace
}  // namespace nettest
