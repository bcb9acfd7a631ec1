// trace: one line of debug output made of the text form of each argument, each followed by
// one blank (so the line ends with a blank). The library's warnings go through it, each behind
// g_dp_debug_warnings.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/debug.h"
#include "runtime/strings.h"

inline std::string dp_trace_text(std::string_view s) {
    return std::string(s);
}
inline std::string dp_trace_text(const char* s) {
    return s ? std::string(s) : std::string();
}
inline std::string dp_trace_text(const std::string& s) {
    return s;
}
template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
std::string dp_trace_text(T x) {
    return rt::string(static_cast<double>(x));
}

// The library's warning switch (on when above 0.5); dp_debug_init gives it its default.
inline double g_dp_debug_warnings = 1;

template <class... A>
void trace(const A&... args) {
    std::string line;
    ((line += dp_trace_text(args), line += ' '), ...);
    rt::show_debug_message(line);
}
