// Requests for frames sent again, and trip-time answers, forged in another machine's name:
// anyone who knows a host's and a joiner's addresses and ports can send either of them a
// datagram that seems to come from the other. A request only for frames the other end has
// shown it took is stale: it ends no link and brings back no frames, unless the other end
// keeps making it past doubt (a forged trip-time answer showed taken what it never took). A
// stream of requests costs the host no more than the same bytes of junk.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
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
// nobody is let go, and neither machine sends its frames again for the request: at most those
// still on their way, not yet shown taken (a few, more on a loaded machine whose
// acknowledgements come late), never the 256 it names.
TEST(ForgedRequest, ForFramesTakenEndsNoLinkAndBringsNothingBack) {
    const Forger forger;
    REQUIRE_FORGER(forger);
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
        EXPECT_LE(sent_again(*p.from_host, forged), 16) << "frames the host sent again";
        EXPECT_LE(sent_again(*p.from_joiner, forged), 16) << "frames the joiner sent again";
    }
    for (Pair& p : pairs) {
        for (auto& peer : p.peers) peer->finish(kWait);
    }
}

#ifdef FIREPIT_RELAY

// A host and a joiner through the relay (each machine sees the others at ports of the relay),
// in the lobby. The relay loses everything the host sends the joiner for 80 ms; meanwhile two data frames carrying a trip-time answer reach the
// host in the joiner's name, numbered as the joiner's next two: each is taken as the answer to
// a probe the joiner never got, so the host holds the frames lost in the cut for taken, and
// the joiner's requests for them for stale. The joiner asks again and again: its lost frames
// come back, it stays, and with a second joiner the three play a match to the same end.
TEST(ForgedTripTime, AnAnswerInAJoinersNameLosesItNoFrameForGood) {
    const Forger forger;
    REQUIRE_FORGER(forger);
    constexpr int kCutMs = 80;
    const int host = free_udp_port();
    Peers peers;
    ShowOnExit shown{peers};
    const std::vector<std::string> common = {"--machines", "3", "--frames", "200", "--paced",
                                             "--limit-ms", "60000"};
    auto start = [&](std::vector<std::string> a, int seed) {
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), {"--seed", std::to_string(seed)});
        peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, a));
    };
    start({"--host", std::to_string(host), "--delay", "8"}, 200);
    ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
    Peer relay(FIREPIT_RELAY, {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(host),
                               "--nat", "--cut", "0:1+" + std::to_string(kCutMs), "--seconds", "60"});
    const std::string listen = relay.wait_for("", kWait);
    ASSERT_NE(listen, "");
    const int host_face = std::stoi(listen);
    const FrameWatch to_host(-1, host);
    ASSERT_TRUE(to_host.permitted());
    start({"--join", "127.0.0.1:" + listen}, 201);
    const int joiner = port_of(peers[1]->wait_for("bound", kWait));
    ASSERT_GT(joiner, 0);
    ASSERT_NE(peers[1]->wait_for("uid", kWait), "");
    ASSERT_NE(peers[0]->wait_for("links 1 ", kWait), "");
    // Where the host sees the joiner: the port its frames come from, the relay's face for it.
    ASSERT_FALSE(to_host.frames().empty());
    const int face = to_host.frames().front().from;

    // The trip-time exchange runs on: the joiner's frames and the host's cross all the time.
    const FrameWatch from_joiner(joiner, host_face), to_joiner(host_face, joiner);
    const FrameWatch from_host(host, face);  // on its way into the relay
    ASSERT_TRUE(from_joiner.permitted() && to_joiner.permitted() && from_host.permitted());
    std::this_thread::sleep_for(milliseconds(1000));
    const auto cut = FrameWatch::Clock::now();
    ASSERT_EQ(kill(relay.pid(), SIGUSR1), 0);
    // What was on its way settles; the joiner, hearing nothing, sends nothing.
    std::this_thread::sleep_for(milliseconds(25));
    std::int64_t newest = -1;
    for (const FrameWatch::Frame& f : from_joiner.frames()) newest = std::max<std::int64_t>(newest, f.sequence);
    ASSERT_GE(newest, 0) << "the watch saw none of the joiner's frames";
    const auto forged = FrameWatch::Clock::now();
    for (std::int64_t q = newest + 1; q <= newest + 2; ++q) {
        ASSERT_TRUE(forger.send(face, host, trip_time_frame(static_cast<std::uint32_t>(q))));
        std::this_thread::sleep_for(milliseconds(5));
    }
    std::this_thread::sleep_for(milliseconds(3000));

    // The forgery took the joiner's numbers: the joiner sent them itself only after it.
    for (const FrameWatch::Frame& f : from_joiner.frames()) {
        if (f.sequence == newest + 1) {
            EXPECT_GT(f.at, forged) << "the joiner's own frame came first";
        }
    }
    // The first frame the cut took from the joiner reached it after the cut. The relay cuts
    // when it next looks after the signal, a little later on a busy machine: the frame lost
    // is the first the host sent after the signal that did not cross the relay to the joiner
    // within 20 ms (a datagram crosses it within a few).
    const auto crossed_by = [&](std::uint32_t q, FrameWatch::Clock::time_point by) {
        const auto frames = to_joiner.frames();
        return std::any_of(frames.begin(), frames.end(), [&](const FrameWatch::Frame& f) {
            return f.sequence == q && f.at < by;
        });
    };
    std::int64_t lost = -1, newest_sent = -1;
    for (const FrameWatch::Frame& f : from_host.frames()) {
        const bool first_sending = f.sequence > newest_sent;
        newest_sent = std::max<std::int64_t>(newest_sent, f.sequence);
        if (f.at < cut || !first_sending || crossed_by(f.sequence, f.at + milliseconds(20))) continue;
        lost = f.sequence;
        break;
    }
    ASSERT_GE(lost, 0) << "the cut took none of the host's frames";
    int back = 0;
    for (const FrameWatch::Frame& f : to_joiner.frames()) back += f.sequence == lost;
    EXPECT_GT(back, 0) << "frame " << lost << ", lost in the cut, never came back";
    std::printf("frame %lld, lost in the cut, came back %d times\n", static_cast<long long>(lost), back);

    start({"--join", "127.0.0.1:" + listen}, 202);
    expect_same_end(peers, "200", 60000);
    for (auto& p : peers) {
        EXPECT_EQ(p->find("error"), "");
        EXPECT_EQ(p->find("left"), "");
    }
    for (auto& p : peers) p->finish(kWait);
    relay.kill();
}

// A forger that sees a match's traffic and, whenever one machine has stood still (sent no data
// frame) for 150 ms, answers for up to `answer_ms` of the stall the trip-time probe its peer
// last sent it, and every probe the peer sends it after, in its name: data frames carrying
// msg_rtt, numbered as the still machine's next (the newest it has sent and one, never a number
// the forger used before). A frame of the machine's own ends the stall and the answers.
// Laying siege (`siege_ms` above 0), it answers from the machine's first stall on every probe
// the peer sends, for `siege_ms`, whatever the machine sends meanwhile, and then no more; with
// `zero_ms` besides, every `zero_ms` of the siege the still machine gets a data frame 0 with
// other contents (a trip-time answer with another report) in its peer's name.
struct StallForger {
    const FrameWatch& still_out;  // what the machine that stands still sends, before the relay
    const FrameWatch& peer_out;   // what its peer sends it, before the relay
    int from = -1, to = -1;       // where each sees the other (the relay's port), the peer's port
    int still = -1;               // the still machine's port
    int answer_ms = 0;
    int siege_ms = 0;
    int zero_ms = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> stalls{0}, answers{0}, zeros{0};

    void run(const Forger& forger) {
        using Clock = FrameWatch::Clock;
        constexpr auto kStill = milliseconds(150);
        std::size_t still_seen = 0, peer_seen = 0;
        std::int64_t newest = -1, peer_newest = -1, next = 0;
        Clock::time_point last = Clock::now(), stall = last, zero = last;
        bool stalled = false;
        while (!stop) {
            std::this_thread::sleep_for(milliseconds(2));
            for (const FrameWatch::Frame& f : still_out.frames_from(still_seen)) {
                ++still_seen;
                newest = std::max<std::int64_t>(newest, f.sequence);
                last = std::max(last, f.at);
            }
            int probes = 0;
            for (const FrameWatch::Frame& f : peer_out.frames_from(peer_seen)) {
                ++peer_seen;
                if (static_cast<std::int64_t>(f.sequence) > peer_newest && f.code == msg_rtt)
                    ++probes;
                peer_newest = std::max<std::int64_t>(peer_newest, f.sequence);
            }
            const auto now = Clock::now();
            const bool still_now = newest >= 0 && now - last >= kStill;
            if (!still_now) stalled = false;
            if (still_now && !stalled) {
                // The peer's last probe went before the stall: it waits for its answer.
                stalled = true;
                ++stalls;
                if (siege_ms <= 0 || stalls == 1) {
                    stall = now;
                    zero = now;
                    probes = std::max(probes, 1);
                }
            }
            if (siege_ms > 0) {
                if (stalls == 0 || now - stall > milliseconds(siege_ms)) continue;
                if (zero_ms > 0 && now >= zero) {
                    if (forger.send(from, still, trip_time_frame(0, 20))) ++zeros;
                    zero = now + milliseconds(zero_ms);
                }
            } else if (!stalled || now - stall > milliseconds(answer_ms)) {
                continue;
            }
            next = std::max(next, newest + 1);
            for (; probes > 0; --probes) {
                if (forger.send(from, to, trip_time_frame(static_cast<std::uint32_t>(next)))) {
                    ++next;
                    ++answers;
                }
            }
        }
    }
};

// A host and a joiner, one of them a machine of the base protocol alone, play a match through
// a relay that loses 5% both ways (but for the first datagrams, the admission, whose loss a
// machine of the base protocol never asks for again). Whenever one of them stands still, its
// frame lost on the way and its one request answered by a copy lost too, a forger answers the
// probes its peer sends it, in its name: the peer holds every frame it sent for taken, and the
// numbers the forger took are the still machine's next. In most runs the lost frame comes back
// all the same, the machine's own frames count for what they say, and the match ends alike,
// nobody let go. But its trip-time frames then wait for their copies, one by one, and a forger
// who sees the traffic may cost the machine of the base protocol it speaks for its match (it
// falls out of step, or waits past the silence limit and is let go), as it may a joiner whose
// leaving notice it forges: never the machine of ours, which plays on to its end. Under a siege
// (every probe answered for 10 s from the first stand-still on, whatever the machine sends)
// the match besides keeps a pace of at least `min_pace` frames a second.
struct StandStillCase {
    const char* name;
    bool strict_host;  // else the joiner is the strict one
    bool forge_host;   // the host stands still and the forger speaks for it; else the joiner
    int answer_ms;
    int siege_ms = 0;
    int zero_ms = 0;      // a data frame 0 with other contents to the still machine this often
    double min_pace = 0;  // frames a second from the start to the host's end, at least
    int seed = 0;         // the relay's for the first run; each run of the test takes the next
};

// A case is shown by its name.
void PrintTo(const StandStillCase& c, std::ostream* os) {
    *os << c.name;
}

// The pace a siege must leave a match: 600 frames within the machines' time limit of a
// minute (an honest match through this loss plays about 38 frames a second).
constexpr double kSiegePace = 10;

void play_beside_stall_forger(const StandStillCase& c, int seed) {
    const Forger forger;
    REQUIRE_FORGER(forger);
    constexpr int kFrames = 600;
    const int host = free_udp_port();
    Peers peers;
    ShowOnExit shown{peers};
    const std::vector<std::string> common = {
        "--machines", "2",       "--frames", std::to_string(kFrames), "--paced", "--limit-ms",
        "60000",      "--delay", "8"};
    auto start = [&](std::vector<std::string> a, bool strict, int s) {
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), {"--seed", std::to_string(s)});
        if (strict) a.push_back("--strict");
        peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, a));
    };
    start({"--host", std::to_string(host)}, c.strict_host, 500);
    ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
    Peer relay(FIREPIT_RELAY,
               {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(host), "--seed",
                std::to_string(seed), "--drop", "0.05", "--spare", "1:40", "--seconds", "75"});
    const std::string listen = relay.wait_for("", kWait);
    ASSERT_NE(listen, "");
    const int face = std::stoi(listen);
    start({"--join", "127.0.0.1:" + listen}, !c.strict_host, 501);
    const int joiner = port_of(peers[1]->wait_for("bound", kWait));
    ASSERT_GT(joiner, 0);
    const FrameWatch from_host(host, face), from_joiner(joiner, face);
    ASSERT_TRUE(from_host.permitted() && from_joiner.permitted());
    StallForger f{c.forge_host ? from_host : from_joiner,
                  c.forge_host ? from_joiner : from_host,
                  face,
                  c.forge_host ? joiner : host,
                  c.forge_host ? host : joiner,
                  c.answer_ms,
                  c.siege_ms,
                  c.zero_ms};
    for (auto& p : peers) ASSERT_NE(p->wait_for("start", kWait), "");
    const auto began = FrameWatch::Clock::now();
    std::thread forging([&] { f.run(forger); });
    // The end of the machine of ours, read as it comes, gives the pace.
    Peer& ours = *peers[c.strict_host ? 1 : 0];
    const std::string end = ours.wait_for("end", 75000);
    const double seconds = std::chrono::duration<double>(FrameWatch::Clock::now() - began).count();
    // The machine of the base protocol may lose its match: the machine of ours plays on to its
    // end alone. Where it was kept, the two end alike.
    const bool kept = ours.find("left").empty();
    if (kept) {
        expect_same_end(peers, std::to_string(kFrames), 75000);
    } else {
        ASSERT_NE(end, "") << "the machine of ours did not finish";
        EXPECT_EQ(words(end)[1], std::to_string(kFrames));
    }
    f.stop = true;
    forging.join();
    const double pace = end.empty() ? 0 : kFrames / seconds;
    std::printf(
        "%s, seed %d: %d stalls, %d answers forged, %d frames 0 forged, %.1f frames a second%s\n",
        c.name, seed, f.stalls.load(), f.answers.load(), f.zeros.load(), pace,
        kept ? "" : "; the machine of the base protocol lost its match");
    EXPECT_GE(pace, c.min_pace) << "frames a second";
    for (auto& p : peers) {
        if (!kept && p.get() != &ours) continue;
        if (kept) {
            EXPECT_EQ(p->find("left"), "");
        }
        EXPECT_EQ(p->find("error"), "");
    }
    for (auto& p : peers) p->finish(kWait);
    relay.kill();
}

TEST(ForgedTripTime, AnswersForAStrictJoinerStandingStillCostNobodyElse) {
    static int runs = 0;
    const int seed = 70 + runs++;
    play_beside_stall_forger(
        {"a strict joiner, answered for through each stall", false, false, 60000}, seed);
}

TEST(ForgedTripTime, AnswersForAStrictJoinerStandingStillASecondCostNobodyElse) {
    static int runs = 0;
    const int seed = 80 + runs++;
    play_beside_stall_forger(
        {"a strict joiner, answered for a second each stall", false, false, 1000}, seed);
}

TEST(ForgedTripTime, AnswersForAStrictHostStandingStillCostNobodyElse) {
    static int runs = 0;
    const int seed = 90 + runs++;
    play_beside_stall_forger(
        {"our joiner under a strict host, answered for through each stall", true, true, 60000},
        seed);
}

// Sieges: from the still machine's first stand-still on, for 10 s, every probe its peer sends
// is answered in its name, numbered as its next, whatever it sends meanwhile. Each run of a
// case (--gtest_repeat) takes the next seed for the relay's losses. A forged answer that
// reaches the peer before the machine's own frame with its number, which carried an input and
// is then lost on the way, must not keep that number: every input after it would play a frame
// early, and the match fall out of step. Most runs keep the match whole; a forger who sends
// its answer again before the machine's copy comes can still cost the besieged machine of the
// base protocol its match, but never the machine of ours, which plays on to its end.
class ForgedTripTimeSiege : public ::testing::TestWithParam<StandStillCase> {};

TEST_P(ForgedTripTimeSiege, CostsNobodyButTheBesiegedMachine) {
    static std::map<std::string, int> runs;
    const StandStillCase& c = GetParam();
    play_beside_stall_forger(c, c.seed + runs[c.name]++);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForgedTripTimeSiege,
    ::testing::Values(StandStillCase{"StrictJoiner", false, false, 0, 10000, 0, kSiegePace, 700},
                      StandStillCase{"StrictJoinerSentAnotherFrameZero", false, false, 0, 10000,
                                     200, kSiegePace, 720},
                      StandStillCase{"OurJoinerUnderAStrictHost", true, true, 0, 10000, 0,
                                     kSiegePace, 740}),
    [](const ::testing::TestParamInfo<StandStillCase>& i) { return std::string(i.param.name); });

#endif

// What a watch saw cross in [from, to): frames sent again (no newer than the newest seen
// before them) and their bytes, and the bytes of frames sent for the first time.
struct Crossed {
    int again = 0;
    std::size_t again_bytes = 0, first_bytes = 0;
};
Crossed crossed_within(const FrameWatch& watch, FrameWatch::Clock::time_point from,
                       FrameWatch::Clock::time_point to) {
    std::int64_t newest = -1;
    Crossed c;
    for (const FrameWatch::Frame& f : watch.frames()) {
        const bool repeat = f.sequence <= newest;
        newest = std::max<std::int64_t>(newest, f.sequence);
        if (f.at < from || f.at >= to) continue;
        if (repeat) {
            ++c.again;
            c.again_bytes += f.bytes;
        } else {
            c.first_bytes += f.bytes;
        }
    }
    return c;
}

// Two matches of a host and a joiner side by side at the game's pace. Two seconds in, for 4 s,
// one host gets "resend from 0" in its joiner's name at 5,000 a second, the other the same
// bytes of junk from its joiner's address. The match under requests keeps pace with the one
// under junk, both end alike, nobody is let go, and what the requests make the host send again
// to the joiner is a small part of what was forged (the figure is printed).
TEST(ForgedRequest, AStreamInALiveJoinersNameCostsNoMoreThanJunk) {
    const Forger forger;
    REQUIRE_FORGER(forger);
    constexpr int kRate = 5000;
    constexpr int kForgeMs = 4000;
    constexpr int kFrames = 600;
    struct Side {
        const char* name;
        Bytes datagram;
        Peers peers;
        int host = -1, joiner = -1;
        std::unique_ptr<FrameWatch> to_joiner;
        ~Side() { show(peers); }
    };
    Side sides[2];
    sides[0].name = "requests";
    sides[0].datagram = resend_from(0);
    sides[1].name = "junk";
    sides[1].datagram = Bytes{99, 0, 0, 0, 0};
    for (Side& s : sides) {
        s.host = free_udp_port();
        const std::vector<std::string> common = {"--machines", "2", "--frames", std::to_string(kFrames),
                                                 "--paced", "--limit-ms", "60000"};
        std::vector<std::string> h = {"--host", std::to_string(s.host), "--delay", "8", "--seed", "300"};
        h.insert(h.end(), common.begin(), common.end());
        s.peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, h));
        ASSERT_NE(s.peers[0]->wait_for("ready", kWait), "") << s.name;
        std::vector<std::string> j = {"--join", "127.0.0.1:" + std::to_string(s.host), "--seed", "301"};
        j.insert(j.end(), common.begin(), common.end());
        s.peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, j));
        s.joiner = port_of(s.peers[1]->wait_for("bound", kWait));
        ASSERT_GT(s.joiner, 0) << s.name;
        s.to_joiner = std::make_unique<FrameWatch>(s.host, s.joiner);
        ASSERT_TRUE(s.to_joiner->permitted());
    }
    for (Side& s : sides) {
        for (auto& p : s.peers) ASSERT_NE(p->wait_for("start", kWait), "") << s.name;
    }
    std::this_thread::sleep_for(milliseconds(2000));
    const auto from = FrameWatch::Clock::now();
    long forged = 0;
    for (auto next = from; next < from + milliseconds(kForgeMs);
         next += std::chrono::microseconds(1000000 / kRate)) {
        std::this_thread::sleep_until(next);
        for (Side& s : sides) EXPECT_TRUE(forger.send(s.joiner, s.host, s.datagram)) << s.name;
        ++forged;
    }
    const auto to = FrameWatch::Clock::now();
    // When each host ends its match, from the forgery's start.
    double seconds[2] = {-1, -1};
    while ((seconds[0] < 0 || seconds[1] < 0) && FrameWatch::Clock::now() < to + std::chrono::seconds(60)) {
        for (int i = 0; i < 2; ++i) {
            if (seconds[i] >= 0 || sides[i].peers[0]->wait_for("end", 10).empty()) continue;
            seconds[i] = std::chrono::duration<double>(FrameWatch::Clock::now() - from).count();
        }
    }
    for (Side& s : sides) {
        SCOPED_TRACE(s.name);
        expect_same_end(s.peers, std::to_string(kFrames), 60000);
        for (auto& p : s.peers) EXPECT_EQ(p->find("left"), "");
    }
    const Crossed c = crossed_within(*sides[0].to_joiner, from, to + milliseconds(500));
    const double forged_bytes = static_cast<double>(forged) * static_cast<double>(sides[0].datagram.size());
    const double per_byte = static_cast<double>(c.again_bytes) / forged_bytes;
    std::printf("%ld requests forged (%.0f bytes) in %.1f s: %d frames (%zu bytes) sent again to the "
                "joiner beside %zu bytes sent first, %.4f bytes a forged byte; the match under "
                "requests ended %.1f s after the forgery began, the one under junk %.1f s\n",
                forged, forged_bytes, std::chrono::duration<double>(to - from).count(), c.again,
                c.again_bytes, c.first_bytes, per_byte, seconds[0], seconds[1]);
    // No more than the host's own traffic to the joiner again, the 1,024 frames its link may
    // hold in store and 16 a second for the 4.5 s watched (each of at most 64 bytes here: a
    // state and its frame).
    EXPECT_LE(c.again_bytes, c.first_bytes + (1024 + 16 * 5) * 64) << "what the victim gets again";
    EXPECT_LE(per_byte, 0.5) << "what the victim gets for a forged byte";
    // The matches end a few seconds after the forgery: the one under requests no later than
    // the one under junk and a second.
    EXPECT_LE(seconds[0], seconds[1] + 1.0);
    for (Side& s : sides) {
        for (auto& p : s.peers) p->finish(kWait);
    }
}

#ifdef FIREPIT_RELAY

// What a forger sends a host in its joiner's name, given the newest frame it saw the host send
// the joiner (-1: none yet).
using Forgery = std::function<Bytes(std::int64_t newest)>;

// One match of a stream test: what it is called, what is forged to its host, and the joiner's
// own options.
struct StreamCase {
    const char* name;
    Forgery forge;
    std::vector<std::string> joiner;
};

// "resend from 0", which a forger needs to see nothing to send.
Bytes from_zero(std::int64_t) {
    return resend_from(0);
}
// The same bytes of junk from the joiner's address: the pace with loss alone.
Bytes junk(std::int64_t) {
    return Bytes{99, 0, 0, 0, 0};
}

// Matches of a host and a joiner side by side at the game's pace, `copies` a case, each through
// a relay of its own spoiling as `relay` says, the k-th of each case with the seed `seed` + k.
// From a second into the matches until each ends, each host gets its case's datagram in its
// joiner's name 200 times a second. The lost frames still come back: each case's joiners keep
// within a fifth of the pace of the last case's (the control), every match ends alike and
// nobody leaves. A case's pace is that of its copies together: through loss, a match of a
// joiner that asks for a gap once stands still for a second now and then, and the pace of one
// match alone varies by a tenth from one to the next. The paces are printed.
void play_beside_streams(const std::vector<StreamCase>& cases,
                         const std::vector<std::string>& relay, int seed, int copies) {
    const Forger forger;
    REQUIRE_FORGER(forger);
    constexpr int kRate = 200;
    constexpr int kFrames = 600;
    using Clock = FrameWatch::Clock;
    struct Side {
        const StreamCase* c = nullptr;
        Peers peers;
        std::unique_ptr<Peer> relay;
        std::unique_ptr<FrameWatch> to_joiner;  // what the host sends the joiner, before the relay
        int host = -1, face = -1;  // the host's port, and the relay's, where it sees the joiner
        Clock::time_point start, end;
        bool started = false, ended = false;
        ~Side() {
            show(peers);
            if (relay) relay->kill();
        }
    };
    const std::size_t n = cases.size() * static_cast<std::size_t>(copies);
    std::vector<Side> sides(n);
    // 12 s at the game's pace; the machines end by themselves within a minute, the relays 15 s
    // after.
    const std::vector<std::string> common = {"--machines", "2", "--frames", std::to_string(kFrames),
                                             "--paced", "--limit-ms", "60000"};
    for (std::size_t i = 0; i < n; ++i) {
        Side& s = sides[i];
        s.c = &cases[i % cases.size()];
        s.host = free_udp_port();
        std::vector<std::string> h = {"--host", std::to_string(s.host), "--delay", "8", "--seed", "400"};
        h.insert(h.end(), common.begin(), common.end());
        s.peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, h));
        ASSERT_NE(s.peers[0]->wait_for("ready", kWait), "") << s.c->name;
        const int copy = static_cast<int>(i / cases.size());
        std::vector<std::string> r = {"--listen",  "0",
                                      "--target",  "127.0.0.1:" + std::to_string(s.host),
                                      "--seed",    std::to_string(seed + copy),
                                      "--seconds", "75"};
        r.insert(r.end(), relay.begin(), relay.end());
        s.relay = std::make_unique<Peer>(FIREPIT_RELAY, r);
        const std::string listen = s.relay->wait_for("", kWait);
        ASSERT_NE(listen, "") << s.c->name;
        s.face = std::stoi(listen);
        s.to_joiner = std::make_unique<FrameWatch>(s.host, s.face);
        ASSERT_TRUE(s.to_joiner->permitted());
    }
    // The joiners go once every host and relay is up, so that each start is read as it comes.
    for (Side& s : sides) {
        std::vector<std::string> j = {"--join", "127.0.0.1:" + std::to_string(s.face), "--seed",
                                      "401"};
        j.insert(j.end(), common.begin(), common.end());
        j.insert(j.end(), s.c->joiner.begin(), s.c->joiner.end());
        s.peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, j));
    }
    // The datagrams go every 5 ms, from a thread of their own, to the matches still playing once
    // all have played a second; each joiner's start and end are read as they come.
    std::vector<std::atomic<bool>> forging(n);
    for (auto& f : forging) f = false;
    std::atomic<bool> stop{false};
    std::atomic<long> forged{0}, unsent{0};
    std::thread forge([&] {
        for (auto next = Clock::now(); !stop; next += std::chrono::microseconds(1000000 / kRate)) {
            std::this_thread::sleep_until(next);
            bool any = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (!forging[i]) continue;
                any = true;
                const Side& s = sides[i];
                if (!forger.send(s.face, s.host, s.c->forge(s.to_joiner->newest()))) ++unsent;
            }
            if (any) ++forged;
        }
    });
    const auto began = Clock::now();
    const auto all = [&](bool Side::*what) {
        return std::all_of(sides.begin(), sides.end(), [what](const Side& s) { return s.*what; });
    };
    while (!all(&Side::ended) && Clock::now() < began + std::chrono::seconds(45)) {
        Clock::time_point last_start = began;
        for (Side& s : sides) {
            Peer& joiner = *s.peers[1];
            if (!s.started && !joiner.wait_for("start", 1).empty()) {
                s.started = true;
                s.start = Clock::now();
            }
            if (s.started && !s.ended && !joiner.wait_for("end", 1).empty()) {
                s.ended = true;
                s.end = Clock::now();
            }
            last_start = std::max(last_start, s.start);
        }
        for (std::size_t i = 0; i < n; ++i) {
            forging[i] = all(&Side::started) && !sides[i].ended &&
                         Clock::now() > last_start + std::chrono::seconds(1);
        }
    }
    stop = true;
    forge.join();
    EXPECT_EQ(unsent, 0) << "datagrams the forger could not send";
    // Each case's frames and seconds over its copies, and what its hosts sent: the last word of
    // each end line, and the frames sent again to the joiner beside those sent once.
    struct Sum {
        double seconds = 0;
        int matches = 0, once = 0, again = 0;
        std::int64_t bytes = 0;
        std::string paces;
    };
    std::vector<Sum> sums(cases.size());
    for (std::size_t i = 0; i < n; ++i) {
        Side& s = sides[i];
        Sum& sum = sums[i % cases.size()];
        SCOPED_TRACE(s.c->name);
        EXPECT_TRUE(s.ended) << "the joiner did not end its match";
        if (s.ended) {
            const double seconds = std::chrono::duration<double>(s.end - s.start).count();
            sum.seconds += seconds;
            sum.matches += 1;
            char one[16];
            std::snprintf(one, sizeof one, "%s%.1f", sum.paces.empty() ? "" : " ", kFrames / seconds);
            sum.paces += one;
        }
        expect_same_end(s.peers, std::to_string(kFrames), 30000);
        for (auto& p : s.peers) {
            EXPECT_EQ(p->find("left"), "");
            EXPECT_EQ(p->find("error"), "");
        }
        const auto w = words(s.peers[0]->find("end"));
        if (!w.empty()) sum.bytes += std::atoll(w.back().c_str());
        std::int64_t newest = -1;
        for (const FrameWatch::Frame& f : s.to_joiner->frames()) {
            (static_cast<std::int64_t>(f.sequence) > newest ? sum.once : sum.again) += 1;
            newest = std::max<std::int64_t>(newest, f.sequence);
        }
    }
    std::vector<double> pace(cases.size(), 0);
    std::string figures;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Sum& sum = sums[c];
        if (sum.seconds > 0) pace[c] = kFrames * sum.matches / sum.seconds;
        char line[300];
        std::snprintf(line, sizeof line,
                      "; %s: %.1f frames a second (%s), the hosts sent %lld bytes, %d frames, %d again",
                      cases[c].name, pace[c], sum.paces.c_str(), static_cast<long long>(sum.bytes),
                      sum.once, sum.again);
        figures += line;
    }
    std::printf("seeds %d-%d, %ld datagrams each%s\n", seed, seed + copies - 1, forged.load(),
                figures.c_str());
    for (std::size_t c = 0; c + 1 < cases.size(); ++c) {
        EXPECT_GE(pace[c], 0.8 * pace.back()) << "the pace under " << cases[c].name;
    }
    for (Side& s : sides) {
        for (auto& p : s.peers) p->finish(kWait);
    }
}

// Our joiner through a relay that loses 2% of what the host sends it: "resend from 0" beside
// junk. Each run of the test (--gtest_repeat) takes the next seed for the relays' losses.
TEST(ForgedRequest, AStreamBesideARealLossKeepsThePaceOfJunk) {
    static int runs = 0;
    play_beside_streams({{"requests", from_zero, {}}, {"junk", junk, {}}},
                        {"--drop-way", "from:0.02"}, 40 + runs++, 1);
}

// A joiner of the base protocol alone, which never acknowledges and asks for a gap once,
// through a relay that loses 5% both ways (but for the first datagrams, its admission, whose
// loss it would never ask for again). The streams: "resend from 0", which needs no sight of
// the traffic; and, from a forger that sees the newest frame N the host sent, requests for the
// 64 frames from N-24 (they reach the newest, as a request after a silence does) and for the
// 16 frames from N-24 (a gap, as one that lacks them and holds later frames asks). Whatever
// the host takes for asked past doubt, the joiners keep the pace of those under junk: four
// matches a case, since one alone keeps within a fifth of another under the same stream only
// six times in seven.
TEST(ForgedRequest, AStreamInAStrictJoinersNameBesideARealLossKeepsThePaceOfJunk) {
    static int runs = 0;
    const auto behind = [](std::uint32_t count) {
        return [count](std::int64_t newest) {
            return resend_run(static_cast<std::uint32_t>(std::max<std::int64_t>(newest - 24, 0)),
                              count);
        };
    };
    const std::vector<std::string> strict = {"--strict"};
    play_beside_streams({{"from 0", from_zero, strict},
                         {"64 from N-24", behind(64), strict},
                         {"16 from N-24", behind(16), strict},
                         {"junk", junk, strict}},
                        {"--drop", "0.05", "--spare", "1:40"}, 60 + 4 * runs++, 4);
}

#endif

}  // namespace
}  // namespace nettest

#endif
