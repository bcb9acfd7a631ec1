#include "runtime/debug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace rt {

namespace {

struct DebugOutput {
    std::mutex lock;
    std::FILE* trace = nullptr;  // nullptr: standard error
    std::function<void(std::string_view)> sink, watcher;
    std::function<void(int)> exit_hook;
};

DebugOutput& output() {
    static DebugOutput out;
    return out;
}

void write_line(std::string_view text) {
    DebugOutput& out = output();
    std::function<void(std::string_view)> sink, watcher;
    {
        std::lock_guard<std::mutex> guard(out.lock);
        std::FILE* f = out.trace ? out.trace : stderr;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fputc('\n', f);
        // Flushed per line, so a crash or a fatal error loses nothing already said.
        std::fflush(f);
        sink = out.sink;
        watcher = out.watcher;
    }
    // Outside the lock: a sink may itself print.
    if (sink) sink(text);
    if (watcher) watcher(text);
}

// Opens for appending without blocking: a named pipe with no reader fails at once instead of
// freezing the program before its first step. Once open, writes block as usual.
std::FILE* open_trace(const std::string& path, std::string& failure) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = errno == ENXIO ? "it is a named pipe that no program reads from" : std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) {
        failure = "it is not a file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "a");
    if (!f) {
        failure = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

void close_trace(DebugOutput& out) {
    if (out.trace) std::fclose(out.trace);
    out.trace = nullptr;
}

}  // namespace

void show_error(std::string_view text, bool abort) {
    write_line(text);
    if (!abort) return;
    std::function<void(int)> hook;
    {
        DebugOutput& out = output();
        std::lock_guard<std::mutex> guard(out.lock);
        hook = out.exit_hook;
    }
    if (hook) {
        hook(1);
        return;
    }
    std::fflush(nullptr);
    std::exit(1);
}

void show_debug_message(std::string_view text) { write_line(text); }

bool debug_set_trace_file(const std::string& path) {
    DebugOutput& out = output();
    std::string failure;
    {
        std::lock_guard<std::mutex> guard(out.lock);
        close_trace(out);
        if (path.empty()) return true;
        out.trace = open_trace(path, failure);
    }
    // The output stays on standard error, and says why.
    if (!failure.empty()) write_line("cannot open the trace file \"" + path + "\": " + failure);
    return failure.empty();
}

void debug_set_sink(std::function<void(std::string_view)> sink) {
    DebugOutput& out = output();
    std::lock_guard<std::mutex> guard(out.lock);
    out.sink = std::move(sink);
}

void debug_set_watcher(std::function<void(std::string_view)> watcher) {
    DebugOutput& out = output();
    std::lock_guard<std::mutex> guard(out.lock);
    out.watcher = std::move(watcher);
}

void debug_set_exit_hook(std::function<void(int)> hook) {
    DebugOutput& out = output();
    std::lock_guard<std::mutex> guard(out.lock);
    out.exit_hook = std::move(hook);
}

}  // namespace rt
