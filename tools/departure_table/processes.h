// The processes of one row: each started with its standard output read line by line, every
// line stamped with the time it came, and each one's end (by itself, or by the tool) noted.
// A process stopped, resumed or ended is always one this tool started, named by its id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <deque>
#include <vector>

namespace departures {

using Clock = std::chrono::steady_clock;

struct Line {
    double ms = 0;  // since the row's clock started
    std::string text;
};

struct Process {
    pid_t pid = -1;
    int out = -1;  // the read end of its standard output
    std::string partial;
    std::vector<Line> lines;
    bool running = false;
    double ended_ms = -1;     // when it ended, by itself or by the tool
    int status = -1;          // its exit status; 128 + the signal when killed
    bool ended_by_tool = false;

    // The first line starting with the prefix; nullptr when none came.
    const Line* find(const std::string& prefix) const;
    std::vector<const Line*> all(const std::string& prefix) const;
};

// The row's clock and its processes.
class Processes {
  public:
    Processes();
    ~Processes();  // ends every process still running
    Processes(const Processes&) = delete;
    Processes& operator=(const Processes&) = delete;

    // Starts a program; its standard error goes to `errors` (a file), or nowhere when empty.
    // The index of the new process; its `running` is false when it could not start.
    int start(const std::string& program, const std::vector<std::string>& args,
              const std::string& errors = "");
    Process& at(int i) { return procs_[static_cast<std::size_t>(i)]; }
    const Process& at(int i) const { return procs_[static_cast<std::size_t>(i)]; }

    double now_ms() const;
    // Reads what comes for up to ms and notes every process that ended.
    void pump(int ms);
    // Pumps until `done` holds or the clock reaches `until_ms`; whether `done` held.
    template <typename Done>
    bool until(Done done, double until_ms) {
        while (!done()) {
            if (now_ms() >= until_ms) return false;
            pump(20);
        }
        return true;
    }

    void signal(int i, int sig);
    // Kills a process still running and notes that the tool ended it.
    void end(int i);

  private:
    void read_from(Process& p);
    void reap(Process& p);
    Clock::time_point t0_;
    std::deque<Process> procs_;  // a deque: a reference to one stays good as more start
};

}  // namespace departures
