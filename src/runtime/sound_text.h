// Reading the text of sound and music files: lines with comments removed, words, numbers, and
// the "path:line: message" form of every complaint.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/synth.h"

namespace rt::sound_text {

struct Line {
    int number = 0;          // from 1
    std::string_view text;   // trimmed, comment removed; never empty
};

// The meaningful lines: "#" at the start of a line or after a blank starts a comment (so the
// sharp of a note such as "C#4" is not one); blank lines are skipped.
std::vector<Line> lines_of(std::string_view text);
std::vector<std::string_view> words_of(std::string_view text);
std::string_view trim(std::string_view s);

// "key = value" (the blanks are optional); false when the line has no "=".
bool split_assignment(std::string_view line, std::string_view& key, std::string_view& value);

// A plain decimal number, sign and fraction allowed; false for anything else, the whole text
// must be the number.
bool parse_number(std::string_view s, double& out);

// One number from lo to hi (whole when asked), or a complaint naming the key; out keeps its
// value on failure.
bool read_number(std::string_view path, int line, std::string_view key, std::string_view value,
                 double lo, double hi, bool whole, double& out, std::vector<std::string>& errors);
bool read_wave(std::string_view path, int line, std::string_view value, Wave& out,
               std::vector<std::string>& errors);

std::string complaint(std::string_view path, int line, std::string_view message);

}  // namespace rt::sound_text
