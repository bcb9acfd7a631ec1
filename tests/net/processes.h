// Machines as processes on loopback for the hub tests: a program started with its output read
// line by line (the test hub, the relay), and peers forked from the test that run the game's
// network entry each step and follow the test's commands, reporting back one line per event.
// Every wait is bounded, and the test ends every process it started.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "net/net.h"
#include "runtime/debug.h"
#include "runtime/network.h"

namespace hubproc {

using Clock = std::chrono::steady_clock;

using testproc::Lines;

struct Process {
    pid_t pid = -1;
    Lines out;
    int in = -1;  // a peer's command pipe

    void command(const std::string& text) const {
        const std::string line = text + "\n";
        if (in >= 0) (void)!write(in, line.data(), line.size());
    }
    void end() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        if (in >= 0) close(in);
        in = -1;
    }
};

// Starts a program; its standard output becomes the process's lines.
inline Process start_program(const std::vector<std::string>& args) {
    Process p;
    int out = -1;
    p.pid = testproc::start_reading(args[0], {args.begin() + 1, args.end()}, out);
    p.out = Lines(out);
    return p;
}

// What a peer's script can do: run steps of the network entry, wait for a state within a
// bound, report a line, and take the next command.
class Peer {
  public:
    Peer(int commands, int reports) : commands_(commands), reports_(reports) {}

    void step() {
        rt::network_poll([](const rt::NetworkEvent& e) {
            if (e.type == rt::network_type_data) dp_net_handle(1, e.ip, e.port, e.id, e.buffer, e.size);
        });
        dp_net_update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool until(const std::function<bool()>& done, int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (Clock::now() > end) return false;
            step();
        }
        return true;
    }
    void steps_for(int ms) {
        until([] { return false; }, ms);
    }
    void report(const std::string& line) const {
        const std::string l = line + "\n";
        (void)!write(reports_, l.data(), l.size());
    }
    // The next command, stepping meanwhile; "quit" when the test has gone.
    std::string command() {
        for (;;) {
            const std::optional<std::string> l = commands_.next(0);
            if (l) return *l;
            if (commands_.fd() < 0) return "quit";
            step();
        }
    }

  private:
    Lines commands_;
    int reports_;
};

// Forks a peer: a fresh library with the link layer installed, the hub at the port, then the
// script. The peer ends itself at the time limit.
inline Process start_peer(int hub_port, const std::function<void(Peer&)>& script) {
    int cmd[2], rep[2];
    Process p;
    if (pipe(cmd) != 0 || pipe(rep) != 0) return p;
    p.pid = fork();
    if (p.pid == 0) {
        close(cmd[1]);
        close(rep[0]);
        alarm(60);  // whatever happens to the test, the peer does not outlive it long
        rt::network_destroy_all();  // the parent's sockets are the parent's
        rt::debug_set_sink(nullptr);
        rt::debug_set_trace_file("/dev/null");
        dp_net_install();
        dp_setup();
        g_dp_hub_url = "127.0.0.1";
        g_dp_hub_port = hub_port;
        Peer peer(cmd[0], rep[1]);
        script(peer);
        _exit(0);
    }
    close(cmd[0]);
    close(rep[1]);
    p.in = cmd[1];
    p.out = Lines(rep[0]);
    return p;
}

}  // namespace hubproc
