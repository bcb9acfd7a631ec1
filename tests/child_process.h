// Other programs as processes, for the tests that run them: starting one (its output dropped
// or read line by line), waiting for lines within a bound, waiting for several processes
// within a time limit and ending those still running (each by its own process id), and UDP
// ports on loopback for them to use.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testproc {

using Clock = std::chrono::steady_clock;

// In a forked child: becomes the program, with argv[0] the binary.
[[noreturn]] inline void exec(const std::string& binary, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
}

// In a forked child: the descriptor writes to nowhere.
inline void drop_output(int fd) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, fd);
}

// Starts a program with its output dropped and returns at once. `in_child` runs in the new
// process just before the program replaces it.
inline pid_t start(const std::string& binary, const std::vector<std::string>& args,
                   const std::function<void()>& in_child = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    drop_output(1);
    drop_output(2);
    if (in_child) in_child();
    exec(binary, args);
}

// Starts a program whose standard output comes to `out` (the read end of a pipe); its errors
// are dropped. -1 when no pipe could be made.
inline pid_t start_reading(const std::string& binary, const std::vector<std::string>& args,
                           int& out, const std::function<void()>& in_child = {}) {
    int fds[2];
    out = -1;
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        drop_output(2);
        if (in_child) in_child();
        exec(binary, args);
    }
    close(fds[1]);
    out = fds[0];
    return pid;
}

// Lines from a file descriptor, each wait bounded. `next` and `wait_for` take lines in order
// (each once); `first`, `find` and `all` look at every line that has come.
class Lines {
  public:
    explicit Lines(int fd = -1) : fd_(fd) {}

    // Reads what comes within ms; false once the other end has closed and all is read.
    bool pump(int ms) {
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, std::max(ms, 0)) <= 0) return true;
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            return false;
        }
        rest_.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = rest_.find('\n')) != std::string::npos;) {
            got_.push_back(rest_.substr(0, nl));
            rest_.erase(0, nl + 1);
        }
        return true;
    }
    // The next line not yet taken, waiting at most ms; none at the time limit or the end.
    std::optional<std::string> next(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (used_ >= got_.size()) {
            if (!pump(left(until))) {
                if (used_ >= got_.size()) return std::nullopt;
                break;
            }
            if (used_ >= got_.size() && Clock::now() >= until) return std::nullopt;
        }
        seen_.push_back(got_[used_]);
        return got_[used_++];
    }
    // The first line not yet taken that starts with the prefix, within ms; the lines before
    // it are taken too.
    std::optional<std::string> wait_for(const std::string& prefix, int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const std::optional<std::string> l = next(left(until));
            if (!l) return std::nullopt;
            if (l->rfind(prefix, 0) == 0) return l;
            if (Clock::now() >= until && used_ >= got_.size()) return std::nullopt;
        }
    }
    // The first line of all that came that starts with the prefix, waiting at most ms for it;
    // "" when none came.
    std::string first(const std::string& prefix, int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (std::string l = find(prefix); !l.empty()) return l;
            const int wait = std::min(left(until), 50);
            if (wait <= 0 || !pump(wait)) return find(prefix);
        }
    }
    std::string find(const std::string& prefix) const {
        for (const std::string& l : got_) {
            if (l.rfind(prefix, 0) == 0) return l;
        }
        return "";
    }
    std::vector<std::string> all(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : got_) {
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        }
        return out;
    }
    // Every line that has come, and those taken so far.
    const std::vector<std::string>& got() const { return got_; }
    const std::vector<std::string>& seen() const { return seen_; }
    int fd() const { return fd_; }

  private:
    // Rounded up: a wait of 1 ms still looks once at what has come.
    static int left(Clock::time_point until) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        return static_cast<int>(std::max<long long>(0, ms.count()));
    }
    int fd_;
    std::string rest_;
    std::vector<std::string> got_, seen_;
    std::size_t used_ = 0;
};

// A program whose output the test reads; ended (killed) at the latest when it goes.
class Child {
  public:
    Child(const std::string& binary, const std::vector<std::string>& args,
          const std::function<void()>& in_child = {}) {
        int fd = -1;
        pid_ = start_reading(binary, args, fd, in_child);
        out = Lines(fd);
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~Child() {
        kill();
        if (out.fd() >= 0) close(out.fd());
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Waits for the process to end by itself (at most ms), reading its output meanwhile, then
    // ends it. Its exit status (128 + the signal for one that died by a signal or was ended).
    int finish(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (pid_ > 0 && Clock::now() < until) {
            out.pump(20);
            int s = 0;
            if (waitpid(pid_, &s, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            }
        }
        while (out.pump(0) && out.fd() >= 0) {
            pollfd p{out.fd(), POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) break;
        }
        if (pid_ > 0) {
            kill();
            status_ = 128 + SIGKILL;
        }
        return status_;
    }
    pid_t pid() const { return pid_; }

    Lines out;

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Waits for every process until the limit; those still running then are killed. The exit
// statuses in order (128 + the signal for one that was killed or died by a signal).
inline std::vector<int> wait_all(const std::vector<pid_t>& pids, double limit_seconds) {
    std::vector<int> status(pids.size(), -1);
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long>(limit_seconds * 1000));
    std::size_t left = pids.size();
    while (left > 0 && Clock::now() < deadline) {
        for (std::size_t i = 0; i < pids.size(); ++i) {
            if (status[i] != -1) continue;
            int s = 0;
            if (waitpid(pids[i], &s, WNOHANG) == pids[i]) {
                status[i] = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                --left;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::size_t i = 0; i < pids.size(); ++i) {
        if (status[i] != -1) continue;
        kill(pids[i], SIGKILL);
        int s = 0;
        waitpid(pids[i], &s, 0);
        status[i] = 128 + SIGKILL;
    }
    return status;
}

// A UDP socket on loopback (127.0.0.1, or another address of it) that answers nothing, on a
// port the system picks.
class SilentPort {
  public:
    explicit SilentPort(const char* ip = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &a.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { close(fd_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; }
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A UDP port on loopback that was free a moment ago (the system's choice).
inline int free_udp_port() {
    const SilentPort probe;
    return probe.port();
}

}  // namespace testproc
