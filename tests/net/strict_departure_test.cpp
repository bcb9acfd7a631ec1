// Departures in a match beside a machine of the base protocol alone (netpeer --strict), which
// takes no verdict of ours and removes a machine only on its own leaving notice, at whatever
// frame it reads it. A departure our host decides never splits the match: the strict machine
// is let go with the departed one, and told; our machines play on alike. A machine that
// leaves on purpose is the base protocol's own case: the strict machine may apply it at
// another frame than ours, and the desync check then parts the two sides cleanly.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/matches.h"
#include "net/silence.h"

#ifdef FIREPIT_NETPEER

namespace nettest {
namespace {

using Clock = std::chrono::steady_clock;

// Reads every machine's lines side by side, so each line is stamped with when it came (to a
// tick of 20 ms), whichever machine the test waits on.
class Stamps {
  public:
    explicit Stamps(Peers& peers) : peers_(peers), at_(peers.size()) {}

    // Reads for ms or until the machine has said a line that passes; when it first did.
    std::optional<Clock::time_point> wait_if(size_t machine,
                                             const std::function<bool(const std::string&)>& pass,
                                             int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            pump();
            if (peers_[machine]) {
                const auto& lines = peers_[machine]->lines;
                for (size_t i = 0; i < at_[machine].size(); ++i) {
                    if (pass(lines[i])) return at_[machine][i];
                }
            }
            if (Clock::now() > until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::optional<Clock::time_point> wait(size_t machine, const std::string& prefix, int ms) {
        return wait_if(machine, [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, ms);
    }
    // Reads for ms.
    void read_for(Clock::duration d) {
        wait_if(0, [](const std::string&) { return false; },
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
    }

  private:
    void pump() {
        for (size_t i = 0; i < peers_.size(); ++i) {
            if (!peers_[i]) continue;
            peers_[i]->out.pump(0);
            const auto now = Clock::now();
            while (at_[i].size() < peers_[i]->lines.size()) at_[i].push_back(now);
        }
    }
    Peers& peers_;
    std::vector<std::vector<Clock::time_point>> at_;  // per machine, per line
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A stop long enough that our host decides the departure while the machine stands still,
// whatever the limits are: it is silent past the limit, and the verdict's wait runs out.
constexpr int kStopMs = static_cast<int>(dp_net_silence_limit + dp_net_silence_verdict_wait) + 2000;

struct Case {
    const char* what;
    std::vector<std::vector<std::string>> own;  // per machine, in the order of joining
    size_t victim;                              // killed at its hang, or stopped
    bool stop;                                  // SIGSTOP for kStopMs, else SIGKILL
    bool lossy;
};

// Our host, our joiners and one strict joiner (the last); the victim dies or stands still
// in the match.
void departure_beside_a_strict_joiner(const Case& c, int seed) {
    SCOPED_TRACE(c.what);
    const int frames = 1000;
    const int limit = 90;  // s
    const std::string f = std::to_string(frames);
    Match m;
    const ShowOnExit shown{m.peers};
    const size_t strict = c.own.size() - 1;
    std::optional<Lossy> through;
    if (c.lossy) {
        through = lossy(seed, limit + 30);
        // The strict joiner says its join request once, as the base protocol has it: the relay
        // spoils none of the first datagrams between it and the host.
        through->args.insert(through->args.end(), {"--spare", std::to_string(strict) + ":40"});
    }
    ASSERT_NO_FATAL_FAILURE(start_match(
        m, static_cast<int>(c.own.size()) - 1,
        {"--frames", f, "--paced", "--limit-ms", std::to_string(limit * 1000)}, c.own, through));
    Stamps stamps(m.peers);
    for (auto& p : m.peers) ASSERT_NE(p->wait_for("start", kWait), "");
    Clock::time_point death;
    if (c.stop) {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        ASSERT_EQ(kill(m.peers[c.victim]->pid(), SIGSTOP), 0);
        death = Clock::now();
    } else {
        ASSERT_NE(m.peers[c.victim]->wait_for("hung", kPlay), "");
        m.peers[c.victim]->kill();
        death = Clock::now();
    }
    // The host decides: the victim and the strict machine leave, each at one frame on every
    // machine of ours.
    const auto decided = stamps.wait(0, "left", 30000);
    ASSERT_TRUE(decided) << "the host never let the victim go";
    const double played_on = seconds(*decided - death);
    if (c.stop) {
        stamps.read_for(std::chrono::milliseconds(kStopMs) - (Clock::now() - death));
        ASSERT_EQ(kill(m.peers[c.victim]->pid(), SIGCONT), 0);
    }
    // The strict joiner hears it was let go, and ends.
    const auto told = stamps.wait(strict, "error", 30000);
    ASSERT_TRUE(told) << "the strict joiner was never told";
    EXPECT_EQ(m.peers[strict]->find("error"), "error dropped_by_host");
    EXPECT_LE(seconds(*told - *decided), 15.0);
    // It was let go as the departure was decided, not later for a silence of its own (it stood
    // waiting for the departed machine's inputs): the host lets its players go at once.
    const auto strict_left = stamps.wait_if(
        0, [&](const std::string& l) { return l.starts_with("left ") && words(l)[2] == std::to_string(strict); },
        30000);
    ASSERT_TRUE(strict_left) << "the host never let the strict joiner go";
    EXPECT_LT(seconds(*strict_left - *decided), dp_net_silence_limit / 2000);
    EXPECT_EQ(m.peers[strict]->finish(kWait), 0);
    std::printf("%s: the host let the victim go %.1f s after its %s, the strict joiner %.1f s "
                "after that; the strict joiner was told %.1f s after that\n",
                c.what, played_on, c.stop ? "stop" : "death", seconds(*strict_left - *decided),
                seconds(*told - *decided));
    EXPECT_LE(played_on, 15.0);
    if (c.stop) {
        // The stopped machine was let go too, and hears it once it goes on.
        const auto heard = stamps.wait(c.victim, "error", 30000);
        ASSERT_TRUE(heard) << "the stopped joiner was never told";
        EXPECT_EQ(m.peers[c.victim]->find("error"), "error dropped_by_host");
        EXPECT_EQ(m.peers[c.victim]->finish(kWait), 0);
    }
    // Our machines that play on let both go, each at one frame, and end alike.
    Peers ours;
    std::set<std::vector<std::string>> lefts;
    for (size_t i = 0; i < m.peers.size(); ++i) {
        if (i == c.victim || i == strict) continue;
        ASSERT_NE(m.peers[i]->wait_for("end", kPlay), "");
        const std::vector<std::string> l = m.peers[i]->all("left");
        std::set<std::string> slots;
        for (const std::string& s : l) slots.insert(words(s)[2]);
        EXPECT_EQ(slots, (std::set<std::string>{std::to_string(c.victim), std::to_string(strict)}));
        lefts.insert(l);
        ours.push_back(std::move(m.peers[i]));
    }
    EXPECT_EQ(lefts.size(), 1u) << "each left at one frame on every machine of ours";
    expect_same_end(ours, f, kWait);
    for (auto& p : m.peers) {
        if (p) {
            EXPECT_EQ(p->find("desync"), "");
        }
    }
    for (auto& p : ours) EXPECT_EQ(p->find("desync"), "");
    for (auto& p : ours) EXPECT_EQ(p->finish(kWait), 0);
    show(ours);
}

TEST(StrictDeparture, AStrictJoinerIsLetGoWithTheDeparted) {
    const std::vector<Case> cases = {
        {"our joiner killed", {{}, {"--hang-at", "250"}, {"--strict"}}, 1, false, false},
        {"our joiner stopped", {{}, {}, {"--strict"}}, 1, true, false},
        {"our first joiner killed beside our second",
         {{}, {"--hang-at", "250"}, {}, {"--strict"}}, 1, false, false},
    };
    for (const Case& c : cases) departure_beside_a_strict_joiner(c, 0);
}

TEST(StrictDeparture, AStrictJoinerIsLetGoWithTheDepartedThroughLoss) {
    const std::vector<Case> cases = {
        {"our joiner killed, through loss", {{}, {"--hang-at", "250"}, {"--strict"}}, 1, false, true},
        {"our joiner stopped beside our second, through loss",
         {{}, {}, {}, {"--strict"}}, 1, true, true},
    };
    int seed = 61;
    for (const Case& c : cases) departure_beside_a_strict_joiner(c, seed++);
}

// Our joiner leaves on purpose beside a strict joiner: our host lets it go at its last frame
// plus the delay, the strict joiner on receipt of its notice, wherever it stands. Where the
// two frames differ the sides part: each drops the other and plays on alone to its end;
// nobody waits for ever, nobody is left hanging. Where they agree the match ends alike.
// Through loss the strict joiner may stand still for the leaver's lost last frames, and is
// let go, told.
void leave_beside_a_strict_joiner(std::optional<Lossy> through) {
    if (through) through->args.insert(through->args.end(), {"--spare", "2:40"});
    const int frames = 1000;
    const int limit = 60;  // s
    const std::string f = std::to_string(frames);
    Match m;
    const ShowOnExit shown{m.peers};
    ASSERT_NO_FATAL_FAILURE(start_match(
        m, 2, {"--frames", f, "--paced", "--limit-ms", std::to_string(limit * 1000)},
        {{}, {"--leave-at", "300"}, {"--strict"}}, through));
    for (auto& p : m.peers) ASSERT_NE(p->wait_for("start", kWait), "");
    EXPECT_EQ(m.peers[1]->finish(kPlay), 0);
    EXPECT_NE(m.peers[0]->wait_for("left", kPlay), "");
    std::vector<std::string> ends;
    for (size_t i : {0, 2}) {
        const std::string end = m.peers[i]->wait_for("end", kPlay);
        if (i == 2 && through && end.empty()) {
            // Through loss the leaver's last frames may never reach the strict joiner: the
            // leaver is gone and sends nothing again, so it stands still, as the base protocol
            // has it, and our host lets it go and tells it, having played on alone.
            EXPECT_EQ(m.peers[2]->find("error"), "error dropped_by_host");
            EXPECT_EQ(m.peers[2]->finish(kWait), 0);
            std::printf("the strict joiner lost the leaver's last frames and was let go\n");
            return;
        }
        EXPECT_NE(end, "") << "machine " << i << " did not play to its end";
        ends.push_back(end.empty() ? "" : words(end)[1] + " " + words(end)[2]);
        EXPECT_EQ(m.peers[i]->find("error"), "");
    }
    const bool parted = !m.peers[0]->find("desync").empty() || !m.peers[2]->find("desync").empty();
    std::printf("%s\n", parted ? "the sides parted" : "the sides agreed");
    if (parted) {
        // Each side dropped the other: by the desync check, or, on our host, by the strict
        // joiner's own leaving notice, which can come before any check shows the parting.
        const auto dropped = [](Peer& p, int slot) {
            for (const std::string& l : p.all("left")) {
                if (words(l)[2] == std::to_string(slot)) return true;
            }
            return !p.find("desync").empty();
        };
        EXPECT_TRUE(dropped(*m.peers[0], 2)) << "our host never dropped the strict joiner";
        EXPECT_TRUE(dropped(*m.peers[2], 0)) << "the strict joiner never dropped our host";
    } else {
        EXPECT_EQ(ends[0], ends[1]);
    }
    for (size_t i : {0, 2}) EXPECT_EQ(m.peers[i]->finish(kWait), 0);
}

TEST(StrictDeparture, ALeaveOnPurposeBesideAStrictJoinerPartsCleanly) {
    leave_beside_a_strict_joiner(std::nullopt);
    leave_beside_a_strict_joiner(lossy(71, 90));
}

}  // namespace
}  // namespace nettest

#endif
