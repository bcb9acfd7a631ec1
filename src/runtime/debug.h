// Errors and debug output. Lines go to standard error, or to the trace file when one is set.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rt {

// Not fatal: writes one line and returns. Fatal: writes the line and ends the program with
// status 1 (through the exit hook, which tests replace).
void show_error(std::string_view text, bool abort);
void show_debug_message(std::string_view text);

// Where lines go: the trace file (from --trace, appended to), else standard error. An empty
// path, or one that cannot be opened (said in a line, and false), leaves them on standard
// error. Opening never waits: a named pipe that no program reads from is refused at once.
// Folders and sockets are refused; a device such as /dev/null is fine.
bool debug_set_trace_file(const std::string& path);
// Tests capture output: every line also goes to the sink while one is set (empty: none).
void debug_set_sink(std::function<void(std::string_view)> sink);
// The headless input script waits for lines: while a watcher is set (empty: none), every line
// also goes to it, beside the sink.
void debug_set_watcher(std::function<void(std::string_view)> watcher);
// What a fatal error calls; by default (or when given an empty function) std::exit(1) after
// flushing. When the hook returns, show_error returns too.
void debug_set_exit_hook(std::function<void(int)> hook);

}  // namespace rt
