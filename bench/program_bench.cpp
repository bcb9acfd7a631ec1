// The real program as a player starts it, run headless from a save folder of its own:
//   - start-up: from launch to the end of a run of one step (the program loads its assets,
//     makes the world, steps and draws its first frame, then ends cleanly); several launches,
//     after one untimed launch that writes the first-run files and warms the file cache;
//   - peak memory: the largest resident set of a busy run, single play through the menus into
//     the construction yard, running and shooting for a minute of game time, as the kernel
//     counted it for the ended process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child.h"

namespace {

using bench::Child;
namespace fs = std::filesystem;

constexpr int kRunMs = 120000;  // a run that has not ended by then is stuck

// A save folder with a named profile (so no name entry), removed afterwards.
struct SaveFolder {
    std::string path;
    SaveFolder() {
        char dir[] = "/tmp/firepit-bench-XXXXXX";
        if (mkdtemp(dir)) path = dir;
        std::ofstream(path + "/profile.ini", std::ios::binary) << "[profile]\r\nname=\"Zed\"\r\n";
    }
    ~SaveFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    std::vector<std::string> env() const {
        return {"FIREPIT_HOME=" + path};
    }
};

// The program's exit status, or -1 when it had to be killed.
int run_program(const SaveFolder& home, const std::vector<std::string>& options,
                rusage* usage = nullptr) {
    std::vector<std::string> args{FIREPIT_PROGRAM};
    args.insert(args.end(), options.begin(), options.end());
    Child program(args, home.env());
    return program.wait_exit(kRunMs, usage);
}

void BM_ProgramStartUp(benchmark::State& state) {
    SaveFolder home;
    const std::vector<std::string> options{"--headless", "--unpaced", "--virtual-clock",
                                           "--steps", "1"};
    if (run_program(home, options) != 0) {
        state.SkipWithError("the program did not run one step");
        return;
    }
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int status = run_program(home, options);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (status != 0) {
            state.SkipWithError("the program did not run one step");
            return;
        }
        seconds.push_back(s);
        state.SetIterationTime(s);
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000;
    state.counters["fastest_ms"] = seconds.front() * 1000;
}
BENCHMARK(BM_ProgramStartUp)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// Play, Single, then PLAY on the construction yard (taken in step 52); then run left and right
// while shooting, until the run's last step.
std::string busy_script(int steps) {
    std::string s = "10 down enter\n11 up enter\n20 down enter\n21 up enter\n"
                    "40 down down\n42 up down\n46 down down\n48 up down\n"
                    "52 down enter\n54 up enter\n";
    for (int at = 80; at + 40 < steps; at += 80) {
        s += std::to_string(at) + " down x\n";
        s += std::to_string(at) + " down right\n";
        s += std::to_string(at + 30) + " up right\n";
        s += std::to_string(at + 36) + " down z\n";
        s += std::to_string(at + 38) + " up z\n";
        s += std::to_string(at + 40) + " down left\n";
        s += std::to_string(at + 70) + " up left\n";
        s += std::to_string(at + 75) + " up x\n";
    }
    return s;
}

constexpr int kBusySteps = 3000;  // a minute of game time at 50 steps per second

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
