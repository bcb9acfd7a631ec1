// Data frames and hello answers forged in another machine's name, in the lobby: anyone who
// knows two machines' addresses and ports can send either of them a datagram that seems to
// come from the other. A frame at a number the other end's own frames took long ago, or a
// stream of them over every number taken, holds up no start; answers to hellos nobody heard
// keep no pair of joiners apart for good. In a match, a leaving notice in a strict joiner's
// name, at a number our host may still take back, costs nobody but that joiner.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lockstep/queries.h"
#include "net/forgery.h"
#include "net/frame.h"
#include "net/matches.h"
#include "net/messages.h"
#include "runtime/buffer.h"

#ifdef FIREPIT_NETPEER

namespace nettest {
namespace {

using std::chrono::milliseconds;
using Clock = FrameWatch::Clock;

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// No report a machine measures on loopback: the forged frame's contents are not those of the
// frame of its number that came before.
constexpr std::int32_t kForgedReport = 777;

// Waits (at most until `by`) for "start" on every machine of every match at once; when each
// came, or none for a machine that never started.
using Starts = std::vector<std::optional<Clock::time_point>>;
std::vector<Starts> wait_starts(const std::vector<Peers*>& matches, Clock::time_point by) {
    std::vector<Starts> at;
    for (const Peers* m : matches) at.emplace_back(m->size());
    for (;;) {
        bool all = true;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            for (std::size_t j = 0; j < matches[i]->size(); ++j) {
                if (!at[i][j] && !(*matches[i])[j]->wait_for("start", 1).empty()) {
                    at[i][j] = Clock::now();
                }
                all = all && at[i][j];
            }
        }
        if (all || Clock::now() > by) return at;
    }
}

// The seconds from `joined` to the last start, or -1 when a machine did not start.
double start_delay(const Starts& starts, Clock::time_point joined) {
    double last = 0;
    for (const auto& s : starts) {
        if (!s) return -1;
        last = std::max(last, seconds_between(joined, *s));
    }
    return last;
}

constexpr int kFrames = 100;
// What the start may take after the last joiner came: it comes within two seconds with no
// forgery, and a start not answered is given up after 10.
constexpr double kStartBound = 5.0;

// One lobby of the frame test: a host and a joiner, one of them a machine of the base protocol
// alone (`strict`, its options), then a second joiner of ours. The forger speaks in the strict
// machine's name to the other, ours.
struct OldNumberCase {
    const char* name;
    bool strict_host;                 // else the first joiner is the strict machine
    std::vector<std::string> strict;  // the strict machine's options
    bool spray;  // one frame at every number from 0 to the newest seen, else one at #50
};

// Lobbies side by side, a case each, with no loss: a host (with --machines 3) and its first
// joiner. Six seconds after the joiner came, the strict machine's frames have taken numbers
// well past #50; then ours gets, in the strict machine's name, a data frame carrying a
// trip-time message with another report at #50 (or one at every number from 0 to the newest it
// was sent), and a second joiner of ours joins. The start comes within kStartBound seconds of
// the second joiner (no forgery: half a second to two), nobody errs or leaves, and the match
// of 100 frames at the game's pace ends alike on the three. The start delays are printed.
TEST(ForgedFrame, AtANumberTakenLongAgoHoldsUpNoStart) {
    const Forger forger;
    REQUIRE_FORGER(forger);
    const std::vector<std::string> strict = {"--strict"};
    const std::vector<std::string> releasing = {"--strict", "--release-on-ack"};
    const std::vector<OldNumberCase> cases = {
        {"to our host as a strict joiner, #50", false, strict, false},
        {"to our host as a strict joiner (release on ack), #50", false, releasing, false},
        {"to our joiner as a strict host, #50", true, strict, false},
        {"to our joiner as a strict host (release on ack), every number", true, releasing, true},
    };
    struct Lobby {
        const OldNumberCase* c = nullptr;
        Peers peers;
        int host = -1, joiner = -1;
        int from = -1, to = -1;              // the strict machine's port, and ours
        std::unique_ptr<FrameWatch> spoken;  // the strict machine's frames to ours
        std::int64_t newest = -1;            // the newest of them when the forgery went
        Clock::time_point joined;            // when the second joiner had its uid
        bool started = false;
        ~Lobby() { show(peers); }
    };
    std::vector<Lobby> lobbies(cases.size());
    const std::vector<std::string> common = {
        "--machines", "3", "--frames", std::to_string(kFrames), "--paced", "--limit-ms", "45000"};
    auto start = [&](Lobby& l, std::vector<std::string> a, bool strict_one, int seed) {
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), {"--seed", std::to_string(seed)});
        if (strict_one) a.insert(a.end(), l.c->strict.begin(), l.c->strict.end());
        l.peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, a));
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Lobby& l = lobbies[i];
        l.c = &cases[i];
        l.host = free_udp_port();
        start(l, {"--host", std::to_string(l.host), "--delay", "8"}, l.c->strict_host, 500);
        ASSERT_NE(l.peers[0]->wait_for("ready", kWait), "") << l.c->name;
        start(l, {"--join", "127.0.0.1:" + std::to_string(l.host)}, !l.c->strict_host, 501);
        l.joiner = port_of(l.peers[1]->wait_for("bound", kWait));
        ASSERT_GT(l.joiner, 0) << l.c->name;
        l.from = l.c->strict_host ? l.host : l.joiner;
        l.to = l.c->strict_host ? l.joiner : l.host;
        l.spoken = std::make_unique<FrameWatch>(l.from, l.to);
        ASSERT_TRUE(l.spoken->permitted());
    }
    for (Lobby& l : lobbies) {
        ASSERT_NE(l.peers[1]->wait_for("uid", kWait), "") << l.c->name;
        ASSERT_NE(l.peers[0]->wait_for("links 1 ", kWait), "") << l.c->name;
    }
    std::this_thread::sleep_for(milliseconds(6000));
    for (Lobby& l : lobbies) {
        l.newest = l.spoken->newest();
        ASSERT_GT(l.newest, 50) << l.c->name << ": the strict machine's frames took no #50";
        const std::int64_t first = l.c->spray ? 0 : 50;
        const std::int64_t last = l.c->spray ? l.newest : 50;
        for (std::int64_t q = first; q <= last; ++q) {
            ASSERT_TRUE(forger.send(l.from, l.to,
                                    trip_time_frame(static_cast<std::uint32_t>(q), kForgedReport)))
                << l.c->name;
        }
    }
    std::this_thread::sleep_for(milliseconds(500));
    for (Lobby& l : lobbies) {
        start(l, {"--join", "127.0.0.1:" + std::to_string(l.host)}, false, 502);
    }
    for (Lobby& l : lobbies) {
        ASSERT_NE(l.peers[2]->wait_for("uid", kWait), "") << l.c->name;
        l.joined = Clock::now();
    }
    std::vector<Peers*> matches;
    for (Lobby& l : lobbies) matches.push_back(&l.peers);
    const std::vector<Starts> starts =
        wait_starts(matches, lobbies.back().joined + milliseconds(12000));
    for (std::size_t i = 0; i < lobbies.size(); ++i) {
        Lobby& l = lobbies[i];
        SCOPED_TRACE(l.c->name);
        const double delay = start_delay(starts[i], l.joined);
        std::printf(
            "%s: the newest frame before the forgery #%lld, the start %.1f s after the "
            "last joiner (-1: none)\n",
            l.c->name, static_cast<long long>(l.newest), delay);
        EXPECT_GE(delay, 0) << "a machine did not start";
        EXPECT_LE(delay, kStartBound) << "the start was held up";
        l.started = delay >= 0;
        if (!l.started) continue;  // no end to wait for
        expect_same_end(l.peers, std::to_string(kFrames), 20000);
        for (auto& p : l.peers) {
            EXPECT_EQ(before_end(*p, "error"), "");
            EXPECT_EQ(before_end(*p, "left"), "");
        }
    }
    for (Lobby& l : lobbies) {
        for (auto& p : l.peers) {
            if (l.started) p->finish(kWait);
            p->kill();
        }
    }
}

#ifdef FIREPIT_RELAY

// A host of ours, a joiner of the base protocol alone and then a joiner of ours, every datagram
// between any two crossing a relay that loses 5% of them (but for the first 40 each way between
// the strict joiner and the host: its admission, which it never asks for again). For the newcomer's
// first 1.5 s the relay loses everything between the two joiners, the strict joiner's one hello
// among it; meanwhile, and for 6 s from when the newcomer's port is known, a forger that sees none
// of their traffic sends it the answer to a hello (212) in the strict joiner's name, 90 a second.
// Only an answer to a hello of its own heard ends the newcomer's hellos: once the cut is over
// one reaches the strict joiner, the two meet, and the three start within 15 s of the
// newcomer's coming (with no forger: two to three), nobody errs or leaves, and the match of
// 100 frames at the game's pace ends alike on them. The start delay and the answers forged
// are printed.
TEST(ForgedHelloAnswer, InAStrictJoinersNameKeepsNoJoinersApart) {
    const Forger forger;
    REQUIRE_FORGER(forger);
    constexpr int kCutMs = 1500;
    constexpr int kRate = 90;
    constexpr int kForgeMs = 6000;
    constexpr double kBound = 15.0;
    const int host = free_udp_port();
    Peers peers;
    ShowOnExit shown{peers};
    const std::vector<std::string> common = {
        "--machines", "3", "--frames", std::to_string(kFrames), "--paced", "--limit-ms", "40000"};
    auto start = [&](std::vector<std::string> a, int seed) {
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), {"--seed", std::to_string(seed)});
        peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, a));
    };
    start({"--host", std::to_string(host), "--delay", "8"}, 600);
    ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
    const FrameWatch to_host(-1, host);
    ASSERT_TRUE(to_host.permitted());
    // Faces: 0 the host, 1 the strict joiner, 2 ours; the cut, both ways, from the signal.
    Peer relay(FIREPIT_RELAY,
               {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(host), "--nat", "--seed",
                "61", "--drop", "0.05", "--spare", "1:40", "--cut", "1:2+" + std::to_string(kCutMs),
                "--cut", "2:1+" + std::to_string(kCutMs), "--seconds", "60"});
    const std::string listen = relay.wait_for("", kWait);
    ASSERT_NE(listen, "");
    start({"--join", "127.0.0.1:" + listen, "--strict"}, 601);
    ASSERT_NE(peers[1]->wait_for("uid", kWait), "");
    ASSERT_NE(peers[0]->wait_for("links 1 ", kWait), "");
    // Where the others see the strict joiner: the relay's face its frames reach the host from.
    const auto seen_by = Clock::now() + milliseconds(kWait);
    while (to_host.frames().empty() && Clock::now() < seen_by) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_FALSE(to_host.frames().empty()) << "the strict joiner sent the host no frame";
    const int face = to_host.frames().front().from;

    ASSERT_EQ(kill(relay.pid(), SIGUSR1), 0);
    start({"--join", "127.0.0.1:" + listen}, 602);
    const int newcomer = port_of(peers[2]->wait_for("bound", kWait));
    ASSERT_GT(newcomer, 0);
    std::atomic<int> forged{0}, unsent{0};
    std::thread forge([&] {
        const auto from = Clock::now();
        for (auto next = from; next < from + milliseconds(kForgeMs);
             next += std::chrono::microseconds(1000000 / kRate)) {
            std::this_thread::sleep_until(next);
            (forger.send(face, newcomer, Bytes{msg_udp_hi2}) ? forged : unsent) += 1;
        }
    });
    const std::string uid = peers[2]->wait_for("uid", kWait);
    const auto joined = Clock::now();
    const double delay =
        uid.empty()
            ? -1
            : start_delay(
                  wait_starts({&peers}, joined + milliseconds(static_cast<int>(kBound * 1000)))[0],
                  joined);
    forge.join();
    std::printf("%d hello answers forged, the start %.1f s after the newcomer came (-1: none)\n",
                forged.load(), delay);
    EXPECT_EQ(unsent, 0) << "answers the forger could not send";
    ASSERT_NE(uid, "") << "the newcomer was not admitted";
    EXPECT_GE(delay, 0) << "a machine did not start";
    EXPECT_LE(delay, kBound);
    if (delay >= 0) {
        expect_same_end(peers, std::to_string(kFrames), 20000);
        for (auto& p : peers) {
            EXPECT_EQ(before_end(*p, "error"), "");
            EXPECT_EQ(before_end(*p, "left"), "");
            p->finish(kWait);
        }
    }
    relay.kill();
}

// A data frame numbered q carrying a leaving notice that names the frame given, as a machine
// of ours sends it: 20 bytes whose checks are sound, as long as a trip-time frame.
Bytes leaving_frame(std::uint32_t q, std::uint32_t named) {
    return data_frame_of(q, msg_leaving, rt::buffer_u32, named);
}

// The first of the frames carrying a trip-time message alone that the frames seen end with, and
// when the last frame that carried more came; -1 while the newest frame carries more. Frames
// seen again are passed over.
struct TripRun {
    std::int64_t from = -1;
    Clock::time_point after;
};
TripRun trip_run(const std::vector<FrameWatch::Frame>& frames) {
    TripRun run;
    std::int64_t newest = -1;
    for (const FrameWatch::Frame& f : frames) {
        if (static_cast<std::int64_t>(f.sequence) <= newest) continue;
        newest = f.sequence;
        const bool alone = f.code == msg_rtt &&
                           f.bytes == static_cast<std::size_t>(msg_rtt_size + msg_data_overhead);
        if (!alone) {
            run = {-1, f.at};
        } else if (run.from < 0) {
            run.from = newest;
        }
    }
    return run;
}

// The longest a machine stood on one frame, as its progress lines ("frame N", once a second)
// show it: the frame and the seconds.
std::pair<std::string, int> longest_stand(const Peer& p) {
    std::pair<std::string, int> longest{"", 0};
    std::string at;
    int seconds = 0;
    for (const std::string& l : p.all("frame ")) {
        seconds = l == at ? seconds + 1 : 0;
        at = l;
        if (seconds > longest.second) longest = {words(l)[1], seconds};
    }
    return longest;
}

// The frame a leaving notice names: `ahead` frames past the one the host stands on, or the
// field's end.
struct NoticeCase {
    const char* name;
    std::int64_t ahead;  // negative: 2^32-1
};

// Matches side by side, a case each, with no loss: our host, a strict joiner and a joiner of
// ours, every datagram crossing a relay. Two seconds into the match the relay loses all our
// joiner sends for 3 s: the host and the strict joiner stand still, and the strict joiner's
// frames to the host carry trip-time messages alone, which the host takes but does not
// acknowledge (numbers it may take back). A second and a half into the cut a forger
// who sees the traffic sends the host, in the strict joiner's name, a data frame numbered as
// the first of them, carrying a leaving notice that names a frame far past the joiner's inputs.
// The host takes it for the joiner's own and lets the joiner's players go where its inputs end,
// at the same frame as our joiner; the two play on to the end alike, neither errs nor lets
// anyone else go. The strict joiner, spoken for, may be lost. What each machine printed, and
// the host's longest stand-still, are printed.
TEST(ForgedFrame, ALeavingNoticeInAStrictJoinersNameCostsOnlyThatJoiner) {
    const Forger forger;
    REQUIRE_FORGER(forger);
    constexpr int kMatchFrames = 400;
    constexpr int kCutMs = 3000;
    const std::vector<NoticeCase> cases = {
        {"200 frames ahead", 200},
        {"at 2^32-1", -1},
    };
    struct Side {
        const NoticeCase* c = nullptr;
        Peers peers;  // the host, the strict joiner, ours
        std::unique_ptr<Peer> relay;
        std::unique_ptr<FrameWatch> spoken;  // the strict joiner's frames to the host
        int host = -1, face = -1;            // where the host sees the strict joiner
        std::int64_t run_from = -1, named = -1;
        ~Side() {
            show(peers);
            if (relay) relay->kill();
        }
    };
    std::vector<Side> sides(cases.size());
    const std::vector<std::string> common = {
        "--machines", "3",          "--frames",   std::to_string(kMatchFrames),
        "--paced",    "--progress", "--limit-ms", "45000"};
    auto start = [&](Side& s, std::vector<std::string> a, int seed) {
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), {"--seed", std::to_string(seed)});
        s.peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, a));
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Side& s = sides[i];
        s.c = &cases[i];
        s.host = free_udp_port();
        start(s, {"--host", std::to_string(s.host), "--delay", "8"}, 800);
        ASSERT_NE(s.peers[0]->wait_for("ready", kWait), "") << s.c->name;
        // Faces: 0 the host, 1 the strict joiner, 2 ours, whose sending the signal cuts.
        s.relay = std::make_unique<Peer>(
            FIREPIT_RELAY,
            std::vector<std::string>{"--listen", "0", "--target",
                                     "127.0.0.1:" + std::to_string(s.host), "--nat", "--cut",
                                     "2:*+" + std::to_string(kCutMs), "--seconds", "60"});
        const std::string listen = s.relay->wait_for("", kWait);
        ASSERT_NE(listen, "") << s.c->name;
        s.spoken = std::make_unique<FrameWatch>(-1, s.host);
        ASSERT_TRUE(s.spoken->permitted());
        start(s, {"--join", "127.0.0.1:" + listen, "--strict"}, 801);
        ASSERT_NE(s.peers[1]->wait_for("uid", kWait), "") << s.c->name;
        const auto seen_by = Clock::now() + milliseconds(kWait);
        while (s.spoken->frames().empty() && Clock::now() < seen_by) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        ASSERT_FALSE(s.spoken->frames().empty()) << s.c->name << ": no frame of the strict joiner";
        s.face = s.spoken->frames().front().from;
        start(s, {"--join", "127.0.0.1:" + listen}, 802);
        ASSERT_NE(s.peers[2]->wait_for("uid", kWait), "") << s.c->name;
    }
    for (Side& s : sides) {
        for (auto& p : s.peers) ASSERT_NE(p->wait_for("start", kWait), "") << s.c->name;
    }
    std::this_thread::sleep_for(milliseconds(2000));
    for (Side& s : sides) ASSERT_EQ(kill(s.relay->pid(), SIGUSR1), 0);
    std::this_thread::sleep_for(milliseconds(1500));
    for (Side& s : sides) {
        SCOPED_TRACE(s.c->name);
        std::vector<FrameWatch::Frame> spoken;
        for (const FrameWatch::Frame& f : s.spoken->frames()) {
            if (f.from == s.face) spoken.push_back(f);
        }
        const TripRun run = trip_run(spoken);
        ASSERT_GE(run.from, 0) << "the strict joiner's last frame carried more than a trip time";
        ASSERT_GT(Clock::now() - run.after, milliseconds(500))
            << "the strict joiner did not stand still";
        // The host says once a second the frame it stands on.
        s.peers[0]->wait_for("\n", 50);
        const std::vector<std::string> at = s.peers[0]->all("frame ");
        ASSERT_FALSE(at.empty());
        s.run_from = run.from;
        s.named = s.c->ahead < 0 ? 4294967295LL : std::stoll(words(at.back())[1]) + s.c->ahead;
        EXPECT_TRUE(forger.send(s.face, s.host,
                                leaving_frame(static_cast<std::uint32_t>(s.run_from),
                                              static_cast<std::uint32_t>(s.named))));
    }
    // The rest of the cut and of the match, with room for a busy machine; the host and our
    // joiner are waited for together.
    const auto by = Clock::now() + milliseconds(kCutMs + 15000);
    for (bool all = false; !all && Clock::now() < by;) {
        all = true;
        for (Side& s : sides) {
            for (int i : {0, 2}) all = !s.peers[i]->wait_for("end", 20).empty() && all;
        }
    }
    for (Side& s : sides) {
        SCOPED_TRACE(s.c->name);
        Peers ours;
        ours.push_back(std::move(s.peers[0]));
        ours.push_back(std::move(s.peers[2]));
        expect_same_end(ours, std::to_string(kMatchFrames), 1);
        s.peers[0] = std::move(ours[0]);
        s.peers[2] = std::move(ours[1]);
        const std::string host_left = s.peers[0]->find("left");
        EXPECT_NE(host_left, "") << "the host kept the strict joiner";
        EXPECT_EQ(s.peers[2]->find("left"), host_left) << "the same frame on both";
        for (int i : {0, 2}) {
            EXPECT_EQ(before_end(*s.peers[i], "error"), "") << "machine " << i;
            for (const std::string& l : s.peers[i]->all("left")) {
                EXPECT_EQ(words(l)[2], "1") << "machine " << i << " let one of ours go";
            }
        }
        if (!host_left.empty()) {
            EXPECT_LT(std::stoll(words(host_left)[1]), s.named) << "not where its inputs end";
        }
        const auto stand = longest_stand(*s.peers[0]);
        std::printf("%s: notice at #%lld naming frame %lld; the host stood at frame %s for %d s\n",
                    s.c->name, static_cast<long long>(s.run_from), static_cast<long long>(s.named),
                    stand.first.c_str(), stand.second);
        const char* who[] = {"host", "strict joiner", "our joiner"};
        for (std::size_t i = 0; i < s.peers.size(); ++i) {
            s.peers[i]->wait_for("\n", 20);
            for (const std::string& l : s.peers[i]->lines) {
                if (l.starts_with("left") || l.starts_with("end") || l.starts_with("error") ||
                    l.starts_with("desync")) {
                    std::printf("  %s: %s\n", who[i], l.c_str());
                }
            }
            const std::vector<std::string> at = s.peers[i]->all("frame ");
            if (s.peers[i]->find("end").empty() && !at.empty()) {
                std::printf("  %s: no end, last at %s\n", who[i], at.back().c_str());
            }
        }
    }
    for (Side& s : sides) {
        for (int i : {0, 2}) {
            if (!s.peers[i]->find("end").empty()) s.peers[i]->finish(kWait);
        }
        for (auto& p : s.peers) p->kill();
    }
}

#endif

}  // namespace
}  // namespace nettest

#endif
