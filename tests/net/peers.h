// Machines of a network match as processes of the test peer program (tools/netpeer), each
// with its standard output read line by line. Every process is bounded in time by its own
// limit and by the test, and ended by the test.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

namespace nettest {

using testproc::free_udp_port;

// `wait_for`, `find` and `all` look at every line the machine has written so far.
class Peer : public testproc::Child {
  public:
    Peer(const std::string& program, const std::vector<std::string>& args)
        : Child(program, args) {}

    // The first line starting with the prefix, waiting at most ms for it; "" when none came.
    std::string wait_for(const std::string& prefix, int ms) { return out.first(prefix, ms); }
    std::string find(const std::string& prefix) const { return out.find(prefix); }
    std::vector<std::string> all(const std::string& prefix) const { return out.all(prefix); }

    const std::vector<std::string>& lines = out.got();
};

}  // namespace nettest
