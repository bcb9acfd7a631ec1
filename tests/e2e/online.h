// Copies of the real program playing together on loopback, each a machine with a save folder of
// its own, driven only through its menus by an input script: the host's and the joiners' ways
// through the menus, a lossy relay between them, and each machine's screenshots and debug
// output. The programs run paced (50 steps a second, on the real clock), so that their steps
// keep to the same time. None of them knows when the others started (a busy machine may start
// one seconds after another): the scripts wait for the moments every machine sees, a joiner
// let in and the match's start, and count their later steps from there, in the match's frames.
// Every program a test starts is ended by the test, also when a check fails on the way.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "e2e/picture.h"
#include "e2e/program_runner.h"
#include "e2e/scripted_run.h"

namespace e2e {

// In a match a key must stay down across a lock-step frame (two room steps, or more while a
// frame waits for another machine's input; one step of a script that counts frames).
inline std::string hold_in_match(int step, const std::string& key, int steps = 6) {
    return std::to_string(step) + " down " + key + "\n" + std::to_string(step + steps) + " up " +
           key + "\n";
}
// n Backspaces from `step` on, one every two steps: a text field emptied.
inline std::string erase(int step, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += tap(step + 2 * i, "backspace");
    return s;
}
// The chat line of a match: T opens it, the text is typed, Enter sends it.
inline std::string chat(int step, const std::string& text) {
    return tap(step, "t") + std::to_string(step + 3) + " text " + text + "\n" + tap(step + 6, "enter");
}

// The script holds in `step` until a line of the program's debug output holds the text (a
// line after the one its previous wait took).
inline std::string wait(int step, const std::string& text) {
    return std::to_string(step) + " wait " + text + "\n";
}

// The moment a joiner is let in, which host and joiner both count from: the host's script holds
// in step `host_admits` until it has let its joiners in, each joiner's in step `joiner_admitted`
// until it is let in. The host's and a joiner's moments lie within a datagram's trip, however
// far apart the two programs started: a joiner that started first asks again until the host
// hosts, a host that started first waits in its lobby.
constexpr int host_admits = 45;
constexpr int joiner_admitted = 71;

// The host: Play, Host, the port typed over 5394, Start: hosting from step 44; then it waits
// until it has let in that many joiners.
inline std::string host_script(int port, int joiners = 1) {
    std::string s = tap(10, "enter") + tap(14, "down") + tap(18, "down") + tap(26, "enter") +
                    erase(30, 4) + "38 text " + std::to_string(port) + "\n" + tap(40, "down") +
                    tap(44, "enter");
    for (int i = 0; i < joiners; ++i) s += wait(host_admits, "Issuing slot #");
    return s;
}
// The joiner: Play, Join, the address (when given) and the port typed, Connect in step 70.
inline std::string join_script(const std::string& address, int port) {
    std::string s = tap(10, "enter") + tap(14, "down") + tap(18, "down") + tap(22, "down") +
                    tap(26, "enter");
    if (!address.empty()) s += erase(28, 9) + "48 text " + address + "\n";
    return s + tap(52, "down") + erase(54, 4) + "64 text " + std::to_string(port) + "\n" +
           tap(66, "down") + tap(70, "enter");
}
// The joiner's script, waiting until the host has let it in.
inline std::string join_and_wait(const std::string& address, int port) {
    return join_script(address, port) + wait(joiner_admitted, "UID is");
}
// From `step` on the script counts the frames the match draws, not the program's steps: a
// machine whose frames wait for another machine's inputs (a busy test machine, a machine gone
// silent) still plays every key at the same frame as every other machine, and every machine
// draws the same frame at the same step of its script. Outside a match every step draws, so
// the menus after a match's end count steps again.
inline std::string count_frames(int step) {
    return std::to_string(step) + " frames\n";
}
// The host in its lobby, from `step` on: Up from the delay to Start, Confirm. The match starts
// on every machine in the same moment, within a datagram's trip: from step `match_started(step)`
// on every machine's script counts from it, in frames. On the level select page the host goes
// Down, Down to PLAY and Confirms, 40, 60 and 80 frames after the start; the level shows from
// about frame 100.
constexpr int match_started(int step) {
    return step + 5;
}
inline std::string host_starts_and_plays(int step) {
    const int m = match_started(step);
    return tap(step, "up") + tap(step + 4, "enter") + wait(m, "Flow start!") + count_frames(m) +
           hold_in_match(m + 40, "down") + hold_in_match(m + 60, "down") +
           hold_in_match(m + 80, "enter");
}
// A joiner in the host's lobby waits there for the match that the host starts from `step`
// (host_starts_and_plays): it cannot start before the host has let every joiner in, so the
// joiner is always in the lobby by then.
inline std::string joiner_waits_for_the_match(int step) {
    return wait(match_started(step), "Flow start!") + count_frames(match_started(step));
}

// The lines of a file, such as a machine's debug output.
inline std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}
inline std::vector<std::string> lines_with(const std::vector<std::string>& lines,
                                           const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.find(part) != std::string::npos) out.push_back(l);
    }
    return out;
}

class Machines : public ::testing::Test {
  protected:
    void TearDown() override {
        // Whatever a test left running ends here, each by its own process id.
        testproc::wait_all(running_, 0);
        running_.clear();
        if (HasFailure()) {
            for (auto& [who, home] : homes) std::printf("machine %s: %s\n", who.c_str(), home.c_str());
        }
        if (!std::getenv("FIREPIT_KEEP")) {
            for (auto& [who, home] : homes) std::filesystem::remove_all(home);
        }
    }
    // A machine with a fresh save folder and a profile of that name. `settings` is the start
    // of its settings.ini (empty: none).
    void machine(const std::string& who, const std::string& name, const std::string& settings = "") {
        char dir[] = "/tmp/firepit-net-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        homes[who] = dir;
        std::ofstream(homes[who] + "/profile.ini", std::ios::binary)
            << "[profile]\r\nname=\"" << name << "\"\r\n";
        if (!settings.empty()) std::ofstream(homes[who] + "/settings.ini", std::ios::binary) << settings;
    }
    // Starts this machine's program on the script for `steps` of the script's steps, with
    // screenshots at the given steps of the script and its debug output in trace.txt. The run
    // may take `held` more steps, which its script spends waiting for the other machines, and a
    // script that counts frames four program steps a frame: two at least (the match's room
    // runs two steps a frame), more while its frames wait for another machine.
    static constexpr int held = 500;
    pid_t game(const std::string& who, std::string script, int steps,
               const std::vector<int>& shots) {
        for (int s : shots) script += std::to_string(s) + " screenshot " + shot(who, s) + "\n";
        script += std::to_string(steps - 1) + " end\n";
        const std::string in = homes[who] + "/in.txt";
        std::ofstream(in, std::ios::binary) << script;
        const std::vector<std::string> args = {"--headless", "--virtual-clock", "--input", in,
                                               "--steps", std::to_string(4 * steps + held),
                                               "--trace", trace_file(who)};
        const std::string& home = homes[who];
        const useconds_t late = late_start_us(who);
        const pid_t pid = testproc::start(FIREPIT_BINARY, args, [&home, late] {
            usleep(late);
            program_stage(home);
        });
        running_.push_back(pid);
        usleep(20000);
        return pid;
    }
    // Starts another program (a test peer) with its output dropped; ended like the games.
    pid_t other(const std::string& binary, const std::vector<std::string>& args) {
        const pid_t pid = testproc::start(binary, args);
        running_.push_back(pid);
        usleep(20000);
        return pid;
    }
    // Waits for the processes, at most `limit` seconds; those still running then are ended.
    // Their exit statuses in order.
    std::vector<int> end(const std::vector<pid_t>& pids, double limit) {
        const std::vector<int> status = testproc::wait_all(pids, limit);
        for (pid_t p : pids) running_.erase(std::remove(running_.begin(), running_.end(), p), running_.end());
        return status;
    }
    // Every process must end by itself, within `limit` seconds (beside the time its script
    // may have held).
    void wait_all(const std::vector<pid_t>& pids, double limit) {
        for (int s : end(pids, limit + held / 50.0)) EXPECT_EQ(s, 0);
    }
    std::string shot(const std::string& who, int step) {
        return homes[who] + "/s" + std::to_string(step) + ".png";
    }
    Picture picture(const std::string& who, int step) { return load_png(shot(who, step)); }
    std::string trace_file(const std::string& who) { return homes[who] + "/trace.txt"; }
    std::vector<std::string> trace(const std::string& who) { return lines_of(trace_file(who)); }
    // Waits until the machine has saved its picture of that step, at most `seconds`.
    bool picture_saved(const std::string& who, int step, double seconds) {
        return within(seconds, [&] { return std::filesystem::exists(shot(who, step)); });
    }
    // Waits until the machine's debug output holds a line with the text, at most `seconds`.
    bool trace_shows(const std::string& who, const std::string& text, double seconds) {
        return within(seconds, [&] { return !lines_with(trace(who), text).empty(); });
    }

    std::map<std::string, std::string> homes;

  private:
    // Whether `met` comes true within `seconds`, looked at every 20 ms.
    template <class Met>
    static bool within(double seconds, Met met) {
        const auto until =
            testproc::Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        for (;;) {
            if (met()) return true;
            if (testproc::Clock::now() >= until) return false;
            usleep(20000);
        }
    }
    // FIREPIT_LATE=WHO:MS (by hand, never in `make test`) starts that machine's program MS
    // milliseconds after the others, as a slow start on a busy machine would: the tests must
    // not depend on when each program started.
    static useconds_t late_start_us(const std::string& who) {
        const char* late = std::getenv("FIREPIT_LATE");
        if (!late) return 0;
        const std::string v = late;
        const size_t colon = v.find(':');
        if (colon == std::string::npos || v.substr(0, colon) != who) return 0;
        return static_cast<useconds_t>(std::atol(v.c_str() + colon + 1)) * 1000;
    }
    std::vector<pid_t> running_;
};

// The lossy relay between the machines: the host's port has a face on the relay, and every
// other machine that sends to that face gets a face of its own, so all their traffic crosses
// the relay.
class Relay {
  public:
    Relay(int host_port, const std::vector<std::string>& faults, int seconds) {
        std::vector<std::string> args = {"--listen", "0", "--target",
                                         "127.0.0.1:" + std::to_string(host_port), "--nat",
                                         "--seconds", std::to_string(seconds)};
        args.insert(args.end(), faults.begin(), faults.end());
        child_ = std::make_unique<testproc::Child>(FIREPIT_RELAY, args);
        const std::optional<std::string> port = child_->out.next(10000);
        port_ = port ? std::atoi(port->c_str()) : -1;
    }
    // The host's face: where the joiners connect.
    int port() const { return port_; }

  private:
    std::unique_ptr<testproc::Child> child_;
    int port_ = -1;
};

}  // namespace e2e
