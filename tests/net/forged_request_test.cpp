// Requests for frames sent again, forged in another machine's name: anyone who knows a host's
// and a joiner's addresses and ports can send either of them a request that seems to come
// from the other. A request only for frames the other end has shown it took is stale, however
// often it comes: it ends no link and brings back no frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/forgery.h"
#include "net/matches.h"

#ifdef FIREPIT_NETPEER

namespace nettest {
namespace {

using std::chrono::milliseconds;

// The port a line such as "bound 40123" names.
int port_of(const std::string& line) {
    const auto w = words(line);
    return w.size() == 2 ? std::stoi(w[1]) : -1;
}

// Reads what the machine writes for ms (`find` and `all` see only the lines read).
void read_for(Peer& p, int ms) {
    p.wait_for("\n", ms);  // no line starts so
}

// A host and its first joiner, each watched for the frames it sends the other, and a second
// joiner; the two first are the ones spoken for.
struct Pair {
    const char* name = "";
    Bytes request;
    Peers peers;
    int host = -1, joiner = -1;
    std::unique_ptr<FrameWatch> from_host, from_joiner;
    ~Pair() { show(peers); }
};

// Each pair's request twice, 1.2 s apart (a request for frames no longer kept that comes
// again after a while is what ends a link), in the joiner's name to the host and in the
// host's to the joiner.
void forge_twice(const Forger& forger, std::vector<Pair>& pairs) {
    for (int i = 0; i < 2; ++i) {
        if (i > 0) std::this_thread::sleep_for(milliseconds(1200));
        for (Pair& p : pairs) {
            EXPECT_TRUE(forger.send(p.joiner, p.host, p.request)) << p.name;
            EXPECT_TRUE(forger.send(p.host, p.joiner, p.request)) << p.name;
        }
    }
}

// Frames the watch saw go again within a second of `at`: those no newer than the newest that
// went before it.
int sent_again(const FrameWatch& watch, FrameWatch::Clock::time_point at) {
    std::int64_t newest = -1;
    int again = 0;
    for (const FrameWatch::Frame& f : watch.frames()) {
        if (f.at < at) {
            newest = std::max<std::int64_t>(newest, f.sequence);
        } else if (f.at < at + std::chrono::seconds(1) && f.sequence <= newest) {
            ++again;
        }
    }
    EXPECT_GE(newest, 0) << "the watch saw no frames before the forgery";
    return again;
}

// A host and a joiner in the lobby, then with a second joiner in a match of 300 frames at the
// game's pace. In the lobby, once the first frames have been acknowledged long enough to be
// let go, and two seconds into the match, the host and the first joiner each get "resend from
// 0", or a request for frames 0-255, twice in the other's name (the two requests in two
// matches side by side). The joiner stays seated, the three machines end the match alike,
// nobody is let go, and neither machine sends its frames again for the request (a few at
// most, not the 256 it names).
TEST(ForgedRequest, ForFramesTakenEndsNoLinkAndBringsNothingBack) {
    const Forger forger;
    if (!forger.permitted()) {
        if (forger.error() == EPERM || forger.error() == EACCES) {
            GTEST_SKIP() << "this process may not open a raw socket ("
                         << std::strerror(forger.error())
                         << "), so it cannot send datagrams in another machine's name";
        }
        FAIL() << "raw socket: " << std::strerror(forger.error());
    }
    std::vector<Pair> pairs(2);
    pairs[0].name = "resend from 0";
    pairs[0].request = resend_from(0);
    pairs[1].name = "resend 0-255";
    pairs[1].request = resend_run(0, 256);
    const std::vector<std::string> common = {"--machines", "3", "--frames", "300", "--paced",
                                             "--limit-ms", "50000"};
    auto start = [&](Pair& p, std::vector<std::string> a, int seed) {
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), {"--seed", std::to_string(seed)});
        p.peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, a));
    };
    for (Pair& p : pairs) {
        p.host = free_udp_port();
        start(p, {"--host", std::to_string(p.host), "--delay", "8"}, 100);
        ASSERT_NE(p.peers[0]->wait_for("ready", kWait), "") << p.name;
        start(p, {"--join", "127.0.0.1:" + std::to_string(p.host)}, 101);
        p.joiner = port_of(p.peers[1]->wait_for("bound", kWait));
        ASSERT_GT(p.joiner, 0) << p.name;
    }
    for (Pair& p : pairs) {
        ASSERT_NE(p.peers[1]->wait_for("uid", kWait), "") << p.name;
        ASSERT_NE(p.peers[0]->wait_for("links 1 ", kWait), "") << p.name;
    }

    // In the lobby: an acknowledged frame is let go once a later acknowledgement comes more
    // than 10 s after the first, so the requests name frames taken and no longer kept.
    std::this_thread::sleep_for(milliseconds(11000));
    forge_twice(forger, pairs);
    // The host says its links once a second.
    std::this_thread::sleep_for(milliseconds(2000));
    for (Pair& p : pairs) {
        read_for(*p.peers[0], 100);
        read_for(*p.peers[1], 100);
        EXPECT_EQ(p.peers[1]->find("error"), "") << p.name << ": the joiner left";
        EXPECT_EQ(words(p.peers[0]->all("links").back())[1], "1")
            << p.name << ": the host let the joiner go";
    }

    // In the match, two seconds in, the frames each of the two sends the other watched.
    for (Pair& p : pairs) {
        p.from_host = std::make_unique<FrameWatch>(p.host, p.joiner);
        p.from_joiner = std::make_unique<FrameWatch>(p.joiner, p.host);
        ASSERT_TRUE(p.from_host->permitted() && p.from_joiner->permitted());
        start(p, {"--join", "127.0.0.1:" + std::to_string(p.host)}, 102);
    }
    for (Pair& p : pairs) {
        for (auto& peer : p.peers) ASSERT_NE(peer->wait_for("start", kWait), "") << p.name;
    }
    std::this_thread::sleep_for(milliseconds(2000));
    const auto forged = FrameWatch::Clock::now();
    forge_twice(forger, pairs);
    for (Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        expect_same_end(p.peers, "300", 30000);
        for (auto& peer : p.peers) {
            EXPECT_EQ(peer->find("left"), "");
            EXPECT_EQ(peer->find("error"), "");
        }
        EXPECT_LE(sent_again(*p.from_host, forged), 4) << "frames the host sent again";
        EXPECT_LE(sent_again(*p.from_joiner, forged), 4) << "frames the joiner sent again";
    }
    for (Pair& p : pairs) {
        for (auto& peer : p.peers) peer->finish(kWait);
    }
}

}  // namespace
}  // namespace nettest

#endif
