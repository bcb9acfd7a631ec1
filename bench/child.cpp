/*
 * Runs a program with its standard output on a pipe and collects that output as lines. Bytes come
 * in only through read_some, which wait_for calls while looking for a line and wait_exit calls to
 * keep the pipe from filling. A positive pid_ means a process still to be reaped, and a
 * non-negative fd_ means a pipe still open; each goes back to -1 when that ends.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace bench {

namespace {
using Clock = std::chrono::steady_clock;

bool starts_with(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}
}  // namespace

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fds[2];
    if (args.empty() || pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Returns only on failure. _exit then leaves without running the exit handlers or flushing
        // the stdio buffers copied from the parent by fork.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held this write end, reading would never see the end of the output.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    fd_ = fds[0];
}

Child::~Child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
}

// Reads what is there within `ms` into whole lines; false once the output has ended.
bool Child::read_some(int ms) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timeout isn't the end of the output, so it returns true.
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    rest_.append(buf, static_cast<size_t>(n));
    // A read can stop mid-line: "ab\ncd" adds "ab" and keeps "cd" in rest_ for the next read.
    for (size_t nl; (nl = rest_.find('\n')) != std::string::npos;) {
        lines_.push_back(rest_.substr(0, nl));
        rest_.erase(0, nl + 1);
    }
    return true;
}

std::string Child::wait_for(std::initializer_list<std::string> prefixes, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    // Each call searches from the first line kept, so a line returned before can match again.
    size_t seen = 0;
    for (;;) {
        for (; seen < lines_.size(); ++seen) {
            for (const std::string& p : prefixes) {
                if (starts_with(lines_[seen], p)) return lines_[seen];
            }
        }
        // Waits in slices of 50 ms, so the deadline can be overrun by about one slice.
        if (Clock::now() >= until || !read_some(50)) break;
    }
    for (; seen < lines_.size(); ++seen) {
        for (const std::string& p : prefixes) {
            if (starts_with(lines_[seen], p)) return lines_[seen];
        }
    }
    return "";
}

int Child::wait_exit(int ms, rusage* usage) {
    if (pid_ <= 0) return -1;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    rusage used{};
    pid_t done = 0;
    while ((done = wait4(pid_, &status, WNOHANG, &used)) == 0 && Clock::now() < until) {
        // Keep its output flowing, so a chatty child never blocks on a full pipe.
        if (!read_some(5)) usleep(200);
    }
    if (done == 0) {
        kill(pid_, SIGKILL);
        wait4(pid_, &status, 0, &used);
        status = -1;
    }
    // Once reaped, the number may belong to another process, so the destructor must not signal it.
    pid_ = -1;
    if (usage) *usage = used;
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Stops at the first token that isn't a number: "end 5 x 7" gives just 5.
std::vector<double> numbers_after_word(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::vector<double> out;
    for (double v; in >> v;) out.push_back(v);
    return out;
}

}  // namespace bench
