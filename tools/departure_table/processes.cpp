/*
 * Runs child programs and gathers their output lines on one clock that starts with the object.
 * Starting a program forks it with its output on a pipe and adds an entry whose index names it
 * from then on; pumping then drains the pipes and collects exit statuses. Output and ends are
 * noticed only while pumping or ending a process, so a caller that waits must keep pumping.
 * Nothing here locks, so each object belongs to one thread.
 */
#include "processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace departures {

// The pointer leads into `lines`, so it holds only until another line is read, which may move the
// vector's storage.
const Line* Process::find(const std::string& prefix) const {
    for (const Line& l : lines) {
        if (l.text.rfind(prefix, 0) == 0) return &l;
    }
    return nullptr;
}

std::vector<const Line*> Process::all(const std::string& prefix) const {
    std::vector<const Line*> got;
    for (const Line& l : lines) {
        if (l.text.rfind(prefix, 0) == 0) got.push_back(&l);
    }
    return got;
}

Processes::Processes() : t0_(Clock::now()) {}

Processes::~Processes() {
    for (std::size_t i = 0; i < procs_.size(); ++i) end(static_cast<int>(i));
    for (Process& p : procs_) {
        if (p.out >= 0) close(p.out);
    }
}

double Processes::now_ms() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0_).count();
}

int Processes::start(const std::string& program, const std::vector<std::string>& args,
                     const std::string& errors) {
    Process p;
    // Made before the fork: the child only swaps descriptors and becomes the program.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* err = errors.empty() ? "/dev/null" : errors.c_str();
    // If the pipe or the fork fails, the entry is still added with `running` false, so the
    // returned index is valid either way.
    int fds[2];
    // Close-on-exec, so the processes of rows played beside this one hold no end of this pipe.
    if (pipe2(fds, O_CLOEXEC) == 0) {
        p.pid = fork();
        if (p.pid == 0) {
            // Ended with the thread that started it, should the tool itself be killed.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The copy made by dup2 does not inherit close-on-exec, so descriptor 1 survives execv
            // while both pipe ends close.
            dup2(fds[1], 1);
            const int e = open(err, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (e >= 0) dup2(e, 2);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        // While the parent held a write end, the read end would never report end of file.
        close(fds[1]);
        p.out = fds[0];
        // read_from reads until nothing is left, which would block on a quiet process without
        // this.
        fcntl(p.out, F_SETFL, fcntl(p.out, F_GETFL) | O_NONBLOCK);
        p.running = p.pid > 0;
    }
    procs_.push_back(std::move(p));
    return static_cast<int>(procs_.size() - 1);
}

void Processes::read_from(Process& p) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(p.out, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) {
                close(p.out);
                p.out = -1;
            }
            return;
        }
        p.partial.append(buf, static_cast<std::size_t>(n));
        // One read may hold several lines or a piece of one: "ab\ncd" yields the line "ab" and
        // leaves "cd" in `partial` for the next read.
        for (std::size_t nl; (nl = p.partial.find('\n')) != std::string::npos;) {
            p.lines.push_back({now_ms(), p.partial.substr(0, nl)});
            p.partial.erase(0, nl + 1);
        }
    }
}

void Processes::reap(Process& p) {
    if (!p.running) return;
    int s = 0;
    if (waitpid(p.pid, &s, WNOHANG) != p.pid) return;
    p.running = false;
    p.ended_ms = now_ms();
    // An exit with 3 gives 3; a death by SIGKILL (9) gives 137.
    p.status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
}

void Processes::pump(int ms) {
    std::vector<pollfd> ps;
    for (const Process& p : procs_) {
        if (p.out >= 0) ps.push_back({p.out, POLLIN, 0});
    }
    if (!ps.empty()) poll(ps.data(), ps.size(), ms);
    for (Process& p : procs_) {
        if (p.out >= 0) read_from(p);
        reap(p);
    }
    // What a process wrote just before it ended is read with it.
    for (Process& p : procs_) {
        if (!p.running && p.out >= 0) read_from(p);
    }
}

void Processes::signal(int i, int sig) {
    Process& p = at(i);
    // Once a process is reaped the system may reuse its id, so a signal sent then could reach a
    // stranger.
    if (p.running) kill(p.pid, sig);
}

void Processes::end(int i) {
    Process& p = at(i);
    if (!p.running) return;
    kill(p.pid, SIGKILL);
    int s = 0;
    // This wait may block because SIGKILL ends even a stopped process; the pipe is read
    // afterwards, when the process can write no more.
    waitpid(p.pid, &s, 0);
    if (p.out >= 0) read_from(p);
    p.running = false;
    p.ended_by_tool = true;
    p.ended_ms = now_ms();
    p.status = 128 + SIGKILL;
}

}  // namespace departures
