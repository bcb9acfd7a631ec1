// The test peer's command line: --help prints the usage on standard output and ends with 0; a
// command line it cannot read prints it on standard error and ends with 2, its standard output
// left empty for a script that reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace {

TEST(NetpeerUsage, HelpGoesToStandardOutputAndAMistakeToStandardError) {
    const struct {
        std::vector<std::string> args;
        bool errors_too;  // standard error read with standard output
        int status;
        bool usage_shown;
    } cases[] = {
        {{"--help"}, false, 0, true},
        {{"--host", "0", "--help"}, false, 0, true},
        {{"--bogus"}, false, 2, false},
        {{"--bogus"}, true, 2, true},
        {{}, false, 2, false},
        {{}, true, 2, true},
        {{"--join", "127.0.0.1"}, true, 2, true},
        {{"--host", "0", "--send", "50:nobody:u8:244"}, true, 2, true},
        {{"--host", "0", "--send", "50:host:u64:1"}, true, 2, true},
        {{"--host", "0", "--send", "soon:host:u8:244"}, true, 2, true},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE("netpeer " + line + (c.errors_too ? "(errors read too)" : ""));
        testproc::Child peer(FIREPIT_NETPEER, c.args, [&c] {
            if (c.errors_too) dup2(1, 2);
        });
        EXPECT_EQ(peer.finish(30000), c.status);
        EXPECT_EQ(!peer.out.find("usage: netpeer").empty(), c.usage_shown);
    }
}

}  // namespace
