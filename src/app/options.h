// The runtime's own command-line options; everything else is the game's.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace app {

struct Options {
    bool help = false;  // --help: print the usage and end
    bool headless = false;
    std::string input;     // --input FILE: the script for the keyboard (headless only)
    long long steps = -1;  // --steps N: end after N steps; -1 runs until the game ends
    bool unpaced = false;
    bool virtual_clock = false;
    std::string trace;                                           // --trace FILE
    std::vector<std::pair<long long, std::string>> screenshots;  // --screenshot STEP FILE
    std::string audio;  // --audio FILE: the sound of a headless run, as a WAV file
    // The command line without the options above; [0] is the program path.
    std::vector<std::string> game_args;
};

// The usage text: the options as the README's table lists them.
const std::string& usage();

// False with a message for an unknown "--" option, a bad value or a missing one. Arguments
// with a single dash (-profile FILE) and bare words are the game's.
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error);

}  // namespace app
