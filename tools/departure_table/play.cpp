#include "play.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>

namespace departures {
namespace {

// The usual spoiling of the soak runs: 5% dropped, 2% repeated, 2% held back, 1% damaged,
// 2-6 ms late. It starts with the match (--calm until SIGUSR2): the table plays departures,
// and a machine of the base protocol never asks again for an admission or a hello lost.
std::vector<std::string> spoiling(int seed) {
    return {"--seed", std::to_string(seed), "--drop", "0.05", "--dup", "0.02", "--reorder",
            "0.02", "--corrupt", "0.01", "--delay", "2", "--jitter", "4", "--calm"};
}

// The cuts, each to start when the relay gets SIGUSR1. Faces: 0 the host, then the joiners in
// the order they join (each joins once the one before it is in).
std::vector<std::string> cuts(const Row& r) {
    if (!is_cut(r.event)) return {};
    const std::string t = std::to_string(r.target), p = std::to_string(cut_partner(r));
    std::vector<std::string> a = {"--cut", t + ":" + p};
    if (r.event == Event::cut_two) a.insert(a.end(), {"--cut", p + ":" + t});
    return a;
}

std::string trace_file(const Setup& s, const Row& r, const std::string& who) {
    if (s.traces.empty()) return "";
    return s.traces + "/row" + std::to_string(r.id) + "-" + std::to_string(s.repeat) + "-" +
           who + ".txt";
}

std::string word(const std::string& line, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        at = line.find(' ', at);
        if (at == std::string::npos) return "";
        ++at;
    }
    return line.substr(at, line.find(' ', at) - at);
}

}  // namespace

double base_recovery_ms(double rtt_ms) {
    return 3 * std::max(rtt_ms, 0.0) + 1000;
}

Record play_row(const Row& row, const Setup& setup) {
    Record rec;
    rec.row = row;
    rec.limit_ms = row.lossy ? kLossyLimitMs : kLimitMs;
    Processes ps;
    const int n = static_cast<int>(row.lineup.size());
    std::vector<int> peer;  // the index in `ps` of each machine
    const auto args = [&](int m) {
        std::vector<std::string> a = {"--frames", std::to_string(kFrames), "--paced", "--progress",
                                      "--limit-ms", std::to_string(rec.limit_ms),
                                      "--seed", std::to_string(100 + m),
                                      "--machines", std::to_string(n)};
        if (strict(row, m)) a.push_back("--strict");
        if (row.event == Event::leave && m == row.target) {
            a.insert(a.end(), {"--leave-at", std::to_string(kLeaveFrame)});
        }
        if (!setup.traces.empty()) a.push_back("--trace");
        return a;
    };
    const auto finish = [&] {
        for (int m = 0; m < static_cast<int>(peer.size()); ++m) {
            ps.end(peer[static_cast<std::size_t>(m)]);
            rec.machines.push_back({ps.at(peer[static_cast<std::size_t>(m)]), strict(row, m)});
        }
        rec.all_done_ms = ps.now_ms();
        return rec;
    };
    const double lobby_end = kLobbyMs;

    // The host, on a port the system picks.
    std::vector<std::string> host = args(0);
    host.insert(host.begin(), {"--host", "0"});
    if (row.delay > 0) host.insert(host.begin() + 2, {"--delay", std::to_string(row.delay)});
    peer.push_back(ps.start(setup.netpeer, host, trace_file(setup, row, "H")));
    const Process& h = ps.at(peer[0]);
    if (!ps.until([&] { return h.find("ready") != nullptr || !h.running; }, lobby_end) ||
        !h.find("ready")) {
        rec.setup_failure = "the host did not listen";
        return finish();
    }
    const std::string host_port = word(h.find("ready")->text, 1);
    const int seconds = rec.limit_ms / 1000 + 30;
    std::vector<std::string> r = {"--listen", "0", "--target", "127.0.0.1:" + host_port,
                                  "--nat", "--seconds", std::to_string(seconds)};
    if (row.lossy) {
        const auto s = spoiling(1000 * setup.repeat + row.id);
        r.insert(r.end(), s.begin(), s.end());
    }
    const auto c = cuts(row);
    r.insert(r.end(), c.begin(), c.end());
    const int relay = ps.start(setup.relay, r, trace_file(setup, row, "relay"));
    const Process& rl = ps.at(relay);
    if (!ps.until([&] { return !rl.lines.empty() || !rl.running; }, lobby_end) ||
        rl.lines.empty()) {
        rec.setup_failure = "the relay did not listen";
        return finish();
    }
    const std::string at = "127.0.0.1:" + rl.lines[0].text;
    for (int m = 1; m < n; ++m) {
        std::vector<std::string> j = args(m);
        j.insert(j.begin(), {"--join", at});
        peer.push_back(ps.start(setup.netpeer, j, trace_file(setup, row, machine_name(m))));
        // One at a time: the joiners' faces at the relay and their slots follow this order.
        const Process& p = ps.at(peer.back());
        if (!ps.until([&] { return p.find("uid") != nullptr || !p.running; }, lobby_end) ||
            !p.find("uid")) {
            rec.setup_failure = machine_name(m) + " was not let in";
            return finish();
        }
    }
    const auto started = [&] {
        for (int i : peer) {
            if (!ps.at(i).find("start")) return false;
        }
        return true;
    };
    if (!ps.until(started, lobby_end)) {
        rec.setup_failure = "the match did not start everywhere";
        return finish();
    }
    rec.start_ms = ps.now_ms();
    if (row.lossy) ps.signal(relay, SIGUSR2);

    // The event.
    const int target = peer[static_cast<std::size_t>(row.target)];
    const Process& tp = ps.at(target);
    const double hard_end = rec.limit_ms + kSettleMs;  // every machine's own limit, and more
    if (row.event == Event::leave) {
        ps.until([&] { return tp.find("end") != nullptr || !tp.running; }, hard_end);
        if (const Line* l = tp.find("end")) rec.event_ms = l->ms;
    } else {
        ps.until([] { return false; }, rec.start_ms + kEventAfterMs);
        rec.event_ms = ps.now_ms();
        if (row.event == Event::kill) {
            ps.end(target);
        } else if (is_stall(row.event)) {
            ps.signal(target, SIGSTOP);
            ps.until([] { return false; }, rec.event_ms + stall_ms(row.event));
            ps.signal(target, SIGCONT);
        } else {
            ps.signal(relay, SIGUSR1);
        }
    }

    // Every machine ends by itself, or is ended: once all of ours have ended, a machine of the
    // base protocol that stands still past its own recovery, twice over (waiting for a machine
    // gone, or hung); and any machine at the tool's hard limit (its own came before).
    const auto ours_done = [&] {
        for (int m = 0; m < n; ++m) {
            if (!strict(row, m) && ps.at(peer[static_cast<std::size_t>(m)]).running) return false;
        }
        return true;
    };
    const auto all_done = [&] {
        for (int i : peer) {
            if (ps.at(i).running) return false;
        }
        return true;
    };
    // The longest round trip any machine's progress lines said from `from_ms` on.
    const auto longest_rtt = [&](double from_ms) {
        double rtt = 0;
        for (int i : peer) {
            for (const Line& l : ps.at(i).lines) {
                if (l.ms < from_ms || l.text.rfind("frame ", 0) != 0) continue;
                rtt = std::max(rtt, std::atof(word(l.text, 2).c_str()));
            }
        }
        return rtt;
    };
    // Whether a machine has stood on the frame it stands on (its progress lines) long enough to
    // be taken to wait for good: a machine of the base protocol twice the longest recovery of
    // any machine meanwhile, since what it waits for may be another's.
    const auto stuck = [&](int m) {
        double since = rec.start_ms;
        std::string frame;
        for (const Line& l : ps.at(peer[static_cast<std::size_t>(m)]).lines) {
            if (l.text.rfind("frame ", 0) != 0 || word(l.text, 1) == frame) continue;
            frame = word(l.text, 1);
            since = l.ms;
        }
        // From the line before: one a second.
        const double patience =
            strict(row, m) ? kRecoveriesWaited * base_recovery_ms(longest_rtt(since - 1000)) : 0;
        return ps.now_ms() - since >= std::max<double>(kStuckMs, patience);
    };
    while (!all_done() && ps.now_ms() < hard_end) {
        ps.pump(100);
        if (!ours_done()) continue;
        double told = rec.event_ms + kToldMs;
        for (const Line* l : h.all("left")) told = std::max(told, l->ms + kToldMs);
        if (ps.now_ms() < told) continue;
        for (int m = 0; m < n; ++m) {
            const int i = peer[static_cast<std::size_t>(m)];
            if (ps.at(i).running && stuck(m)) ps.end(i);
        }
    }
    ps.end(relay);
    return finish();
}

}  // namespace departures
