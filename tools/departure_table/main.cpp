// departure_table: plays a table of matches of `netpeer` processes on loopback, three machines
// (four in a few rows), every one's traffic through `udp_relay`: every mix of our machines and
// machines of the base protocol alone (`netpeer --strict`) in every role, each struck by one
// event (a kill, a stall of 2, 4.5 or 8 s, a cut one way or both ways, a leave on purpose) as
// the host or as a joiner, with no loss and with 5% loss. It checks each row against what every
// machine must show after such an event (judge.h), prints one line per row and exits with 1
// when a row failed.
//
// Usage: departure_table [--rows all|quick|N,N-M,...] [--jobs N] [--repeat N] [--traces DIR]
//                        [--netpeer PATH] [--relay PATH] [--list]
//
// --jobs plays that many rows side by side (4 by default), each with ports of its own.
// --repeat plays the table that many times over, a run's rows beside the next run's as jobs
// come free (so `--rows 40 --repeat 20` plays row 40 four at a time). --traces DIR keeps each machine's trace (its
// debug output, with times and frames) and the relay's count in DIR/row<N>-<run>-<machine>.txt.
// --list prints the rows without playing them.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../command_line.h"
#include "judge.h"
#include "play.h"
#include "rows.h"

namespace {

using namespace departures;
using toolcli::number;
using toolcli::usage;

struct Options {
    std::string rows = "all";
    int jobs = 4;
    int repeat = 1;
    bool list = false;
    Setup setup;
};

Options parse(int argc, char** argv) {
    toolcli::g_tool = "departure_table";
    Options o;
    o.setup.netpeer = FIREPIT_NETPEER;
    o.setup.relay = FIREPIT_RELAY;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&] { return toolcli::value(argc, argv, i); };
        if (a == "--rows") {
            o.rows = value();
        } else if (a == "--jobs") {
            o.jobs = static_cast<int>(number(value(), 1, 16));
        } else if (a == "--repeat") {
            o.repeat = static_cast<int>(number(value(), 1, 100));
        } else if (a == "--traces") {
            o.setup.traces = value();
        } else if (a == "--netpeer") {
            o.setup.netpeer = value();
        } else if (a == "--relay") {
            o.setup.relay = value();
        } else if (a == "--list") {
            o.list = true;
        } else {
            usage("unknown option " + a);
        }
    }
    return o;
}

// The rows the option names: all, the quick ones, or numbers and ranges (3,7-9).
std::vector<Row> chosen(const std::string& which) {
    const std::vector<Row> every = table();
    if (which == "all") return every;
    std::vector<Row> got;
    if (which == "quick") {
        for (const Row& r : every) {
            if (r.quick) got.push_back(r);
        }
        return got;
    }
    std::set<int> ids;
    for (std::size_t at = 0; at <= which.size();) {
        const std::size_t comma = std::min(which.find(',', at), which.size());
        const std::string part = which.substr(at, comma - at);
        const std::size_t dash = part.find('-');
        const double hi = static_cast<double>(every.size());
        const char* why = "--rows takes all, quick, or row numbers and ranges (3,7-9)";
        const int first = static_cast<int>(number(part.substr(0, dash).c_str(), 1, hi, why));
        const int last = dash == std::string::npos
                             ? first
                             : static_cast<int>(number(part.c_str() + dash + 1, first, hi, why));
        for (int id = first; id <= last; ++id) ids.insert(id);
        at = comma + 1;
    }
    for (const Row& r : every) {
        if (ids.count(r.id)) got.push_back(r);
    }
    return got;
}

std::string row_head(const Row& r) {
    char b[96];
    std::snprintf(b, sizeof b, "%3d  %-4s  %-10s  %-2s  %-2s%s", r.id, r.lineup.c_str(),
                  event_name(r.event), machine_name(r.target).c_str(), r.lossy ? "5%" : "0%",
                  r.delay > 0 ? "" : " short delay");
    return b;
}

std::string row_line(const Row& r, const Verdict& v) {
    std::string line = row_head(r) + "  " + v.outcome + "  [" + v.times + "]  " +
                       (v.pass ? "PASS" : "FAIL");
    for (std::size_t i = 0; i < v.why.size(); ++i) line += (i ? "; " : ": ") + v.why[i];
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    const std::vector<Row> rows = chosen(o.rows);
    if (o.list) {
        for (const Row& r : rows) std::printf("%s%s\n", row_head(r).c_str(), r.quick ? "  quick" : "");
        return 0;
    }
    std::printf("row  lineup  event     target loss  outcome  [times after the event]  "
                "verdict\n(lineup: the host first, then the joiners; O ours, S base protocol "
                "alone)\n");
    std::fflush(stdout);
    const auto began = std::chrono::steady_clock::now();
    // Every row of every run is one job; the jobs take them in order, so the runs follow one
    // another and a single row repeated plays its runs side by side. Each run's table is
    // printed, in order, once its rows and those of the runs before it are done.
    const std::size_t per_run = rows.size();
    const std::size_t total = per_run * static_cast<std::size_t>(o.repeat);
    std::vector<Verdict> verdicts(total);
    std::vector<std::size_t> done(static_cast<std::size_t>(o.repeat), 0);
    std::atomic<std::size_t> next{0};
    std::mutex out;
    int failed = 0;
    int printed = 0;  // runs whose table is out
    const auto print_run = [&](int run) {
        if (o.repeat > 1) std::printf("run %d of %d\n", run + 1, o.repeat);
        int run_failed = 0;
        for (std::size_t i = 0; i < per_run; ++i) {
            const Verdict& v = verdicts[static_cast<std::size_t>(run) * per_run + i];
            std::printf("%s\n", row_line(rows[i], v).c_str());
            run_failed += v.pass ? 0 : 1;
        }
        failed += run_failed;
        std::printf("%zu rows: %zu passed, %d failed\n", per_run, per_run - run_failed, run_failed);
        std::fflush(stdout);
    };
    std::vector<std::thread> workers;
    for (int j = 0; j < std::min<int>(o.jobs, static_cast<int>(total)); ++j) {
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < total;) {
                const int run = static_cast<int>(k / per_run);
                const Row& row = rows[k % per_run];
                Setup setup = o.setup;
                setup.repeat = run;  // the relay's seed changes with it
                const Verdict v = judge(play_row(row, setup));
                // As each row ends, for whoever watches; the tables follow in order.
                const std::lock_guard<std::mutex> hold(out);
                verdicts[k] = v;
                const std::string lead = o.repeat > 1 ? "run " + std::to_string(run + 1) + ": " : "";
                std::fprintf(stderr, "%s%s\n", lead.c_str(), row_line(row, v).c_str());
                ++done[static_cast<std::size_t>(run)];
                while (printed < o.repeat && done[static_cast<std::size_t>(printed)] == per_run) {
                    print_run(printed++);
                }
            }
        });
    }
    for (std::thread& w : workers) w.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("the table took %.0f s\n", s);
    return failed ? 1 : 0;
}
