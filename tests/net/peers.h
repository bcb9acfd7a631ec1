// Machines of a network match as processes of the test peer program (tools/netpeer), each
// with its standard output read line by line. Every process is bounded in time by its own
// limit and by the test, and ended by the test.
//
// FIREPIT_NET_TRACES=DIR (by hand, never in `make test`) keeps what each process writes to
// standard error in DIR/<process id>.txt, the test peers running with --trace: their debug
// output, each line with its time and frame, so the machines of a failed run can be read side
// by side (a failed test names each machine's file).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"

namespace nettest {

using testproc::free_udp_port;

// `wait_for`, `find` and `all` look at every line the machine has written so far.
class Peer : public testproc::Child {
  public:
    Peer(const std::string& program, const std::vector<std::string>& args)
        : Child(program, traced(program, args), keep_errors) {
        if (const char* dir = std::getenv("FIREPIT_NET_TRACES")) trace = trace_path(dir, pid());
    }

    // The first line starting with the prefix, waiting at most ms for it; "" when none came.
    std::string wait_for(const std::string& prefix, int ms) { return out.first(prefix, ms); }
    std::string find(const std::string& prefix) const { return out.find(prefix); }
    std::vector<std::string> all(const std::string& prefix) const { return out.all(prefix); }

    const std::vector<std::string>& lines = out.got();
    std::string trace;  // where its standard error is kept, if anywhere

  private:
    static std::string trace_path(const std::string& dir, pid_t pid) {
        return dir + "/" + std::to_string(pid) + ".txt";
    }
    static std::vector<std::string> traced(const std::string& program,
                                           std::vector<std::string> args) {
        const bool peer = program.ends_with("/netpeer");
        if (peer && std::getenv("FIREPIT_NET_TRACES")) args.push_back("--trace");
        return args;
    }
    // In the child, before the program replaces it.
    static void keep_errors() {
        const char* dir = std::getenv("FIREPIT_NET_TRACES");
        if (!dir) return;
        const int fd = open(trace_path(dir, getpid()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
    }
};

}  // namespace nettest
