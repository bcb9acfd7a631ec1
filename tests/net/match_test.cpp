// Whole matches between processes of the test peer program on loopback: admission and the
// mesh, the refusals and time-outs a joiner sees, a host gone from its lobby, and matches
// that must end alike on every machine, with chat, a machine that leaves and one that dies.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/matches.h"

#ifdef FIREPIT_NETPEER

namespace nettest {
namespace {

TEST(Match, HostAndThreeJoinersMeshAndMeasure) {
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(start_match(m, 3, {"--frames", "50"}));
    Peers& peers = m.peers;
    for (size_t i = 1; i < peers.size(); ++i) {
        EXPECT_EQ(peers[i]->find("uid"), "uid " + std::to_string(i + 1));
    }
    // Each machine starts with the same slot table and the same generator state, links to
    // the three others, each measured.
    std::set<std::string> slots, starts;
    for (auto& p : peers) {
        slots.insert(p->wait_for("slots", kWait));
        starts.insert(p->wait_for("start", kWait));
        const std::vector<std::string> links = p->all("links 3");
        ASSERT_FALSE(links.empty());
        for (const std::string& w : words(links.back())) EXPECT_EQ(w.find(":-1"), std::string::npos);
    }
    EXPECT_EQ(slots.size(), 1u);
    EXPECT_EQ(*slots.begin(), "slots 1 2 3 4");
    EXPECT_EQ(starts.size(), 1u);
    for (auto& p : peers) p->finish(kWait);
}

// A joiner on the bare wire (it acknowledges nothing and says nothing unasked) is seated by its
// answer to the first trip-time probe, measures its links and plays the match alike: alone
// with the host, and beside one of our joiners, before it or after it.
TEST(Match, AJoinerOnTheBareWireIsSeatedAndPlaysAlike) {
    const std::vector<std::vector<std::vector<std::string>>> lineups = {
        {{}, {"--strict"}},
        {{}, {"--strict"}, {}},
        {{}, {}, {"--strict"}},
    };
    for (const auto& own : lineups) {
        SCOPED_TRACE(own.size() == 2 ? "alone" : own[1].empty() ? "second" : "first");
        Match m;
        const ShowOnExit shown{m.peers};
        const int joiners = static_cast<int>(own.size()) - 1;
        ASSERT_NO_FATAL_FAILURE(
            start_match(m, joiners, {"--frames", "300", "--limit-ms", "20000"}, own));
        expect_same_end(m.peers, "300", 10000);
        for (auto& p : m.peers) EXPECT_EQ(p->find("left"), "");
    }
}

// Our joiner under a host that is a machine of the base protocol alone, every datagram
// crossing the relay, which loses chosen datagrams once: such a host asks for no frame while
// it has taken fewer than two, and for each gap once. Our joiner's frames 1 and 2 (its slot
// alias and its answer to the first trip-time probe) lost, or a later frame and then the
// host's first request for it: the match is played to its end alike on both all the same.
TEST(Match, OurJoinerUnderAStrictHostRecoversItsLostFrames) {
    struct Case {
        const char* name;
        std::vector<std::string> losses;
    };
    const std::vector<Case> cases = {
        {"our frames 1 and 2", {"--drop-once", "to:171:1", "--drop-once", "to:171:2"}},
        {"the host's first request", {"--drop-once", "to:171:3", "--drop-once", "from:request"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match m;
        const ShowOnExit shown{m.peers};
        ASSERT_NO_FATAL_FAILURE(start_match(m, 1, {"--frames", "300", "--limit-ms", "30000"},
                                            {{"--strict"}, {}}, Lossy{c.losses, 40}));
        expect_same_end(m.peers, "300", 30000);
        for (auto& p : m.peers) EXPECT_EQ(p->find("error"), "");
        for (auto& p : m.peers) p->finish(kWait);
    }
}

// Three machines under a strict host, two of them ours, one of which stands still for 4 s
// (SIGSTOP, then SIGCONT) in the middle of the match: all three end alike, nobody is let go,
// and the host sent no silence report or verdict of ours (the relay between them says what
// crossed it).
TEST(Match, OneOfOursStoppedUnderAStrictHostPlaysOnAlike) {
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(start_match(
        m, 2, {"--frames", "1000", "--paced", "--limit-ms", "60000"}, {{"--strict"}, {}, {}},
        Lossy{{"--watch", "247,248"}, 90}));
    for (auto& p : m.peers) ASSERT_NE(p->wait_for("start", kWait), "");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_EQ(kill(m.peers[2]->pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_EQ(kill(m.peers[2]->pid(), SIGCONT), 0);
    expect_same_end(m.peers, "1000", 60000);
    for (auto& p : m.peers) EXPECT_EQ(p->find("left"), "");
    EXPECT_EQ(m.relay->find("carried from"), "") << "the strict host sent ours";
    for (auto& p : m.peers) p->finish(kWait);
}

// Our host, one of our joiners and a strict joiner (it takes no verdict of ours); our joiner
// dies (kill -9) mid-match. The strict joiner is told in words it takes in a match (the end of
// the flow, then the error) and leaves; the host lets our dead joiner go and plays on.
TEST(Match, AStrictJoinerIsToldWhenAMachineDiesAndLeaves) {
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(start_match(m, 2, {"--frames", "2000", "--limit-ms", "60000"},
                                        {{}, {"--hang-at", "300"}, {"--strict"}}));
    ASSERT_NE(m.peers[1]->wait_for("hung", kPlay), "");
    m.peers[1]->kill();
    const std::string left = m.peers[0]->wait_for("left", kPlay);
    ASSERT_NE(left, "");
    EXPECT_EQ(words(left)[2], "1");
    const std::string error = m.peers[2]->wait_for("error", kPlay);
    EXPECT_NE(error, "");
    EXPECT_NE(error, "error time_limit");
    EXPECT_EQ(m.peers[2]->find("end"), "");
    const std::string end = m.peers[0]->wait_for("end", kPlay);
    ASSERT_NE(end, "");
    EXPECT_EQ(words(end)[1], "2000");
    for (auto& p : m.peers) p->finish(kWait);
}

// Over streams each client listens for those who join after it (one port, opened on the first
// newcomer) and connects to those before it; the mesh is whole and the match ends alike.
TEST(Match, FourMachinesOverStreamsMeshAndPlayAlike) {
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(start_match(m, 3, {"--tcp", "--frames", "500"}, {{}, {"--chat", "50:streams"}}));
    for (auto& p : m.peers) {
        ASSERT_NE(p->wait_for("start", kWait), "");
        const std::vector<std::string> links = p->all("links 3");
        ASSERT_FALSE(links.empty());
        for (const std::string& w : words(links.back())) EXPECT_EQ(w.find(":-1"), std::string::npos);
        EXPECT_EQ(p->find("slots"), "slots 1 2 3 4");
    }
    expect_same_end(m.peers, "500");
    for (auto& p : m.peers) EXPECT_EQ(p->find("chat"), "chat 59 1 streams");
    for (auto& p : m.peers) p->finish(kWait);
}

TEST(Match, FourMachinesPlayTenThousandFramesAlike) {
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(start_match(
        m, 3, {"--frames", "10000", "--limit-ms", "150000"},
        {{"--chat", "100:hello from the host"}, {}, {"--chat", "2000:gg"}}));
    Peers& peers = m.peers;
    expect_same_end(peers, "10000");
    for (auto& p : peers) {
        // Sent in frame 100, the line rides in the state played 8 frames after the next poll.
        EXPECT_EQ(p->find("chat"), "chat 109 0 hello from the host");
        EXPECT_EQ(p->all("chat").back(), "chat 2009 2 gg");
        EXPECT_EQ(p->all("chat").size(), 2u);
    }
    for (auto& p : peers) p->finish(kWait);
}

// Two machines with a lossy relay between them: datagrams dropped, repeated, held back,
// damaged and delayed with jitter; the match still ends alike on both.
TEST(Match, TwoMachinesThroughALossyRelayPlayAlike) {
    const int port = free_udp_port();
    Peers peers;
    const ShowOnExit shown{peers};
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER, std::vector<std::string>{"--host", std::to_string(port), "--machines",
                                                  "2", "--frames", "10000", "--delay", "8",
                                                  "--limit-ms", "200000"}));
    ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
    Peer relay(FIREPIT_RELAY, {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(port),
                               "--seed", "11", "--drop", "0.05", "--dup", "0.02", "--reorder",
                               "0.02", "--corrupt", "0.01", "--delay", "2", "--jitter", "4",
                               "--seconds", "200"});
    const std::string listen = relay.wait_for("", kWait);
    ASSERT_NE(listen, "");
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER,
        std::vector<std::string>{"--join", "127.0.0.1:" + listen, "--frames", "10000",
                                 "--limit-ms", "200000", "--seed", "9", "--chat", "500:lossy"}));
    expect_same_end(peers, "10000");
    for (auto& p : peers) EXPECT_EQ(p->find("chat"), "chat 509 1 lossy");
    for (auto& p : peers) p->finish(kWait);
    relay.kill();
}

// Machines of the base protocol alone beside ours, every datagram crossing the lossy relay
// (5% dropped, and the rest of its usual spoiling): a strict joiner beside one of ours, a
// strict host, and our host with three players of its own (three states a frame to a strict
// joiner, which never shows it receives, so all our host sends it again stays within three
// times what it sends us). Each match ends alike everywhere, nobody let go.
TEST(Match, StrictMachinesPlayBesideOursThroughLoss) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> own;
    };
    const std::vector<Case> cases = {
        {"a strict joiner beside ours", {{}, {"--strict"}, {}}},
        {"a strict host", {{"--strict"}, {}, {}}},
        {"three players on our host, a strict joiner", {{"--players", "3"}, {"--strict"}}},
    };
    int seed = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match m;
        const ShowOnExit shown{m.peers};
        ASSERT_NO_FATAL_FAILURE(start_match(m, static_cast<int>(c.own.size()) - 1,
                                            {"--frames", "600", "--limit-ms", "90000"}, c.own,
                                            lossy(seed++, 100)));
        expect_same_end(m.peers, "600", 90000);
        for (auto& p : m.peers) EXPECT_EQ(p->find("left"), "");
        for (auto& p : m.peers) p->finish(kWait);
    }
}

// Every datagram between four machines crosses the lossy relay. The soak runs play ten
// thousand frames each way (make soak); these are the short runs.
TEST(Match, FourMachinesThroughALossyRelayPlayAlike) {
    four_through_relay(1000, 21);
}

TEST(Match, MachineKilledBehindALossyRelayLeavesAtOneFrameEverywhere) {
    kill_through_relay(1000, 22);
}

TEST(Match, KilledMachineLeavesAtOneFrameEverywhere) {
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(start_match(m, 3, {"--frames", "3000", "--limit-ms", "90000"},
                                        {{}, {}, {"--hang-at", "1000"}}));
    // Machine 3 (slot 2) dies without a word in frame 1000, however fast the machines run.
    kill_one(m, 2, "3000");
    for (auto& p : m.peers) p->finish(kWait);
}

TEST(Match, LeavingMachineGoesAtOneFrameEverywhere) {
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(start_match(m, 2, {"--frames", "1500"}, {{}, {"--leave-at", "700"}, {}}));
    Peers& peers = m.peers;
    std::set<std::string> lefts;
    for (size_t i : {0, 2}) {
        const std::string left = peers[i]->wait_for("left", kPlay);
        ASSERT_NE(left, "");
        lefts.insert(left);
    }
    EXPECT_EQ(lefts.size(), 1u);
    Peers survivors;
    for (size_t i : {0, 2}) survivors.push_back(std::move(peers[i]));
    expect_same_end(survivors, "1500");
    show(survivors);
    for (auto& p : survivors) p->finish(kWait);
}

// The relay drops the first copy of the join request and of the host's first answer: the
// joiner asks again until it hears, whether the answer admits or refuses it, long before it
// would give up.
TEST(Match, LostJoinRequestAndLostAnswerAreSentAgain) {
    const int port = free_udp_port();
    Peer host(FIREPIT_NETPEER, {"--host", std::to_string(port), "--password", "pw",
                                "--machines", "9", "--limit-ms", "60000"});
    ASSERT_NE(host.wait_for("ready", kWait), "");
    struct Case {
        std::string password;
        std::string prefix, line;
    };
    for (const Case& c : std::vector<Case>{{"pw", "uid", "uid 2"},
                                           {"x", "error", "error password_mismatch"}}) {
        Peer relay(FIREPIT_RELAY, {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(port),
                                   "--drop-first-frame", "--seconds", "30"});
        const std::string listen = relay.wait_for("", kWait);
        ASSERT_NE(listen, "");
        Peer joiner(FIREPIT_NETPEER, {"--join", "127.0.0.1:" + listen, "--password", c.password,
                                      "--limit-ms", "30000"});
        EXPECT_EQ(joiner.wait_for(c.prefix, kWait), c.line) << c.password;
        EXPECT_EQ(joiner.find("error connection_timeout"), "");
        joiner.kill();
        relay.kill();
    }
    host.kill();
}

// A joiner waiting in the lobby hears that its host is gone: a host killed without a word is
// timed out; a host that lets the joiner go for its silence (the joiner stood still for longer
// than the limit) tells it so.
TEST(Match, AJoinerInTheLobbyHearsItsHostIsGone) {
    for (const bool killed : {true, false}) {
        const int port = free_udp_port();
        Peer host(FIREPIT_NETPEER, {"--host", std::to_string(port), "--machines", "9",
                                    "--limit-ms", "30000"});
        ASSERT_NE(host.wait_for("ready", kWait), "");
        Peer joiner(FIREPIT_NETPEER,
                    {"--join", "127.0.0.1:" + std::to_string(port), "--limit-ms", "30000"});
        ASSERT_NE(joiner.wait_for("uid", kWait), "");
        // Seated: the host counts it among its links (a joiner lists its host once let in).
        ASSERT_NE(host.wait_for("links 1 ", kWait), "");
        ASSERT_NE(joiner.wait_for("links", kWait), "");
        const auto t0 = std::chrono::steady_clock::now();
        if (killed) {
            host.kill();
        } else {
            // Stopped well past the limit, so the host's word is waiting for it when it goes on
            // however late a busy machine lets the host judge.
            kill(joiner.pid(), SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(9000));
            kill(joiner.pid(), SIGCONT);
        }
        EXPECT_EQ(joiner.wait_for("error", 12000),
                  killed ? "error connection_timeout" : "error dropped_by_host");
        if (killed) {
            // Not at once, but a silence limit after the host's last word, which came a
            // moment before the kill.
            EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(6000));
        }
        joiner.finish(kWait);
        host.kill();
    }
}

TEST(Match, JoinerToASilentPortTimesOutOnce) {
    // Held by the test, so no other program on the machine can take the port and answer.
    const testproc::SilentPort silent;
    // Before the joiner starts: its own clock starts later, however the machine schedules the
    // two processes.
    const auto t0 = std::chrono::steady_clock::now();
    Peer joiner(FIREPIT_NETPEER, {"--join", "127.0.0.1:" + std::to_string(silent.port())});
    EXPECT_EQ(joiner.wait_for("error", 15000), "error connection_timeout");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - t0)
                        .count();
    EXPECT_GE(ms, 7000);
    joiner.finish(kWait);
    EXPECT_EQ(joiner.all("error").size(), 1u);
}

}  // namespace
}  // namespace nettest

#endif

#ifdef FIREPIT_NETPEER
namespace nettest {
namespace {

// Each refusal, in the order the host checks: the joiner's game hears the right key.
TEST(Match, RefusalsReachTheJoinerAsTheirKeys) {
    const int port = free_udp_port();
    Peer host(FIREPIT_NETPEER, {"--host", std::to_string(port), "--password", "pw", "--slots",
                                "2", "--machines", "9", "--limit-ms", "60000"});
    ASSERT_NE(host.wait_for("ready", kWait), "");
    const std::string at = "127.0.0.1:" + std::to_string(port);
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases = {
        // A wrong name outranks a wrong version and a wrong password.
        {{"--game-name", "Other", "--game-version", "1", "--password", "x"}, "error game_mismatch"},
        {{"--game-version", "1", "--password", "x"}, "error version_mismatch"},
        {{"--password", "x"}, "error password_mismatch"},
        {{"--password", "pw"}, "uid 2"},
        {{"--password", "pw"}, "error server_full"},
    };
    std::vector<std::unique_ptr<Peer>> joiners;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--join", at, "--limit-ms", "30000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        joiners.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, args));
        const std::string prefix = c.line.substr(0, c.line.find(' '));
        EXPECT_EQ(joiners.back()->wait_for(prefix, kWait), c.line);
    }
    for (auto& j : joiners) j->finish(1000);
    host.finish(100);

    // A host whose match runs turns everyone away.
    const int busy_port = free_udp_port();
    Peer busy(FIREPIT_NETPEER, {"--host", std::to_string(busy_port), "--machines", "1",
                                "--frames", "100000", "--limit-ms", "30000"});
    ASSERT_NE(busy.wait_for("start", kWait), "");
    Peer late(FIREPIT_NETPEER,
              {"--join", "127.0.0.1:" + std::to_string(busy_port), "--limit-ms", "30000"});
    EXPECT_EQ(late.wait_for("error", kWait), "error game_in_progress");
    late.finish(1000);
    busy.kill();
}

}  // namespace
}  // namespace nettest
#endif
