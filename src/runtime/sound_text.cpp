/*
 * Cuts text into numbered lines, key and value pairs and words, then turns values into numbers or
 * waves. The pieces are views into the caller's text, not copies, so that text must outlive them.
 * The parsing functions return false on bad input; read_number and read_wave also append a
 * complaint, and neither touches its output unless the value is accepted.
 */
#include "runtime/sound_text.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace rt::sound_text {

namespace {

// The carriage return counts as blank, so lines ending in "\r\n" are trimmed like others.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// std::to_string writes six decimals; the trailing zeros go, then a bare point. 0.010000 becomes
// 0.01, and 60000.000000 becomes 60000, as the point stops the cut.
std::string range_text(double lo, double hi) {
    auto num = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    };
    return num(lo) + " to " + num(hi);
}

}  // namespace

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<Line> lines_of(std::string_view text) {
    std::vector<Line> out;
    int number = 0;
    size_t pos = 0;
    // Runs once more at pos == size, for an empty text or one ending in a newline; that empty line
    // is dropped below.
    while (pos <= text.size()) {
        // Counted before anything is skipped, so complaints name the line as it stands in the
        // file.
        ++number;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || blank(line[i - 1]))) {
                line = line.substr(0, i);
                break;
            }
        }
        line = trim(line);
        if (!line.empty()) out.push_back({number, line});
    }
    return out;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool split_assignment(std::string_view line, std::string_view& key, std::string_view& value) {
    // Splits at the first "=", so "name = a=b" has the value "a=b". An empty key or value still
    // counts as an assignment.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return true;
}

bool parse_number(std::string_view s, double& out) {
    if (s.empty()) return false;
    // Only plain decimals: no exponent, no hexadecimal, no "inf" or "nan".
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return false;
    }
    // std::from_chars takes a leading minus but no plus.
    if (s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The character test lets "1-2" through; here it fails, because reading stops after the 1 and
    // not at the end.
    if (err != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string complaint(std::string_view path, int line, std::string_view message) {
    std::string out(path);
    if (line > 0) {
        out += ':';
        out += std::to_string(line);
    }
    out += ": ";
    out += message;
    return out;
}

bool read_number(std::string_view path, int line, std::string_view key, std::string_view value,
                 double lo, double hi, bool whole, double& out, std::vector<std::string>& errors) {
    double v = 0;
    if (!parse_number(value, v)) {
        errors.push_back(complaint(path, line, std::string(key) + ": \"" + std::string(value) + "\" is not a number"));
        return false;
    }
    // Both bounds are allowed values. A whole number equals its floor: 2.5 against 2 fails.
    if (v < lo || v > hi || (whole && v != std::floor(v))) {
        errors.push_back(complaint(path, line, std::string(key) + " must be " + (whole ? "a whole number " : "") +
                                                   "from " + range_text(lo, hi)));
        return false;
    }
    out = v;
    return true;
}

bool read_wave(std::string_view path, int line, std::string_view value, Wave& out,
               std::vector<std::string>& errors) {
    static constexpr std::pair<std::string_view, Wave> kWaves[] = {
        {"square", Wave::square}, {"triangle", Wave::triangle}, {"saw", Wave::saw},
        {"sine", Wave::sine},     {"noise", Wave::noise},
    };
    // Names must match exactly, case included: "Sine" is unknown.
    for (const auto& [name, wave] : kWaves) {
        if (value == name) {
            out = wave;
            return true;
        }
    }
    errors.push_back(complaint(path, line, "unknown wave \"" + std::string(value) +
                                               "\" (square, triangle, saw, sine or noise)"));
    return false;
}

}  // namespace rt::sound_text
