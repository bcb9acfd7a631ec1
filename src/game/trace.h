// The small helpers the rest of the program shares. `trace` itself (one debug line made of the
// text form of each argument, each followed by one blank) is the input module's, since the
// lock-step library prints through it too; the game's thin forms of it live here.
#pragma once

#include <string>
#include <type_traits>

#include "input/trace.h"
#include "runtime/strings.h"

// trace with its first argument only.
template <class A>
void traceline(const A& value) {
    trace(value);
}

// Returns its second argument; with fewer than two it returns no value. It prints nothing.
inline void tracecall() {}
template <class A>
void tracecall(const A&) {}
template <class A, class B, class... R>
B tracecall(const A&, const B& second, const R&...) {
    return second;
}

// The game's inline choice: a when the condition is true (above 0.5), else b. Both are
// evaluated by the caller.
template <class T, class U>
std::common_type_t<T, U> tern(double condition, const T& a, const U& b) {
    return condition > 0.5 ? a : b;
}

// A text from a file a person edits, quoted for a trace line: in double quotes, cut to its first
// 60 characters (marked by "...") so that one bad value cannot flood the output, and control
// characters shown as "?" so that none can drive the terminal that shows it.
inline std::string trace_quote(const std::string& text) {
    constexpr int shown = 60;
    const bool cut = rt::string_length(text) > shown;
    std::string q = cut ? rt::string_copy(text, 1, shown) : text;
    for (char& ch : q) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
    }
    return "\"" + q + (cut ? "\"..." : "\"");
}

// The controller's alarm 0 calls it; there is nothing to do.
inline void scrPause() {}
