// The input script of a headless run: one event per line, `STEP KIND ARG`.
//   STEP  the step it belongs to, counted from 0 at program start
//   KIND  `down` or `up` with a key, or `text` with the characters typed in that step (the
//         rest of the line after one space); and for runs that meet other programs:
//         `wait` with a text (the rest of the line): the script holds in that step until a
//         line of the debug output holds the text, a line written after the one that ended the
//         previous wait (any line for the first). While it holds, the script's steps stand
//         still: every later event comes as many steps later as it held;
//         `screenshot` with a file (the rest of the line): the picture as PNG after that
//         step's drawing, the step counted as the script counts it;
//         `end`: the run ends cleanly after that step;
//         `frames`: from that step on the script counts the frames the game draws, not the
//         program's steps: a step that drew nothing (a match standing still between its
//         frames, or waiting for another machine's inputs) does not move the script on, and
//         a screenshot or `end` waits for the next step that draws; in the step of a `wait`
//         the count starts at the frame that wait's line came in, even if it came early.
// A key is a name (letters, digit keys "0".."9", "enter", "escape", "space", "backspace",
// "tab", "left", "right", "up", "down", "shift", "control", "alt" and their "l"/"r" forms,
// "f1".."f12", and the other names of the key-name table) or a code of two or more digits,
// or "k" / "key" followed by a code. Names ignore case. Blank lines and lines starting with
// `#` are ignored. A scripted `down backspace` also removes one character from
// keyboard_string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

struct ScriptEvent {
    enum Kind { down, up, text, wait, screenshot, end, frames };
    long long step = 0;
    Kind kind = down;
    int key = 0;
    std::string chars;  // for text and wait; the file for screenshot
};

struct InputScript {
    std::vector<ScriptEvent> events;  // by step, in file order within a step
};

// On failure false with "LINE: what is wrong" (source prefixed when given).
bool script_parse(std::string_view text, std::string_view source, InputScript& out,
                  std::string& error);
// Reads the file whole: a regular file of at most script_limit bytes (a pipe or a device such
// as /dev/zero is refused, never waited on or read for ever).
constexpr std::size_t script_limit = 16u << 20;
bool script_load(const std::string& path, InputScript& out, std::string& error);
// The code of a key name or number as the script writes it; -1 when unknown.
int script_key_code(std::string_view name);

}  // namespace rt
