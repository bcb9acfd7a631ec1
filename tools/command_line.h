// What the test tools share to read their command lines: a refusal names the tool, says why and
// ends the tool with status 2; a number must be the whole word and lie within its range.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace toolcli {

// The name refusals start with; each tool sets its own before reading its options.
inline const char* g_tool = "tool";

[[noreturn]] inline void usage(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", g_tool, why.c_str());
    std::exit(2);
}

inline double number(const char* text, double lo, double hi,
                     const char* why = "a number is out of its range") {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!end || end == text || *end || !(v >= lo && v <= hi)) usage(why);
    return v;
}

// The word after option i (i moves on to it); a missing one is refused.
inline const char* value(int argc, char** argv, int& i) {
    if (i + 1 >= argc) usage(std::string("missing value after ") + argv[i]);
    return argv[++i];
}

}  // namespace toolcli
