// Whole matches between processes of the test peer program (tools/netpeer) on loopback: a
// host and joiners started one by one, directly or through the lossy relay, and the checks
// every machine of a match must pass at its end. The quick runs of the test suite and the
// long ones of the soak runs share them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/peers.h"

namespace nettest {

using Peers = std::vector<std::unique_ptr<Peer>>;

inline constexpr int kWait = 20000;   // ms any one expected line of the lobby may take
inline constexpr int kPlay = 120000;  // ms a line from the middle or end of a match may take

// On a failure, what each machine said, for the log.
inline void show(const Peers& peers) {
    if (!::testing::Test::HasFailure()) return;
    for (size_t i = 0; i < peers.size(); ++i) {
        if (!peers[i]) continue;
        for (const std::string& l : peers[i]->lines) std::printf("machine %zu: %s\n", i, l.c_str());
        if (!peers[i]->trace.empty())
            std::printf("machine %zu traced in %s\n", i, peers[i]->trace.c_str());
    }
}

struct ShowOnExit {
    const Peers& peers;
    ~ShowOnExit() { show(peers); }
};

inline std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The port a line such as "bound 40123" names.
inline int port_of(const std::string& line) {
    const auto w = words(line);
    return w.size() == 2 ? std::stoi(w[1]) : -1;
}

// How the relay between the machines spoils their traffic: every datagram of every pair of
// machines crosses it, each machine seen by the others at a port of the relay.
struct Lossy {
    std::vector<std::string> args;
    int seconds = 200;
};

// The usual spoiling: 5% dropped, 2% repeated, 2% held back, 1% damaged, 2-6 ms late.
inline Lossy lossy(int seed, int seconds) {
    return {{"--seed", std::to_string(seed), "--drop", "0.05", "--dup", "0.02", "--reorder",
             "0.02", "--corrupt", "0.01", "--delay", "2", "--jitter", "4"},
            seconds};
}

// A match's machines, and the relay between them when there is one.
struct Match {
    Peers peers;
    std::unique_ptr<Peer> relay;
    ~Match() {
        if (relay) relay->kill();
    }
};

// A host and joiners; the host starts when every machine holds a slot. Through a relay every
// joiner joins the relay's port, which stands for the host.
inline void start_match(Match& m, int joiners, const std::vector<std::string>& extra = {},
                        const std::vector<std::vector<std::string>>& own = {},
                        const std::optional<Lossy>& through = std::nullopt) {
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
    m.peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER, args({"--host", std::to_string(port), "--delay", "8"}, 0)));
    ASSERT_NE(m.peers[0]->wait_for("ready", kWait), "");
    std::string at = "127.0.0.1:" + std::to_string(port);
#ifdef FIREPIT_RELAY
    if (through) {
        std::vector<std::string> r = {"--listen", "0", "--target", at, "--nat", "--seconds",
                                      std::to_string(through->seconds)};
        r.insert(r.end(), through->args.begin(), through->args.end());
        m.relay = std::make_unique<Peer>(FIREPIT_RELAY, r);
        const std::string listen = m.relay->wait_for("", kWait);
        ASSERT_NE(listen, "");
        at = "127.0.0.1:" + listen;
    }
#endif
    for (int j = 0; j < joiners; ++j) {
        m.peers.push_back(std::make_unique<Peer>(
            FIREPIT_NETPEER, args({"--join", at}, static_cast<size_t>(j + 1))));
        // One at a time, so the uids follow the order of joining.
        ASSERT_NE(m.peers.back()->wait_for("uid", kWait), "");
    }
}

// Every machine ends at the same frame with the same check value and no desync; the end
// lines, for the log.
inline std::vector<std::string> expect_same_end(Peers& peers, const std::string& frames,
                                                int wait_ms = kPlay) {
    std::set<std::string> ends;
    std::vector<std::string> lines;
    for (auto& p : peers) {
        const std::string end = p->wait_for("end", wait_ms);
        EXPECT_NE(end, "") << "a machine did not finish";
        if (end.empty()) continue;
        lines.push_back(end);
        const auto w = words(end);
        EXPECT_EQ(w[1], frames);
        ends.insert(w[1] + " " + w[2]);
        EXPECT_EQ(p->find("desync"), "");
    }
    EXPECT_EQ(ends.size(), 1u);
    return lines;
}

// Runs every row on a thread of its own and waits for them all.
template <class Row, class Play>
void side_by_side(const std::vector<Row>& rows, const Play& play) {
    std::vector<std::thread> threads;
    for (const Row& r : rows) threads.emplace_back([&r, &play] { play(r); });
    for (std::thread& t : threads) t.join();
}

// The first line a machine wrote before its end line that starts with the prefix: once its
// match is over a joiner may see the host go.
inline std::string before_end(const Peer& p, const std::string& prefix) {
    for (const std::string& l : p.lines) {
        if (l.rfind("end ", 0) == 0) break;
        if (l.rfind(prefix, 0) == 0) return l;
    }
    return "";
}

// Kills machine `victim` (started with --hang-at) once it has stopped dead at its frame; every
// survivor lets its slot go at one frame and the match ends alike on them. The survivors stay
// in the match's list.
inline void kill_one(Match& m, size_t victim, const std::string& frames, int wait_ms = kPlay) {
    for (auto& p : m.peers) ASSERT_NE(p->wait_for("start", kPlay), "");
    ASSERT_NE(m.peers[victim]->wait_for("hung", wait_ms), "");
    m.peers[victim]->kill();
    std::set<std::string> lefts;
    Peers survivors;
    for (size_t i = 0; i < m.peers.size(); ++i) {
        if (i == victim) continue;
        const std::string left = m.peers[i]->wait_for("left", kPlay);
        ASSERT_NE(left, "");
        EXPECT_EQ(words(left)[2], std::to_string(victim));
        lefts.insert(left);
    }
    EXPECT_EQ(lefts.size(), 1u) << "the same frame on every survivor";
    for (size_t i = 0; i < m.peers.size(); ++i) {
        if (i != victim) survivors.push_back(std::move(m.peers[i]));
    }
    m.peers = std::move(survivors);
    expect_same_end(m.peers, frames, wait_ms);
}

// Through the relay the machines keep the game's pace (50 frames a second), as players do: four
// unpaced machines and the relay would share a busy test machine's cores so unevenly that a
// machine could stay unheard for seconds, and be let go as if it had died.
// Late frames are not made up, so a lossy match runs slower than the pace: time for twice that.
inline int paced_seconds(int frames) {
    return 60 + frames / 25;
}

// The host and `joiners` machines (each with its own options in `own`, in the order of
// start_match) play `frames` frames with every datagram crossing the lossy relay: they end
// alike, nobody leaves, and the chat line reaches each of them in the same frame (`chat`, as
// each prints it). Prints each end line.
// `relay` adds options of the relay's own; `seconds` is the time the match has (by default
// paced_seconds).
inline void play_through_relay(int frames, int seed, int joiners,
                               const std::vector<std::vector<std::string>>& own,
                               const std::string& chat,
                               const std::vector<std::string>& relay = {}, int seconds = 0) {
    const std::string f = std::to_string(frames);
    if (seconds <= 0) seconds = paced_seconds(frames);
    Match m;
    const ShowOnExit shown{m.peers};
    Lossy spoiling = lossy(seed, seconds + 30);
    spoiling.args.insert(spoiling.args.end(), relay.begin(), relay.end());
    ASSERT_NO_FATAL_FAILURE(start_match(
        m, joiners, {"--frames", f, "--paced", "--limit-ms", std::to_string(seconds * 1000)}, own,
        spoiling));
    for (const std::string& end : expect_same_end(m.peers, f, seconds * 1000)) {
        std::printf("%s\n", end.c_str());
    }
    for (auto& p : m.peers) {
        EXPECT_EQ(p->find("chat"), chat);
        EXPECT_EQ(p->find("left"), "");
        const std::string schedule = p->find("schedule");
        if (!schedule.empty()) std::printf("%s\n", schedule.c_str());
    }
    for (auto& p : m.peers) p->finish(kWait);
}

// Four machines through the lossy relay, a chat line from the first joiner.
inline void four_through_relay(int frames, int seed) {
    play_through_relay(frames, seed, 3, {{}, {"--chat", "100:through the relay"}},
                       "chat 109 1 through the relay");
}

// Four machines through the lossy relay; one is killed mid-match and the three others let it
// go at one frame and play on to the end alike.
inline void kill_through_relay(int frames, int seed) {
    const std::string f = std::to_string(frames);
    const int seconds = paced_seconds(frames);
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(start_match(
        m, 3, {"--frames", f, "--paced", "--limit-ms", std::to_string(seconds * 1000)},
        {{}, {"--hang-at", "100"}}, lossy(seed, seconds + 30)));
    // Machine 2 (slot 1) dies without a word in frame 100.
    kill_one(m, 1, f, seconds * 1000);
    for (auto& p : m.peers) {
        const std::string left = p->find("left");
        if (!left.empty()) std::printf("%s\n", left.c_str());
    }
    for (auto& p : m.peers) p->finish(kWait);
}

}  // namespace nettest
