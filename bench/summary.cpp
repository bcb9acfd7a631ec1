/*
 * Turns the runs that the benchmark library reports into one table of figures, each with a hint on
 * how to read it. SummaryReporter lets the console reporter print as usual and keeps one run per
 * benchmark in a map, under a key made of the function's name and arguments. After the run,
 * print_table hands that map to a Table; each section function looks up its benchmarks by key,
 * reads their counters or times and adds rows. A benchmark that is absent or failed generally gets
 * a row with the reason in place of a value. The table is printed after the last section, because
 * the column widths depend on the longest cell.
 */
#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace bench {

namespace {

using Run = benchmark::BenchmarkReporter::Run;

// Leaves out the iteration count and time type that the library adds to a printed name, so
// "BM_ProgramStartUp/iterations:11/manual_time" is filed as "BM_ProgramStartUp". Arguments stay,
// with their names where the benchmark gives them, as in
// "BM_MatchFramesOnSchedule/loss_percent:2/machines:4". The section functions spell these keys out
// by hand, so a renamed benchmark must be renamed there too, or its row reads "not run".
std::string key_of(const Run& r) {
    return r.run_name.args.empty() ? r.run_name.function_name
                                   : r.run_name.function_name + "/" + r.run_name.args;
}

// A number with about three significant digits.
std::string num(double v) {
    char buf[64];
    // The decimals follow the magnitude, sign aside: 311.4 gives "311", 31.14 gives "31.1" and
    // 3.114 gives "3.11". Below 1 there are still two decimals, so 0.0312 becomes "0.03"; this is
    // why seconds() moves to a smaller unit first.
    const double a = v < 0 ? -v : v;
    std::snprintf(buf, sizeof buf, a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : "%.2f", v);
    return buf;
}

// The unit is picked from the unrounded value: 0.00042 gives "420 us". A limit belongs to the
// larger unit, so 0.001 is "1.00 ms", while 0.0009999 stays in its own unit and rounds to "1000
// us".
std::string seconds(double s) {
    if (s < 1e-6) return num(s * 1e9) + " ns";
    if (s < 1e-3) return num(s * 1e6) + " us";
    if (s < 1) return num(s * 1e3) + " ms";
    return num(s) + " s";
}

// Takes a share in which 1 is the whole: 0.845 gives "84.5%".
std::string percent(double share) { return num(share * 100) + "%"; }
std::string times(double ratio) { return num(ratio) + "x"; }

// Large counts with k or M, as in 311k.
std::string count(double v) {
    // 12,345 gives "12.3k". Values under a thousand go to num() as they are, so 840 gives "840"
    // and 12 gives "12.0".
    if (v >= 1e6) return num(v / 1e6) + "M";
    if (v >= 1e3) return num(v / 1e3) + "k";
    return num(v);
}

// The factor that turns a time in a benchmark's own unit into seconds. Seconds themselves take the
// default, whose factor is 1.
double unit_seconds(benchmark::TimeUnit u) {
    switch (u) {
        case benchmark::kNanosecond: return 1e-9;
        case benchmark::kMicrosecond: return 1e-6;
        case benchmark::kMillisecond: return 1e-3;
        default: return 1;
    }
}

// A heading keeps its title in `figure` and leaves the other two texts empty.
struct Row {
    std::string figure, value, reading;
    bool heading = false;
};

// Gathers rows first and prints them later. It refers to the runs without copying them, so the map
// must outlive the table and keep its entries while pointers from ok() are in use; print_table
// builds the table as a local over the reporter's own map.
class Table {
  public:
    explicit Table(const std::map<std::string, Run>& runs) : runs_(runs) {}

    void heading(const std::string& title) { rows_.push_back({title, "", "", true}); }
    void row(const std::string& figure, const std::string& value, const std::string& reading) {
        rows_.push_back({figure, value, reading});
    }

    // The run of a benchmark that ran and succeeded; otherwise null, with `why` saying so.
    const Run* ok(const std::string& key, std::string& why) const {
        // `why` is written on failure alone. After a success it still holds what an earlier lookup
        // left there, so callers read it just where the pointer is null. The pointer leads into
        // the map and stays owned by it.
        const auto it = runs_.find(key);
        if (it == runs_.end()) {
            why = "not run";
            return nullptr;
        }
        // A failed run is in the map too. The match benchmarks, for instance, return before
        // setting their counters when a match fails, so such a run is stopped here with its
        // message and not read for figures.
        if (it->second.error_occurred) {
            why = "failed: " + it->second.error_message;
            return nullptr;
        }
        return &it->second;
    }
    // An absent counter comes back as nullopt and not as 0, so a section can tell a figure that
    // was not measured from a measured zero.
    static std::optional<double> counter(const Run& r, const std::string& name) {
        const auto it = r.counters.find(name);
        if (it == r.counters.end()) return std::nullopt;
        return it->second.value;
    }
    // The library's adjusted time is per iteration and in the benchmark's own unit: 250 from a
    // benchmark in microseconds becomes 0.00025. In seconds, times from benchmarks of different
    // units can be divided by each other and by kStepBudget.
    static double time_of(const Run& r) {
        return r.GetAdjustedRealTime() * unit_seconds(r.time_unit);
    }
    // Processor time per iteration, in seconds. ini_files uses it to keep the wait for the disk
    // out of a ratio.
    static double cpu_of(const Run& r) {
        return r.GetAdjustedCPUTime() * unit_seconds(r.time_unit);
    }
    // How the time stands for its runs: "median of 5 runs" or "mean of 2,000 steps".
    static std::string taken(const Run& r, const std::string& each) {
        // `each` names what one iteration does and is used for a plain run. A median over
        // repetitions counts the repetitions instead, as with the five of BM_random.
        if (r.run_type == Run::RT_Aggregate) {
            return "median of " + std::to_string(r.repetitions) + " runs";
        }
        return "mean of " + thousands(r.iterations) + " " + each;
    }
    static std::string thousands(long long n) {
        std::string digits = std::to_string(n);
        // Commas go in from the right, so the positions still to come do not shift: 1234567
        // becomes 1234,567 and then 1,234,567. With three digits or fewer the loop does not start.
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
        return digits;
    }

    void print(std::ostream& out) const {
        // The lengths of "Figure", "Value" and "How to read it", so that a table of short cells
        // still fits its own header.
        size_t w[3] = {6, 5, 14};
        for (const Row& r : rows_) {
            // Counted here, a title would stretch the first column to its whole length.
            if (r.heading) continue;
            w[0] = std::max(w[0], r.figure.size());
            w[1] = std::max(w[1], r.value.size());
            w[2] = std::max(w[2], r.reading.size());
        }
        // A heading spans the three columns.
        for (const Row& r : rows_) {
            // The 6 is the two " | " separators that a heading runs across. A longer title widens
            // the last column: with widths of 20, 10 and 14 there is room for 50, so a title of 60
            // makes the last column 60 - 20 - 10 - 6 = 24. Later titles are compared with the
            // widened column.
            if (r.heading && r.figure.size() > w[0] + w[1] + w[2] + 6) {
                w[2] = r.figure.size() - w[0] - w[1] - 6;
            }
        }
        // Needs n to be at least the text's size, as the subtraction is unsigned; the two passes
        // above see to that. Sizes are in bytes, so the columns line up for ASCII text.
        const auto pad = [](const std::string& s, size_t n) {
            return s + std::string(n - s.size(), ' ');
        };
        // Two dashes more than the column's width, for the space on either side of a cell.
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
    // Each pair is a benchmark's key and the words for its row. The first element names its type
    // so that the ones after it can be bare braces; the similar lists in the sections below do the
    // same.
    for (const auto& [key, what] :
         {std::pair<std::string, std::string>{"BM_BusyLevelStep", "undrawn"},
          {"BM_BusyLevelStepDrawn", "drawn"}}) {
        const std::string figure = "busy level step, " + what;
        if (const Run* r = t.ok(key, why)) {
            // The number of instances is an extra: without that counter the row still stands, with
            // a shorter label.
            const auto n = Table::counter(*r, "instances");
            // One iteration is one step, so its time over the budget is the share of a step used:
            // 0.00025 / 0.010 prints as "2.50% of a 10 ms step".
            t.row(figure + (n ? " (" + num(*n) + " instances)" : ""), seconds(Table::time_of(*r)),
                  percent(Table::time_of(*r) / kStepBudget) + " of a 10 ms step; " +
                      Table::taken(*r, "steps"));
        } else {
            t.row(figure, why, "");
        }
    }
    const std::string small_name = "world step, 1,000 moving instances";
    const std::string large_name = "world step, 10,000 moving instances";
    const Run* r = t.ok("BM_WorldStepScaling", why);
    // One run measures both rooms, and its figures are shown as a set: if a counter is missing,
    // both sizes say so and the ratio's row is left out.
    const auto small = r ? Table::counter(*r, "step_1000_us") : std::nullopt;
    const auto large = r ? Table::counter(*r, "step_10000_us") : std::nullopt;
    const auto ratio = r ? Table::counter(*r, "ratio") : std::nullopt;
    const auto rounds = r ? Table::counter(*r, "rounds") : std::nullopt;
    const auto steps = r ? Table::counter(*r, "steps") : std::nullopt;
    if (small && large && ratio && rounds && steps) {
        const std::string how = "median step (processor time) of " +
                                std::to_string(static_cast<int>(*rounds)) + " alternating rounds";
        // The counters are in microseconds, while seconds() takes seconds.
        t.row(small_name, seconds(*small * 1e-6), how);
        t.row(large_name, seconds(*large * 1e-6), how);
        // Read from its own counter and not worked out from the two rows above, since the median
        // of the rounds' ratios need not equal the ratio of the medians. Ten times the movers
        // makes 10x the linear mark.
        t.row("  10,000 instances' step over 1,000's", times(*ratio),
              "median of the rounds' ratios; 10x is linear");
    } else {
        t.row(small_name, r ? "not measured" : why, "");
        t.row(large_name, r ? "not measured" : why, "");
    }
}

void frame_render(Table& t) {
    t.heading("Frame render: 240x160, 300 sprites; ours, SDL2's software renderer, memcpy, "
              "taking turns (medians)");
    // First the last part of the benchmark's key, then the name shown in the table.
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
        // The figures beside SDL2 are optional. Without them this row says so, and the bandwidth
        // row below still depends on its own counters alone.
        if (sdl_ratio && ours && sdl) {
            t.row(std::string(name) + ": SDL2's time over ours",
                  times(*sdl_ratio) + " (ours " + num(*ours) + " us, SDL2 " + num(*sdl) + " us)",
                  "above 1: ours is faster");
        } else {
            t.row(std::string(name) + ": SDL2's time over ours", "not measured (no SDL2)", "");
        }
        // Left out when the bound was not measured. A value of "1.50x" means that drawing took
        // half as long again as the bound.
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
        // One iteration is one frame, set against the budget of one step.
        if (const Run* r = t.ok(key, why)) {
            t.row(name, seconds(Table::time_of(*r)),
                  percent(Table::time_of(*r) / kStepBudget) + " of a 10 ms step; " +
                      Table::taken(*r, "frames"));
        } else {
            t.row(name, why, "");
        }
    }
}

// "0.52x (0.50x-0.55x)": the median of a counter and its min and max over the iterations.
std::string spread_of(const Run& r, const std::string& name, std::string (*show)(double)) {
    // The three values share a base name, as in speed_ratio, speed_ratio_min and speed_ratio_max.
    // Without the median the text is empty; without either end of the range just the brackets are
    // dropped. `show` formats all three, so it must be a plain function from double to string,
    // such as times, count or ms.
    const auto mid = Table::counter(r, name);
    const auto lo = Table::counter(r, name + "_min");
    const auto hi = Table::counter(r, name + "_max");
    if (!mid) return "";
    std::string out = show(*mid);
    if (lo && hi) out += " (" + show(*lo) + "-" + show(*hi) + ")";
    return out;
}

std::string per_second(double v) { return count(v) + "/s"; }
std::string bytes(double v) { return num(v) + " B"; }
std::string ms(double v) { return num(v) + " ms"; }

// "p50 0.41 ms, p99 3.2 ms, p99.9 40 ms, max 52 ms, 0 over 100 ms" for one side.
std::string waits(const Run& r, const std::string& who) {
    // The side is the prefix of the counters' names: "ours" reads ours_wait_p50_ms and its
    // fellows. The five are shown as a set, so one missing counter makes the whole text empty.
    const auto p50 = Table::counter(r, who + "_wait_p50_ms");
    const auto p99 = Table::counter(r, who + "_wait_p99_ms");
    const auto p999 = Table::counter(r, who + "_wait_p999_ms");
    const auto max = Table::counter(r, who + "_wait_max_ms");
    const auto over = Table::counter(r, who + "_waits_over_100ms");
    if (!p50 || !p99 || !p999 || !max || !over) return "";
    return "p50 " + ms(*p50) + ", p99 " + ms(*p99) + ", p99.9 " + ms(*p999) + ", max " + ms(*max) +
           ", " + num(*over) + " over 100 ms";
}

void link_throughput(Table& t) {
    t.heading("Link throughput beside ENet and the batched floor: reliable ordered messages over "
              "loopback, a window of 256, runs of at least 0.4 s taking turns (median of three, "
              "min-max)");
    // One benchmark for each size and loss. Its key has the two in this order and without argument
    // names, as in "BM_LinkDelivery/128/5".
    for (int size : {16, 128, 1024}) {
        for (int loss : {0, 5}) {
            std::string why;
            const std::string at = std::to_string(size) + " B, " + std::to_string(loss) + "% loss: ";
            const Run* r = t.ok("BM_LinkDelivery/" + std::to_string(size) + "/" +
                                    std::to_string(loss),
                                why);
            // One row with the reason stands for the whole group of this size and loss.
            if (!r) {
                t.row(at + "messages a second, ours over ENet's", why, "");
                continue;
            }
            // The speed ratio decides for both comparison rows, the one of wire bytes included.
            if (Table::counter(*r, "speed_ratio")) {
                t.row(at + "messages a second, ours over ENet's", spread_of(*r, "speed_ratio", times),
                      "above 1: ours is faster");
                t.row(at + "wire bytes a message, ours over ENet's", spread_of(*r, "bytes_ratio", times),
                      "below 1: ours is leaner");
            }
            // The values must keep the order given in the label, since nothing within the cell
            // tells the sides apart.
            t.row(at + "messages a second: ours, ENet, floor",
                  spread_of(*r, "ours_msgs_per_s", per_second) + "; " +
                      spread_of(*r, "enet_msgs_per_s", per_second) + "; " +
                      spread_of(*r, "floor_msgs_per_s", per_second),
                  "");
            t.row(at + "floor over ours", spread_of(*r, "floor_ratio", times),
                  "1: ours as fast as one batched datagram a message");
            t.row(at + "wire bytes a message: ours, ENet",
                  spread_of(*r, "ours_wire_bytes_per_msg", bytes) + "; " +
                      spread_of(*r, "enet_wire_bytes_per_msg", bytes),
                  "UDP payload, both directions");
            t.row(at + "datagrams a message: ours, ENet",
                  spread_of(*r, "ours_datagrams_per_msg", num) + "; " +
                      spread_of(*r, "enet_datagrams_per_msg", num),
                  "both directions");
            t.row(at + "wait for a message, ours", waits(*r, "ours"), "send to delivery");
            // The figure to hold against the longest wait in the row above.
            if (const auto turn = Table::counter(*r, "ours_longest_turn_ms")) {
                t.row(at + "longest turn of our loop", ms(*turn),
                      "a wait this long is the machine's pause, not the link's");
            }
            t.row(at + "wait for a message, ENet", waits(*r, "enet"), "");
            // The number of samples decides for the pair; the last round trip has no row of its
            // own.
            if (Table::counter(*r, "ours_rtt_samples")) {
                t.row(at + "our round trips measured a run; the last",
                      spread_of(*r, "ours_rtt_samples", count) + "; " +
                          spread_of(*r, "ours_last_rtt_ms", ms),
                      "the link keeps measuring through the run");
            }
        }
    }
}

// "host 84%, joiners 85% (worst 80%)" from a match benchmark's counters; "" without them.
std::string on_schedule(const Run& r, int machines) {
    // Fractions set by count_on_schedule in match_bench.cpp: 420 frames of 500 are 0.84, shown as
    // "84.0%".
    const auto host = Table::counter(r, "host_on_schedule");
    const auto joiners = Table::counter(r, "joiners_on_schedule");
    const auto worst = Table::counter(r, "worst_joiner_on_schedule");
    if (!host || !joiners || !worst) return "";
    std::string value = "host " + percent(*host) + ", joiner" + (machines > 2 ? "s " : " ") +
                        percent(*joiners);
    // With two machines there is a single joiner, whose share is also the worst, so the brackets
    // would repeat it.
    if (machines > 2) value += " (worst " + percent(*worst) + ")";
    return value;
}

void frames_on_schedule(Table& t) {
    t.heading("Frames on schedule: one match each of 500 frames at 50/s, all traffic through a "
              "lossy relay");
    const std::string reading = "share played the step it was due";
    for (int machines : {2, 4}) {
        for (int loss : {0, 2, 5}) {
            std::string why;
            const std::string figure = std::to_string(machines) + " machines, " +
                                       std::to_string(loss) + "% loss, 5+0..10 ms delay";
            // The key has the loss first and the machines second, each with its argument name, as
            // match_bench.cpp registers them; the label has them the other way round. The values
            // looped over here must be among those registered there, or their rows read "not run".
            const Run* r = t.ok("BM_MatchFramesOnSchedule/loss_percent:" + std::to_string(loss) +
                                    "/machines:" + std::to_string(machines),
                                why);
            if (!r) {
                t.row(figure, why, "");
            } else if (const std::string value = on_schedule(*r, machines); !value.empty()) {
                // A run without the three counters adds no row.
                t.row(figure, value, reading);
            }
        }
    }
    std::string why;
    const std::string figure = "4 machines, directly, no relay";
    // match_traffic reads this same run: one match without a relay gives both the frames on
    // schedule and the bytes sent.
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
    // The joiners' figure is the average of the three, and the mean takes in the host as one
    // machine of four, so it lies nearer the joiners' figure. The k or M of count() joins the
    // unit: 12,300 gives "12.3kB/s".
    if (host && joiner && mean) {
        t.row(figure, "host " + count(*host) + "B/s, joiners " + count(*joiner) + "B/s",
              "mean " + count(*mean) + "B/s a machine");
    }
}

void program(Table& t) {
    t.heading("The program, headless");
    std::string why;
    const std::string start_up = "start-up: launch to the first frame";
    if (const Run* r = t.ok("BM_ProgramStartUp", why)) {
        const auto frame = Table::counter(*r, "first_frame_ms");
        const auto fastest = Table::counter(*r, "fastest_first_frame_ms");
        const auto usage = Table::counter(*r, "usage_only_ms");
        const auto exit = Table::counter(*r, "exit_ms");
        if (frame && fastest && usage && exit) {
            // Each iteration starts the program once for its first frame, so the iteration count,
            // 11 as registered, is the number of launches behind the median.
            const std::string launches = "median of " + std::to_string(r->iterations) + " launches";
            t.row(start_up, num(*frame) + " ms (fastest " + num(*fastest) + " ms)", launches);
            // Comes from separate launches that print the usage, taken in turn with the others; it
            // is not a stretch timed within the start-up itself.
            t.row("  of which loading the program and its libraries", num(*usage) + " ms",
                  "a launch that only prints its usage");
            t.row("exit after the first frame, until reaped", num(*exit) + " ms", launches);
        }
    } else {
        t.row(start_up, why, "");
    }
    if (const Run* r = t.ok("BM_ProgramPeakMemory", why)) {
        if (const auto mb = Table::counter(*r, "peak_rss_mb")) {
            t.row("peak memory of a busy run", num(*mb) + " MB",
                  "largest resident set, 3,000 steps of menus and play");
        }
    } else {
        t.row("peak memory of a busy run", why, "");
    }
}

void window_cost(Table& t) {
    t.heading("Showing the picture: the program full screen on an X server of 1280x1024 without a "
              "GPU, beside it headless, the same 10 s");
    // The last part of the key, the name shown and the goal. The goal is printed for the reader to
    // judge by; no code compares the ratio with it.
    const std::tuple<std::string, std::string, double> scenes[] = {
        {"idle_menu", "idle menu", 3}, {"level", "level", 4}};
    for (const auto& [key, name, goal] : scenes) {
        std::string why;
        const std::string figure = name + ": processor share, window over headless";
        const Run* r = t.ok("BM_WindowCpuShare/" + key, why);
        const auto window = r ? Table::counter(*r, "window_share") : std::nullopt;
        const auto headless = r ? Table::counter(*r, "headless_share") : std::nullopt;
        const auto ratio = r ? Table::counter(*r, "ratio") : std::nullopt;
        const auto shown = r ? Table::counter(*r, "pictures_per_s") : std::nullopt;
        // The pictures shown a second are not asked for here: without them the row just has a
        // shorter reading.
        if (!window || !headless || !ratio) {
            t.row(figure, r ? "not measured" : why, "");
            continue;
        }
        t.row(figure,
              times(*ratio) + " (window " + percent(*window) + ", headless " + percent(*headless) +
                  " of a core)",
              "goal: at most " + num(goal) + "x" +
                  (shown ? "; " + num(*shown) + " pictures shown a second" : ""));
    }
    std::string why;
    const std::string freeze = "level: the lock-step freeze and wake, share of a frame's two steps";
    if (const Run* r = t.ok("BM_FreezeShareOfLevelStep", why)) {
        const auto share = Table::counter(*r, "freeze_share");
        const auto call = Table::counter(*r, "freeze_us");
        const auto frame = Table::counter(*r, "frame_us");
        const auto n = Table::counter(*r, "instances");
        // The share is printed as the benchmark gives it, not worked out again from the two times
        // beside it.
        if (share && call && frame && n) {
            t.row(freeze,
                  percent(*share) + " (each " + num(*call) + " us, frame " + num(*frame) + " us)",
                  "goal: under 2%; the real program's run, " + num(*n) +
                      " instances; medians");
        }
    } else {
        t.row(freeze, why, "");
    }
}

void sound(Table& t) {
    t.heading("Sound: the mixer on the device's thread, samples made as a sound device opens");
    for (const auto& [key, what] :
         {std::pair<std::string, std::string>{"BM_MixBuffer/1", "1 voice"},
          {"BM_MixBuffer/130", "130 voices (the splash's burst)"}}) {
        std::string why;
        const std::string figure = "mix a device buffer, " + what;
        const Run* r = t.ok(key, why);
        // How long the mixed buffer plays, which is the measure for the time spent mixing it.
        // Without it there is no share to give, so the row names the missing counter.
        const auto played = r ? Table::counter(*r, "played_ms") : std::nullopt;
        if (!r || !played) {
            t.row(figure, r ? "no played_ms" : why, "");
            continue;
        }
        // played_ms is brought to seconds to match time_of: 0.05 ms spent on a buffer that plays
        // for 10 ms is "0.50%".
        t.row(figure, seconds(Table::time_of(*r)),
              percent(Table::time_of(*r) / (*played / 1000)) + " of the " + num(*played) +
                  " ms it plays; " + Table::taken(*r, "buffers"));
    }
    std::string why;
    const std::string all = "every sound's and track's samples made";
    if (const Run* r = t.ok("BM_SamplesMadeAsTheDeviceOpens", why)) {
        const auto n = Table::counter(*r, "sounds");
        // Printed as a whole number, since num() would show a count under 100 with decimals, as in
        // "42.0".
        t.row(all + (n ? " (" + std::to_string(static_cast<int>(*n)) + ")" : ""),
              seconds(Table::time_of(*r)),
              "added to start-up when a sound device opens; " + Table::taken(*r, "times"));
    } else {
        t.row(all, why, "");
    }
    const std::string menu = "  of which the menu music's";
    const Run* r = t.ok("BM_RenderMenuMusic", why);
    const auto played = r ? Table::counter(*r, "played_ms") : std::nullopt;
    if (!r || !played) {
        t.row(menu, r ? "no played_ms" : why, "");
        return;
    }
    // Playing time over making time: 60 s of music made in 0.5 s reads "120x faster than its 60.0
    // s play".
    t.row(menu, seconds(Table::time_of(*r)),
          times(*played / 1000 / Table::time_of(*r)) + " faster than its " +
              seconds(*played / 1000) + " play; " + Table::taken(*r, "times"));
}

void buffers(Table& t) {
    t.heading("Byte buffers: a message (u8, u32, u8, a 5-letter text) beside the same bytes "
              "copied by hand, taking turns");
    std::string why;
    const Run* r = t.ok("BM_BufferMixBesidePlain", why);
    if (!r) {
        // One benchmark measures both writing and reading, so its absence is told once, on the row
        // for writing.
        t.row("write a message: ours over by hand", why, "");
        return;
    }
    for (const auto& [what, ours, plain] :
         {std::tuple<std::string, std::string, std::string>{"write", "write_ns", "plain_write_ns"},
          {"read", "read_ns", "plain_read_ns"}}) {
        const auto o = Table::counter(*r, ours);
        const auto p = Table::counter(*r, plain);
        // The time by hand is the divisor below, so 0 is passed over like a missing counter.
        if (!o || !p || *p <= 0) continue;
        t.row(what + " a message: ours over by hand",
              times(*o / *p) + " (ours " + num(*o) + " ns, by hand " + num(*p) + " ns)",
              "1 = as cheap as copying the bytes; " + Table::taken(*r, "rounds"));
    }
}

void checksums(Table& t) {
    t.heading("The link's checksum over one frame's payload: as chosen, beside the byte tables "
              "alone, taking turns");
    for (const int size : {16, 128, 1024}) {
        const std::string at = std::to_string(size) + " B: ";
        std::string why;
        const Run* r = t.ok("BM_ChecksumBesideTables/" + std::to_string(size), why);
        const auto ours = r ? Table::counter(*r, "ours_ns") : std::nullopt;
        const auto tables = r ? Table::counter(*r, "tables_ns") : std::nullopt;
        // `ours` is the divisor of both the ratio and the bytes per nanosecond, so 0 is turned
        // away together with missing counters.
        if (!ours || !tables || *ours <= 0) {
            t.row(at + "tables over ours", r ? "no figures" : why, "");
            continue;
        }
        // Without the counter the processor is taken as one that does not fold.
        const bool folding = Table::counter(*r, "folding").value_or(0) > 0;
        // Bytes over nanoseconds give the rate: 1024 B in 50 ns is "20.5 bytes/ns".
        t.row(at + "tables over ours",
              times(*tables / *ours) + " (ours " + num(*ours) + " ns, " +
                  num(size / *ours) + " bytes/ns; tables " + num(*tables) + " ns)",
              std::string(folding ? "ours folds on this processor" : "this processor cannot fold") +
                  "; " + Table::taken(*r, "rounds"));
    }
}

void ini_files(Table& t) {
    t.heading("Ini files of many sections (a profile has a section a level): read whole, one key "
              "saved");
    std::string why;
    const std::string read = "open, read every section's key, 1,000 sections";
    if (const Run* small = t.ok("BM_IniOpenLookUpEverySection/1000", why)) {
        t.row(read, seconds(Table::time_of(*small)),
              percent(Table::time_of(*small) / kStepBudget) + " of a 10 ms step; " +
                  Table::taken(*small, "times"));
        // 200,000 sections are 200 times 1,000, so dividing by 200 compares the cost per section:
        // 2 ms at 1,000 and 440 ms at 200,000 give 440 / 200 / 2, or "1.10x". The small run is the
        // divisor, hence the nesting; without the large run this row is left out.
        if (const Run* large = t.ok("BM_IniOpenLookUpEverySection/200000", why)) {
            t.row("  a section's share at 200,000 over at 1,000",
                  times(Table::time_of(*large) / 200 / Table::time_of(*small)),
                  "1 is linear in the file's size");
        }
    } else {
        t.row(read, why, "");
    }
    // A save waits for the disk to keep the file; how long depends on the disk and on what
    // else writes to it, so the work is told apart by the processor time.
    const std::string save = "open, change one key, save, 1,000 sections";
    if (const Run* small = t.ok("BM_IniSaveOneKey/1000", why)) {
        t.row(save,
              seconds(Table::time_of(*small)) + " (processor " + seconds(Table::cpu_of(*small)) +
                  ")",
              percent(Table::time_of(*small) / kStepBudget) +
                  " of a 10 ms step; the rest waits for the disk; " + Table::taken(*small, "times"));
        if (const Run* large = t.ok("BM_IniSaveOneKey/200000", why)) {
            // The same division by 200, on processor time, so that the wait for the disk does not
            // enter the ratio.
            t.row("  a section's processor time at 200,000 over at 1,000",
                  times(Table::cpu_of(*large) / 200 / Table::cpu_of(*small)),
                  "1 is linear in the file's size");
        }
    } else {
        t.row(save, why, "");
    }
}

void input_bindings(Table& t) {
    t.heading("Input bindings: the game's controls");
    std::string why;
    if (const Run* r = t.ok("BM_EvaluateDefaultBindings", why)) {
        // One read covers one player's ten buttons, so four players cost four times as much: 1 us
        // a read is "0.04%" of a step.
        t.row("a player's ten default buttons read", seconds(Table::time_of(*r)),
              "four players: " + percent(4 * Table::time_of(*r) / kStepBudget) +
                  " of a 10 ms step; " + Table::taken(*r, "reads"));
    } else {
        t.row("a player's ten default buttons read", why, "");
    }
    if (const Run* r = t.ok("BM_ParseBinding", why)) {
        t.row("a binding of five alternatives parsed", seconds(Table::time_of(*r)),
              "only as controls are loaded or edited; no step waits on it");
    } else {
        t.row("a binding of five alternatives parsed", why, "");
    }
}

void random_draws(Table& t) {
    t.heading("Random draws from the shared generator");
    double dearest = 0;
    std::string value, why;
    for (const auto& [key, name] :
         {std::pair<std::string, std::string>{"BM_random", "random"},
          {"BM_irandom", "irandom"},
          {"BM_choose", "choose"}}) {
        const Run* r = t.ok(key, why);
        // The three draws share one row, so the first one missing ends the section with its
        // reason, and the times gathered so far are not shown.
        if (!r) {
            t.row("a draw: random, irandom, choose", why, "");
            return;
        }
        value += (value.empty() ? "" : ", ") + name + " " + seconds(Table::time_of(*r));
        dearest = std::max(dearest, Table::time_of(*r));
    }
    // The slowest of the three stands for a draw in the reading: at 5 ns, 1,000 draws take 5 us,
    // which is "0.05%" of a step.
    t.row("a draw", value,
          "1,000 of the dearest: " + percent(1000 * dearest / kStepBudget) + " of a 10 ms step");
}

}  // namespace

// The library calls this before the first benchmark, so the load kept here does not yet include
// the benchmarks' own. The base class's answer is passed on, because false would make the library
// skip the benchmarks.
bool SummaryReporter::ReportContext(const Context& context) {
    cpus_ = context.cpu_info.num_cpus;
    // The first entry is the average over the last minute. The list can be empty where the system
    // gives no load, and load_ then keeps its initial value.
    if (!context.cpu_info.load_avg.empty()) load_ = context.cpu_info.load_avg[0];
    return ConsoleReporter::ReportContext(context);
}

// The base class prints the library's usual report; the runs are then copied, because print_table
// needs them after the library is done with this vector.
void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    // A benchmark run several times is represented by the median of its runs.
    for (const Run& r : reports) {
        // A repetition and its median have the same key, as the run's name carries no aggregate
        // suffix. The library reports repetitions before their aggregates, so the median replaces
        // them. Other aggregates, such as the mean, are passed over.
        if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") runs_[key_of(r)] = r;
    }
}

// To be called once the benchmarks have run. The order of these calls is the order of the sections
// in the table. After a filtered run the sections are still there, with "not run" in place of the
// figures.
void SummaryReporter::print_table(std::ostream& out) const {
    Table t(runs_);
    step_cost(t);
    frame_render(t);
    frame_advance(t);
    link_throughput(t);
    frames_on_schedule(t);
    match_traffic(t);
    program(t);
    window_cost(t);
    sound(t);
    buffers(t);
    checksums(t);
    ini_files(t);
    input_bindings(t);
    random_draws(t);
    out << "Firepit benchmarks: one run on " << cpus_ << " CPUs";
    // A negative load means that none is known, so it is left out of the line.
    if (load_ >= 0) out << ", load average " << num(load_) << " as it began";
    out << ". Ratios compare figures taken side by side in this run.\n\n";
    t.print(out);
}

}  // namespace bench
