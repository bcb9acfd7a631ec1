// Several programs at once, for the checks of machines that talk to each other on loopback:
// all waited for within a time limit, and any still running at the limit ended (by its own
// process id). The game starts through e2e::start; other programs (a test peer) through
// start_other.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// Starts another program with its output dropped and returns at once.
inline pid_t start_other(const std::string& binary, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
}

// Waits for every process until the limit; those still running then are killed. The exit
// statuses in order (128 + the signal for one that was killed or died by a signal).
inline std::vector<int> wait_all(const std::vector<pid_t>& pids, double limit_seconds) {
    std::vector<int> status(pids.size(), -1);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(limit_seconds * 1000));
    size_t left = pids.size();
    while (left > 0 && std::chrono::steady_clock::now() < deadline) {
        for (size_t i = 0; i < pids.size(); ++i) {
            if (status[i] != -1) continue;
            int s = 0;
            if (waitpid(pids[i], &s, WNOHANG) == pids[i]) {
                status[i] = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                --left;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (size_t i = 0; i < pids.size(); ++i) {
        if (status[i] != -1) continue;
        kill(pids[i], SIGKILL);
        int s = 0;
        waitpid(pids[i], &s, 0);
        status[i] = 128 + SIGKILL;
    }
    return status;
}

}  // namespace e2e
