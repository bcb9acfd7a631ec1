// Runs the built program as a process for whole-program checks.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace e2e {

struct Outcome {
    int status = -1;
    std::string err;
    std::string out;
};

// In a forked child: the save folder `home` and no display, for the program to start in.
inline void program_stage(const std::string& home) {
    setenv("FIREPIT_HOME", home.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

// In a forked child: becomes the program with the save folder `home` and no display.
[[noreturn]] inline void exec_program(const std::vector<std::string>& args, const std::string& home) {
    program_stage(home);
    testproc::exec(FIREPIT_BINARY, args);
}

// Starts the program with its output dropped and returns at once; the caller waits for it.
inline pid_t start(const std::vector<std::string>& args, const std::string& home) {
    return testproc::start(FIREPIT_BINARY, args, [&home] { program_stage(home); });
}

// A run that has not ended by then is stuck: the alarm ends it (status 128 + SIGALRM).
constexpr unsigned kRunSeconds = 120;

// Runs the program with the save folder `home` and no display; collects standard error and
// standard output. `in_child` runs in the new process just before the program replaces it
// (same process id), to set the stage as a crashed earlier run would have left it.
inline Outcome run(const std::vector<std::string>& args, const std::string& home,
                   const std::function<void()>& in_child = {}) {
    int pipe_fds[2], out_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    if (pipe(out_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 2);
        dup2(out_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        close(out_fds[0]);
        close(out_fds[1]);
        alarm(kRunSeconds);  // kept across exec
        if (in_child) in_child();
        exec_program(args, home);
    }
    close(pipe_fds[1]);
    close(out_fds[1]);
    Outcome out;
    // Both pipes at once, so a program that fills one is never stuck on it.
    pollfd fds[2] = {{pipe_fds[0], POLLIN, 0}, {out_fds[0], POLLIN, 0}};
    std::string* into[2] = {&out.err, &out.out};
    int open_pipes = 2;
    while (open_pipes > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh save folder per test, removed afterwards.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/firepit-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + home + "'").c_str()); }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = home + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string home;
};

}  // namespace e2e
