// The real program as a player starts it, run headless from a save folder of its own:
//   - start-up: launches of a traced run of one step, after one untimed launch that writes the
//     first-run files and warms the file cache. Each is timed from launch to the moment the
//     trace's "first frame presented" line gives on the monotonic clock (the program has loaded
//     its assets, made the world, stepped and drawn its first frame), which no delay in reading
//     the line can stretch, and from then until the process was reaped after its clean exit.
//     Beside each, in turn, a launch that only prints the usage: what starting any process of
//     this program costs (loading it and its shared libraries), which no work of ours can take
//     away;
//   - peak memory: the largest resident set of a busy run, single play through the menus into
//     the construction yard, running and shooting until its 3,000th step (a second of menus at
//     50 steps a second, then about 29 seconds of play at 100), as the kernel counted it for
//     the ended process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "child.h"
#include "measure.h"
#include "program_run.h"

namespace {

using bench::busy_script;
using bench::Child;
using bench::SaveFolder;
using bench::median;
using Clock = std::chrono::steady_clock;

constexpr int kRunMs = 120000;  // a run that has not ended by then is stuck

// The program's exit status, or -1 when it had to be killed.
int run_program(const SaveFolder& home, const std::vector<std::string>& options,
                rusage* usage = nullptr) {
    std::vector<std::string> args{FIREPIT_PROGRAM};
    args.insert(args.end(), options.begin(), options.end());
    Child program(args, home.env());
    return program.wait_exit(kRunMs, usage);
}

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The program's steady clock is the same monotonic clock as ours.
double seconds_of_clock(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The time in "first frame presented at 81234.567890 s on the monotonic clock"; 0 when none.
double monotonic_seconds_in(const std::string& line) {
    const size_t at = line.find(" at ");
    return at == std::string::npos ? 0 : std::strtod(line.c_str() + at + 4, nullptr);
}

void BM_ProgramStartUp(benchmark::State& state) {
    SaveFolder home;
    // The trace goes to the standard output, which the benchmark reads line by line. The real
    // clock, so that the first frame's line says when it was written.
    const std::vector<std::string> options{"--headless", "--unpaced", "--steps", "1",
                                           "--trace",    "/dev/stdout"};
    if (run_program(home, options) != 0) {
        state.SkipWithError("the program did not run one step");
        return;
    }
    std::vector<double> to_frame, to_exit, usage_only;
    bool usage_first = false;
    for (auto _ : state) {
        // The two kinds of launch take turns going first, so a busy machine slows both alike.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == usage_first) {
                const auto t0 = Clock::now();
                if (run_program(home, {"--help"}) != 0) {
                    state.SkipWithError("the program did not print its usage");
                    return;
                }
                usage_only.push_back(seconds_since(t0));
                continue;
            }
            const auto t0 = Clock::now();
            std::vector<std::string> args{FIREPIT_PROGRAM};
            args.insert(args.end(), options.begin(), options.end());
            Child program(args, home.env());
            const double framed_at = monotonic_seconds_in(
                program.wait_for("first frame presented", kRunMs));
            const int status = program.wait_exit(kRunMs);
            const double frame_s = framed_at - seconds_of_clock(t0);
            const double exit_s = seconds_since(t0) - frame_s;
            if (framed_at <= 0 || status != 0) {
                state.SkipWithError("the program did not run one step");
                return;
            }
            to_frame.push_back(frame_s);
            to_exit.push_back(exit_s);
            state.SetIterationTime(frame_s);
        }
        usage_first = !usage_first;
    }
    state.counters["first_frame_ms"] = median(to_frame) * 1000;
    state.counters["fastest_first_frame_ms"] = *std::min_element(to_frame.begin(), to_frame.end()) * 1000;
    state.counters["exit_ms"] = median(to_exit) * 1000;
    state.counters["usage_only_ms"] = median(usage_only) * 1000;
}
BENCHMARK(BM_ProgramStartUp)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kBusySteps = 3000;

void BM_ProgramPeakMemory(benchmark::State& state) {
    SaveFolder home;
    const std::string script = home.path + "/busy.txt";
    std::ofstream(script) << busy_script(kBusySteps);
    rusage used{};
    for (auto _ : state) {
        if (run_program(home, {"--headless", "--unpaced", "--virtual-clock", "--input", script,
                               "--steps", std::to_string(kBusySteps)},
                        &used) != 0) {
            state.SkipWithError("the busy run did not end cleanly");
            return;
        }
    }
    std::ifstream profile(home.path + "/profile.ini");
    const std::string text((std::istreambuf_iterator<char>(profile)),
                           std::istreambuf_iterator<char>());
    if (text.find("[level0]") == std::string::npos) {
        state.SkipWithError("the busy run never entered the level");
        return;
    }
    state.counters["peak_rss_mb"] = static_cast<double>(used.ru_maxrss) / 1024;  // kB on Linux
}
BENCHMARK(BM_ProgramPeakMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
