// What showing the picture costs: the real program with a window on a private X server of
// 1280 x 1024 with no GPU behind it (full screen, so the window covers the screen and the
// 240 x 160 picture is shown 5 times as large), beside the same program headless doing the same
// steps, started together and paced at the game's own speed, neither with a sound device. Each
// one's processor time (user and system, as the kernel counts it for the process) over the same
// 10 seconds, from 2 seconds after its first frame, as a share of one core:
//   - an idle main menu (50 steps a second, each drawing the same picture);
//   - a level: the busy run's menus into the construction yard, then running left and right
//     while shooting (100 steps a second, a frame drawn every second step). The window gets
//     the script's keys from the X server at the script's times (each held 50 ms longer);
//     the headless one reads the script.
// Reported per scene: both shares, the window's over the headless one's (the goal: at most 3
// for the menu and 4 for the level), and the pictures the window showed a second.
#include <benchmark/benchmark.h>

#ifdef FIREPIT_BENCH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "program_run.h"
#include "sdl/xvfb.h"

namespace {

using bench::Child;
using bench::SaveFolder;
using Clock = std::chrono::steady_clock;

constexpr int kScreenW = 1280, kScreenH = 1024;
constexpr double kWarmS = 2, kMeasuredS = 10;

// The processor seconds a process has used, user and system; negative once it is gone.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    // After the name: state (3), ppid ... utime is field 14, stime 15.
    for (int i = 3; i < 14 && fields >> f; ++i) {
    }
    long long user = 0, system = 0;
    if (!(fields >> user >> system)) return -1;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits until the trace file holds `text`; false after `ms`.
bool wait_for_trace(const std::string& path, const std::string& text, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        if (file_text(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Keys for the program's window, sent through the X server as a keyboard would.
class WindowKeys {
  public:
    WindowKeys() : display_(XOpenDisplay(nullptr)) {}
    ~WindowKeys() {
        if (display_) XCloseDisplay(display_);
    }
    WindowKeys(const WindowKeys&) = delete;
    WindowKeys& operator=(const WindowKeys&) = delete;

    // Finds the window called Firepit; false when there is none yet.
    bool find() {
        if (!display_) return false;
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &n)) return false;
        for (unsigned i = 0; i < n && !window_; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name) {
                if (std::string(name) == "Firepit") window_ = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        return window_ != 0;
    }

    // A key of the input script's names: enter, down, left, right, x, z.
    void send(const std::string& key, bool down) {
        const KeySym sym = key == "enter"   ? XK_Return
                           : key == "down"  ? XK_Down
                           : key == "left"  ? XK_Left
                           : key == "right" ? XK_Right
                           : key == "x"     ? XK_x
                                            : XK_z;
        XKeyEvent e{};
        e.type = down ? KeyPress : KeyRelease;
        e.display = display_;
        e.window = window_;
        e.root = DefaultRootWindow(display_);
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(display_, sym);
        XSendEvent(display_, window_, True, down ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&e));
        XFlush(display_);
    }

  private:
    Display* display_;
    Window window_ = 0;
};

// The seconds after the first frame at which a step of the busy script comes: 50 steps a
// second in the menus, 100 in the level.
double script_seconds(long long step) {
    if (step <= bench::kBusyLevelFrom) return static_cast<double>(step) / 50;
    return static_cast<double>(bench::kBusyLevelFrom) / 50 +
           static_cast<double>(step - bench::kBusyLevelFrom) / 100;
}

struct Scene {
    const char* name;
    bool level;
};

void BM_WindowCpuShare(benchmark::State& state, Scene scene) {
    auto server = firepit_test::Xvfb::started(kScreenW, kScreenH);
    if (!server) {
        state.SkipWithError("Xvfb is not available");
        return;
    }
    // Enough steps for the warm-up and the measured seconds, and a second more.
    const double run_s = kWarmS + kMeasuredS + 1;
    const long long steps =
        scene.level ? bench::kBusyLevelFrom + static_cast<long long>((run_s - 1.1) * 100)
                    : static_cast<long long>(run_s * 50);
    for (auto _ : state) {
        SaveFolder windowed_home, headless_home;
        for (const SaveFolder* h : {&windowed_home, &headless_home}) {
            std::ofstream(h->path + "/settings.ini", std::ios::binary)
                << "[graphics]\r\nfullscreen=\"true\"\r\n";
        }
        const std::string script = headless_home.path + "/busy.txt";
        std::ofstream(script) << (scene.level ? bench::busy_script(static_cast<int>(steps)) : "");
        const std::string wtrace = windowed_home.path + "/trace.txt";
        const std::string htrace = headless_home.path + "/trace.txt";

        // No sound device for either: the headless program has none, and the figure is the
        // picture's cost.
        std::vector<std::string> wenv = windowed_home.env();
        wenv.push_back("SDL_AUDIODRIVER=none");
        Child windowed({FIREPIT_PROGRAM, "--steps", std::to_string(steps), "--trace", wtrace},
                       wenv);
        std::vector<std::string> hargs{FIREPIT_PROGRAM,       "--headless", "--steps",
                                       std::to_string(steps), "--trace",    htrace};
        if (scene.level) {
            hargs.push_back("--input");
            hargs.push_back(script);
        }
        Child headless(hargs, headless_home.env());
        if (!wait_for_trace(wtrace, "first frame presented", 30000) ||
            !wait_for_trace(htrace, "first frame presented", 30000)) {
            state.SkipWithError("a program did not show its first frame");
            return;
        }
        const auto first = Clock::now();
        auto at = [&](double s) {
            return first + std::chrono::microseconds(static_cast<long long>(s * 1e6));
        };

        // The script's keys for the window, at their times, until the measured seconds begin;
        // then the rest of them, in between the two readings.
        WindowKeys keys;
        if (scene.level && !keys.find()) {
            state.SkipWithError("the program's window was not found");
            return;
        }
        std::istringstream lines(scene.level ? bench::busy_script(static_cast<int>(steps)) : "");
        double w0 = -1, h0 = -1;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            long long step = 0;
            std::string kind, key;
            in >> step >> kind >> key;
            // A key is held for a few steps: one pressed and released between two of the
            // window's polls may not be seen.
            const double s = script_seconds(step) + (kind == "up" ? 0.05 : 0);
            if (w0 < 0 && s >= kWarmS) {
                std::this_thread::sleep_until(at(kWarmS));
                w0 = cpu_seconds(windowed.pid());
                h0 = cpu_seconds(headless.pid());
            }
            if (s >= kWarmS + kMeasuredS) break;
            std::this_thread::sleep_until(at(s));
            keys.send(key, kind == "down");
        }
        if (w0 < 0) {
            std::this_thread::sleep_until(at(kWarmS));
            w0 = cpu_seconds(windowed.pid());
            h0 = cpu_seconds(headless.pid());
        }
        std::this_thread::sleep_until(at(kWarmS + kMeasuredS));
        const double w1 = cpu_seconds(windowed.pid()), h1 = cpu_seconds(headless.pid());
        const int wstatus = windowed.wait_exit(30000), hstatus = headless.wait_exit(30000);
        if (w0 < 0 || w1 < 0 || h0 < 0 || h1 < 0 || wstatus != 0 || hstatus != 0) {
            state.SkipWithError("a program ended before the measured seconds were over");
            return;
        }
        const double wshare = (w1 - w0) / kMeasuredS, hshare = (h1 - h0) / kMeasuredS;
        state.counters["window_share"] = wshare;
        state.counters["headless_share"] = hshare;
        state.counters["ratio"] = hshare > 0 ? wshare / hshare : 0;
        // "pictures shown: N in S steps", written as the windowed run ended.
        const std::string trace = file_text(wtrace);
        if (scene.level && (trace.find("Flow start") == std::string::npos ||
                            file_text(htrace).find("Flow start") == std::string::npos)) {
            state.SkipWithError("a program never entered the level");
            return;
        }
        const size_t shown_at = trace.find("pictures shown: ");
        const double shown =
            shown_at == std::string::npos ? 0 : std::strtod(trace.c_str() + shown_at + 16, nullptr);
        const double elapsed = std::chrono::duration<double>(Clock::now() - first).count();
        state.counters["pictures_per_s"] = elapsed > 0 ? shown / elapsed : 0;
        state.counters["steps"] = static_cast<double>(steps);
        state.SetIterationTime(kMeasuredS);
    }
}
BENCHMARK_CAPTURE(BM_WindowCpuShare, idle_menu, Scene{"idle menu", false})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WindowCpuShare, level, Scene{"level", true})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

#endif  // FIREPIT_BENCH_X11
