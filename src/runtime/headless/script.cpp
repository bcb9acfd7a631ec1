/*
 * Turns the text of an input script into a list of events ordered by step, which a headless run
 * then plays from front to back. Loading reads the whole file and hands its text to the parser,
 * which takes one event from each line that is neither blank nor a comment and looks key names up
 * with script_key_code. The first bad line ends the parse with its number in the error. The
 * caller's script is replaced only when the whole text was good.
 */
#include "runtime/headless/script.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "runtime/files.h"

namespace rt {

bool script_parse(std::string_view text, std::string_view source, InputScript& out,
                  std::string& error) {
    InputScript script;
    int line_no = 0;
    size_t pos = 0;
    // Returns false so that a caller can report and leave in one statement. It reads line_no by
    // reference, so the number is that of the line being parsed: "a.txt:3: ..." with a source, "3:
    // ..." without.
    auto fail = [&](const std::string& what) {
        error = (source.empty() ? std::string() : std::string(source) + ":") +
                std::to_string(line_no) + ": " + what;
        return false;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline still counts; pos then lands past the end and stops the
        // loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size() || line[i] == '#') continue;

        // Gives an empty view at the end of the line. It leaves i on the separator after the word,
        // which rest() relies on.
        auto word = [&]() {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            return line.substr(start, i - start);
        };
        ScriptEvent e;
        const std::string_view step = word();
        auto [p, ec] = std::from_chars(step.data(), step.data() + step.size(), e.step);
        // Checking p refuses trailing characters, as in "12x"; a number too large for the step
        // sets ec.
        if (ec != std::errc() || p != step.data() + step.size() || e.step < 0) {
            return fail("the step must be a whole number, 0 or more, found \"" + std::string(step) +
                        "\"");
        }
        const std::string_view kind = word();
        // The rest of the line after one separating space, spaces included.
        auto rest = [&]() {
            // Skips just the one separator: "5 text  hi" with two spaces gives " hi". Trailing
            // spaces are kept too.
            return i < line.size() ? std::string(line.substr(i + 1)) : std::string();
        };
        if (kind == "text") {
            e.kind = ScriptEvent::text;
            e.chars = rest();
        } else if (kind == "wait" || kind == "screenshot") {
            e.kind = kind == "wait" ? ScriptEvent::wait : ScriptEvent::screenshot;
            e.chars = rest();
            // An empty text would be met by any line, and an empty file names nothing.
            if (e.chars.empty()) {
                return fail(kind == "wait" ? "\"wait\" needs the text of a line to wait for"
                                           : "\"screenshot\" needs a file");
            }
        } else if (kind == "end" || kind == "frames") {
            e.kind = kind == "end" ? ScriptEvent::end : ScriptEvent::frames;
            if (!word().empty()) return fail("\"" + std::string(kind) + "\" takes nothing after it");
        } else if (kind == "down" || kind == "up") {
            e.kind = kind == "down" ? ScriptEvent::down : ScriptEvent::up;
            const std::string_view key = word();
            if (key.empty()) return fail("\"" + std::string(kind) + "\" needs a key");
            e.key = script_key_code(key);
            // Refuses codes 0 and 1 as well as the -1 of an unknown name, so "k1" fails here.
            if (e.key < 2) return fail("unknown key \"" + std::string(key) + "\"");
            if (!word().empty()) return fail("one key per line");
        } else {
            return fail("expected down, up, text, wait, screenshot, end or frames, found \"" +
                        std::string(kind) + "\"");
        }
        script.events.push_back(std::move(e));
    }
    // The backend stops at the first event whose step is still to come, so an earlier step left
    // behind a later one would be played late. Stable, because events of one step must keep their
    // file order: a "down" before its "up".
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.step < b.step; });
    out = std::move(script);
    return true;
}

bool script_load(const std::string& path, InputScript& out, std::string& error) {
    // Relative to where the program was started, not to the save folder.
    std::error_code ec;
    // With ec given, a failure yields an empty path instead of an exception. The messages below
    // quote the path as the caller wrote it.
    const std::string where = path.empty() ? path : std::filesystem::absolute(path, ec).string();
    std::string text, why;
    switch (file_read(where, text, script_limit, why)) {
        case FileRead::ok:
            return script_parse(text, path, out, error);
        case FileRead::too_large:
            error = "the input script " + path + " is " + why + "; scripts are read whole";
            return false;
        default:
            error = "cannot read the input script " + path + ": " + why;
            return false;
    }
}

}  // namespace rt
