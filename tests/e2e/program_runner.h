// Runs the built program as a process for whole-program checks.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

struct Outcome {
    int status = -1;
    std::string err;
};

// In a forked child: becomes the program with the save folder `home` and no display.
[[noreturn]] inline void exec_program(const std::vector<std::string>& args, const std::string& home) {
    setenv("FIREPIT_HOME", home.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(FIREPIT_BINARY));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(FIREPIT_BINARY, argv.data());
    _exit(127);
}

// Starts the program with its output dropped and returns at once; the caller waits for it.
inline pid_t start(const std::vector<std::string>& args, const std::string& home) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        exec_program(args, home);
    }
    return pid;
}

// Runs the program with the save folder `home` and no display; collects standard error.
inline Outcome run(const std::vector<std::string>& args, const std::string& home) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        exec_program(args, home);
    }
    close(pipe_fds[1]);
    Outcome out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0)
        out.err.append(buf, static_cast<size_t>(n));
    close(pipe_fds[0]);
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
