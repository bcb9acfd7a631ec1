#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace bench {

namespace {

using Run = benchmark::BenchmarkReporter::Run;

std::string key_of(const Run& r) {
    return r.run_name.args.empty() ? r.run_name.function_name
                                   : r.run_name.function_name + "/" + r.run_name.args;
}

// A number with about three significant digits.
std::string num(double v) {
    char buf[64];
    const double a = v < 0 ? -v : v;
    std::snprintf(buf, sizeof buf, a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : "%.2f", v);
    return buf;
}

std::string seconds(double s) {
    if (s < 1e-6) return num(s * 1e9) + " ns";
    if (s < 1e-3) return num(s * 1e6) + " us";
    if (s < 1) return num(s * 1e3) + " ms";
    return num(s) + " s";
}

std::string percent(double share) { return num(share * 100) + "%"; }
std::string times(double ratio) { return num(ratio) + "x"; }

// Large counts with k or M, as in 311k.
std::string count(double v) {
    if (v >= 1e6) return num(v / 1e6) + "M";
    if (v >= 1e3) return num(v / 1e3) + "k";
    return num(v);
}

double unit_seconds(benchmark::TimeUnit u) {
    switch (u) {
        case benchmark::kNanosecond: return 1e-9;
        case benchmark::kMicrosecond: return 1e-6;
        case benchmark::kMillisecond: return 1e-3;
        default: return 1;
    }
}

struct Row {
    std::string figure, value, reading;
    bool heading = false;
};

class Table {
  public:
    explicit Table(const std::map<std::string, Run>& runs) : runs_(runs) {}

    void heading(const std::string& title) { rows_.push_back({title, "", "", true}); }
    void row(const std::string& figure, const std::string& value, const std::string& reading) {
        rows_.push_back({figure, value, reading});
    }

    // The run of a benchmark that ran and succeeded; otherwise null, with `why` saying so.
    const Run* ok(const std::string& key, std::string& why) const {
        const auto it = runs_.find(key);
        if (it == runs_.end()) {
            why = "not run";
            return nullptr;
        }
        if (it->second.error_occurred) {
            why = "failed: " + it->second.error_message;
            return nullptr;
        }
        return &it->second;
    }
    static std::optional<double> counter(const Run& r, const std::string& name) {
        const auto it = r.counters.find(name);
        if (it == r.counters.end()) return std::nullopt;
        return it->second.value;
    }
    static double time_of(const Run& r) {
        return r.GetAdjustedRealTime() * unit_seconds(r.time_unit);
    }

    void print(std::ostream& out) const {
        size_t w[3] = {6, 5, 14};
        for (const Row& r : rows_) {
            if (r.heading) continue;
            w[0] = std::max(w[0], r.figure.size());
            w[1] = std::max(w[1], r.value.size());
            w[2] = std::max(w[2], r.reading.size());
        }
        // A heading spans the three columns.
        for (const Row& r : rows_) {
            if (r.heading && r.figure.size() > w[0] + w[1] + w[2] + 6) {
                w[2] = r.figure.size() - w[0] - w[1] - 6;
            }
        }
        const auto pad = [](const std::string& s, size_t n) {
            return s + std::string(n - s.size(), ' ');
        };
        const std::string rule = "|" + std::string(w[0] + 2, '-') + "|" +
                                 std::string(w[1] + 2, '-') + "|" + std::string(w[2] + 2, '-') +
                                 "|\n";
        out << "| " << pad("Figure", w[0]) << " | " << pad("Value", w[1]) << " | "
            << pad("How to read it", w[2]) << " |\n" << rule;
        for (const Row& r : rows_) {
            if (r.heading) {
                out << "| " << pad(r.figure, w[0] + w[1] + w[2] + 6) << " |\n";
            } else {
                out << "| " << pad(r.figure, w[0]) << " | " << pad(r.value, w[1]) << " | "
                    << pad(r.reading, w[2]) << " |\n";
            }
        }
    }

  private:
    const std::map<std::string, Run>& runs_;
    std::vector<Row> rows_;
};

constexpr double kStepBudget = 0.010;  // a step at 100 steps per second

void step_cost(Table& t) {
    t.heading("Step cost");
    std::string why;
    for (const auto& [key, what] :
         {std::pair<std::string, std::string>{"BM_BusyLevelStep", "undrawn"},
          {"BM_BusyLevelStepDrawn", "drawn"}}) {
        const std::string figure = "busy level step, " + what;
        if (const Run* r = t.ok(key, why)) {
            const auto n = Table::counter(*r, "instances");
            t.row(figure + (n ? " (" + num(*n) + " instances)" : ""), seconds(Table::time_of(*r)),
                  percent(Table::time_of(*r) / kStepBudget) + " of a 10 ms step");
        } else {
            t.row(figure, why, "");
        }
    }
    const Run* small = t.ok("BM_WorldStep/1000", why);
    if (small) {
        t.row("world step, 1,000 moving instances", seconds(Table::time_of(*small)),
              seconds(Table::time_of(*small) / 1000) + " an instance");
    } else {
        t.row("world step, 1,000 moving instances", why, "");
    }
    const Run* large = t.ok("BM_WorldStep/10000", why);
    if (large) {
        t.row("world step, 10,000 moving instances", seconds(Table::time_of(*large)),
              seconds(Table::time_of(*large) / 10000) + " an instance");
    } else {
        t.row("world step, 10,000 moving instances", why, "");
    }
    if (small && large) {
        t.row("  10,000 instances' step over 1,000's", times(Table::time_of(*large) / Table::time_of(*small)),
              "10x is linear; lower is better");
    }
}

void frame_render(Table& t) {
    t.heading("Frame render: 240x160, 300 sprites; ours, SDL2's software renderer, memcpy");
    const std::pair<const char*, const char*> kinds[] = {{"plain", "plain"},
                                                          {"flipped", "flipped"},
                                                          {"scaled", "scaled"},
                                                          {"rotated", "rotated"},
                                                          {"game_mix", "the game's mix"}};
    for (const auto& [kind, name] : kinds) {
        std::string why;
        const Run* r = t.ok(std::string("BM_DrawFrame/") + kind, why);
        if (!r) {
            t.row(std::string(name) + ": SDL2's time over ours", why, "");
            continue;
        }
        const auto ours = Table::counter(*r, "ours_us");
        const auto sdl = Table::counter(*r, "sdl_us");
        const auto sdl_ratio = Table::counter(*r, "sdl_over_ours");
        const auto bound = Table::counter(*r, "bound_us");
        const auto bound_ratio = Table::counter(*r, "ours_over_bound");
        if (sdl_ratio && ours && sdl) {
            t.row(std::string(name) + ": SDL2's time over ours",
                  times(*sdl_ratio) + " (ours " + num(*ours) + " us, SDL2 " + num(*sdl) + " us)",
                  "above 1: ours is faster");
        } else {
            t.row(std::string(name) + ": SDL2's time over ours", "not measured (no SDL2)", "");
        }
        if (bound_ratio && bound) {
            t.row(std::string(name) + ": ours over the bandwidth bound",
                  times(*bound_ratio) + " (bound " + num(*bound) + " us)",
                  "1 = copying every pixel written");
        }
    }
}

void frame_advance(Table& t) {
    t.heading("Frame advance: the lock-step flow with four players");
    std::string why;
    for (const auto& [key, name] :
         {std::pair<std::string, std::string>{"BM_FrameAdvanceFourLocal", "four players on one machine"},
          {"BM_FrameAdvanceOneLocalThreeRemote", "one here, three remote (checks on)"}}) {
        if (const Run* r = t.ok(key, why)) {
            t.row(name, seconds(Table::time_of(*r)), "a frame; lower is better");
        } else {
            t.row(name, why, "");
        }
    }
}

void link_throughput(Table& t) {
    t.heading("Link throughput beside ENet: reliable ordered messages, loopback");
    for (int loss : {0, 5}) {
        std::string why;
        const std::string at = std::to_string(loss) + "% loss: ";
        const Run* r = t.ok("BM_ReliableOrderedDelivery/" + std::to_string(loss), why);
        if (!r) {
            t.row(at + "messages a second, ours over ENet's", why, "");
            continue;
        }
        const auto ours = Table::counter(*r, "ours_msgs_per_s");
        const auto enet = Table::counter(*r, "enet_msgs_per_s");
        const auto ours_b = Table::counter(*r, "ours_wire_bytes_per_msg");
        const auto enet_b = Table::counter(*r, "enet_wire_bytes_per_msg");
        if (!ours || !ours_b) continue;
        if (enet && *enet > 0 && enet_b && *enet_b > 0) {
            t.row(at + "messages a second, ours over ENet's",
                  times(*ours / *enet) + " (ours " + count(*ours) + "/s, ENet " + count(*enet) +
                      "/s)",
                  "above 1: ours is faster");
            t.row(at + "wire bytes a message, ours over ENet's",
                  times(*ours_b / *enet_b) + " (ours " + num(*ours_b) + " B, ENet " +
                      num(*enet_b) + " B)",
                  "below 1: ours is leaner");
        } else {
            t.row(at + "messages a second, ours", count(*ours) + "/s (no ENet)", "");
            t.row(at + "wire bytes a message, ours", num(*ours_b) + " B (no ENet)", "");
        }
    }
}

// "host 84%, joiners 85% (worst 80%)" from a match benchmark's counters; "" without them.
std::string on_schedule(const Run& r, int machines) {
    const auto host = Table::counter(r, "host_on_schedule");
    const auto joiners = Table::counter(r, "joiners_on_schedule");
    const auto worst = Table::counter(r, "worst_joiner_on_schedule");
    if (!host || !joiners || !worst) return "";
    std::string value = "host " + percent(*host) + ", joiner" + (machines > 2 ? "s " : " ") +
                        percent(*joiners);
    if (machines > 2) value += " (worst " + percent(*worst) + ")";
    return value;
}

void frames_on_schedule(Table& t) {
    t.heading("Frames on schedule: 500 frames at 50/s, all traffic through a lossy relay");
    const std::string reading = "share played the step it was due";
    for (int machines : {2, 4}) {
        for (int loss : {0, 2, 5}) {
            std::string why;
            const std::string figure = std::to_string(machines) + " machines, " +
                                       std::to_string(loss) + "% loss, 5+0..10 ms delay";
            const Run* r = t.ok("BM_MatchFramesOnSchedule/loss_percent:" + std::to_string(loss) +
                                    "/machines:" + std::to_string(machines),
                                why);
            if (!r) {
                t.row(figure, why, "");
            } else if (const std::string value = on_schedule(*r, machines); !value.empty()) {
                t.row(figure, value, reading);
            }
        }
    }
    std::string why;
    const std::string figure = "4 machines, directly, no relay";
    if (const Run* r = t.ok("BM_MatchBytesPerPeer", why)) {
        if (const std::string value = on_schedule(*r, 4); !value.empty()) {
            t.row(figure, value, reading);
        }
    } else {
        t.row(figure, why, "");
    }
}

void match_traffic(Table& t) {
    t.heading("Traffic of a four-player match, directly on loopback");
    std::string why;
    const Run* r = t.ok("BM_MatchBytesPerPeer", why);
    const std::string figure = "bytes each machine sends a second";
    if (!r) {
        t.row(figure, why, "");
        return;
    }
    const auto host = Table::counter(*r, "host_bytes_per_s");
    const auto joiner = Table::counter(*r, "joiner_bytes_per_s");
    const auto mean = Table::counter(*r, "bytes_per_s_per_peer");
    if (host && joiner && mean) {
        t.row(figure, "host " + count(*host) + "B/s, joiners " + count(*joiner) + "B/s",
              "mean " + count(*mean) + "B/s a machine");
    }
}

void program(Table& t) {
    t.heading("The program, headless");
    std::string why;
    if (const Run* r = t.ok("BM_ProgramStartUp", why)) {
        const auto median = Table::counter(*r, "median_ms");
        const auto fastest = Table::counter(*r, "fastest_ms");
        if (median && fastest) {
            t.row("start-up: launch to first frame and exit", num(*median) + " ms (fastest " +
                                                                 num(*fastest) + " ms)",
                  "median of " + std::to_string(r->iterations) + " launches");
        }
    } else {
        t.row("start-up: launch to first frame and exit", why, "");
    }
    if (const Run* r = t.ok("BM_ProgramPeakMemory", why)) {
        if (const auto mb = Table::counter(*r, "peak_rss_mb")) {
            t.row("peak memory of a busy run", num(*mb) + " MB",
                  "largest resident set, a minute of play");
        }
    } else {
        t.row("peak memory of a busy run", why, "");
    }
}

}  // namespace

bool SummaryReporter::ReportContext(const Context& context) {
    cpus_ = context.cpu_info.num_cpus;
    if (!context.cpu_info.load_avg.empty()) load_ = context.cpu_info.load_avg[0];
    return ConsoleReporter::ReportContext(context);
}

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& r : reports) {
        if (r.run_type == Run::RT_Iteration) runs_[key_of(r)] = r;
    }
}

void SummaryReporter::print_table(std::ostream& out) const {
    Table t(runs_);
    step_cost(t);
    frame_render(t);
    frame_advance(t);
    link_throughput(t);
    frames_on_schedule(t);
    match_traffic(t);
    program(t);
    out << "Firepit benchmarks: one run on " << cpus_ << " CPUs";
    if (load_ >= 0) out << ", load average " << num(load_) << " as it began";
    out << ". Ratios compare figures taken side by side in this run.\n\n";
    t.print(out);
}

}  // namespace bench
