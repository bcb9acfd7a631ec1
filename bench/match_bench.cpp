// Network matches between processes of the test peer program on loopback, paced at the game's
// 50 frames per second:
//   - the share of lock-step frames that advance on schedule (no more room steps after the
//     frame before than a frame's share, so not held up by a missing input or by the pacing)
//     on the host and on the joiners, when every datagram of the match crosses a lossy relay
//     with delay and jitter, for two and for four machines;
//   - the bytes per second each machine of a four-player match sends, directly on loopback (and
//     that match's frames on schedule, with nothing between the machines).
// A match that does not finish, or that desyncs or drops a machine, is reported as an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "child.h"

namespace {

using bench::Child;
using bench::numbers_after_word;

constexpr int kFrames = 500;         // ten seconds of play at 50 frames per second
constexpr int kFramesPerSecond = 50;
constexpr int kLimitMs = 45000;      // each machine gives up on its own after this
constexpr int kStartMs = 10000;      // for a process to say it is listening or admitted
constexpr int kJoinAttempts = 3;

// What one machine says at the end of its match.
struct Machine {
    double frames = 0, on_time = 0, bytes = 0;
};

struct Match {
    std::vector<Machine> machines;  // the host first
    std::string failure;
};

// A match of `machines` machines; with a relay, every datagram crosses it (it routes between
// the machines like a router), losing `loss` of them and delaying each by 5 ms plus up to
// 10 ms of jitter.
Match play(int machines, double loss, bool through_relay) {
    Match m;
    std::vector<std::unique_ptr<Child>> peers;
    peers.push_back(std::make_unique<Child>(std::vector<std::string>{
        FIREPIT_NETPEER, "--host", "0", "--machines", std::to_string(machines), "--frames",
        std::to_string(kFrames), "--paced", "--delay", "4", "--limit-ms",
        std::to_string(kLimitMs)}));
    const std::vector<double> port = numbers_after_word(peers[0]->wait_for("ready", kStartMs));
    if (port.empty()) {
        m.failure = "the host did not start";
        return m;
    }
    std::string at = "127.0.0.1:" + std::to_string(static_cast<int>(port[0]));
    std::unique_ptr<Child> relay;
    if (through_relay) {
        relay = std::make_unique<Child>(std::vector<std::string>{
            FIREPIT_RELAY, "--listen", "0", "--target", at, "--nat", "--seed", "7", "--drop",
            std::to_string(loss), "--delay", "5", "--jitter", "10", "--seconds",
            std::to_string(kLimitMs / 1000 + 10)});
        const std::string listen = relay->wait_for("", kStartMs);
        if (listen.empty()) {
            m.failure = "the relay did not start";
            return m;
        }
        at = "127.0.0.1:" + listen;
    }
    // A join whose request or answer the relay lost ends with an error; the player asks
    // again, as one would from the join page.
    for (int j = 1; j < machines; ++j) {
        bool admitted = false;
        for (int attempt = 0; attempt < kJoinAttempts && !admitted; ++attempt) {
            auto joiner = std::make_unique<Child>(std::vector<std::string>{
                FIREPIT_NETPEER, "--join", at, "--frames", std::to_string(kFrames), "--paced",
                "--limit-ms", std::to_string(kLimitMs), "--seed", std::to_string(j + 1)});
            admitted = joiner->wait_for({"uid", "error"}, kStartMs).rfind("uid", 0) == 0;
            if (admitted) peers.push_back(std::move(joiner));
        }
        if (!admitted) {
            m.failure = "a joiner was not admitted in " + std::to_string(kJoinAttempts) + " tries";
            return m;
        }
    }
    for (size_t i = 0; i < peers.size(); ++i) {
        Child& p = *peers[i];
        const std::string who = i == 0 ? "the host" : "joiner " + std::to_string(i);
        const std::string last = p.wait_for({"end", "error"}, kLimitMs + 5000);
        const std::vector<double> schedule = numbers_after_word(p.wait_for("schedule", 0));
        const std::vector<double> end = numbers_after_word(last);
        // What happens after a machine's last frame (the others ending their match and
        // leaving it) is no fault of the match.
        for (const std::string& l : p.lines()) {
            if (l.rfind("end", 0) == 0) break;
            if (m.failure.empty() && (l.rfind("desync", 0) == 0 || l.rfind("left", 0) == 0)) {
                m.failure = who + " said \"" + l + "\" during the match";
            }
        }
        if (end.size() < 3 || schedule.size() < 2) {
            if (m.failure.empty()) {
                m.failure = who + (last.empty() ? " did not finish" : " ended: " + last);
            }
            continue;
        }
        m.machines.push_back({schedule[0], schedule[1], end[2]});
    }
    return m;
}

// The host's share of frames on schedule, the joiners' together, and the worst joiner's.
void count_on_schedule(benchmark::State& state, const Match& m) {
    const Machine& host = m.machines[0];
    double frames = 0, on_time = 0, worst = 1;
    for (size_t i = 1; i < m.machines.size(); ++i) {
        frames += m.machines[i].frames;
        on_time += m.machines[i].on_time;
        worst = std::min(worst, m.machines[i].on_time / std::max(1.0, m.machines[i].frames));
    }
    state.counters["host_on_schedule"] = host.on_time / std::max(1.0, host.frames);
    state.counters["joiners_on_schedule"] = on_time / std::max(1.0, frames);
    state.counters["worst_joiner_on_schedule"] = worst;
}

void BM_MatchFramesOnSchedule(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100;
    const int machines = static_cast<int>(state.range(1));
    Match m;
    for (auto _ : state) m = play(machines, loss, true);
    if (!m.failure.empty()) {
        state.SkipWithError(m.failure.c_str());
        return;
    }
    count_on_schedule(state, m);
}
BENCHMARK(BM_MatchFramesOnSchedule)
    ->ArgNames({"loss_percent", "machines"})
    ->ArgsProduct({{0, 2, 5}, {2, 4}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Four machines directly on loopback: what each sends per second of play.
void BM_MatchBytesPerPeer(benchmark::State& state) {
    Match m;
    for (auto _ : state) m = play(4, 0, false);
    if (!m.failure.empty()) {
        state.SkipWithError(m.failure.c_str());
        return;
    }
    constexpr double seconds = static_cast<double>(kFrames) / kFramesPerSecond;
    double all = 0, joiners = 0;
    for (size_t i = 0; i < m.machines.size(); ++i) {
        all += m.machines[i].bytes;
        if (i > 0) joiners += m.machines[i].bytes;
    }
    // Frames on schedule with nothing between the machines, beside those through the relay.
    count_on_schedule(state, m);
    state.counters["bytes_per_s_per_peer"] = all / 4 / seconds;
    state.counters["host_bytes_per_s"] = m.machines[0].bytes / seconds;
    state.counters["joiner_bytes_per_s"] = joiners / 3 / seconds;
}
BENCHMARK(BM_MatchBytesPerPeer)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
