#include "runtime/strings.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>
#include <vector>

namespace rt {

namespace {

// Bytes taken by the character starting at s[i]. A well-formed UTF-8 sequence is one
// character; any byte that does not start one (a stray continuation byte, a truncated or
// overlong sequence, an encoded surrogate) is a character on its own, so every text has a
// definite length and no read goes past its end.
std::size_t char_size(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 1;
    }
    if (i + need >= s.size()) return 1;  // truncated at the end of the text
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 1;
    for (std::size_t k = 2; k <= need; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 1;
    }
    return need + 1;
}

// Byte offset of every character start, plus the text's size as the last entry.
std::vector<std::size_t> char_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    starts.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size(); i += char_size(s, i)) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

// Byte range [begin, end) of the characters pos .. pos + len - 1 (from 1), clamped to the
// text: a start before 1 starts at 1, a length past the end is cut.
struct ByteRange {
    std::size_t begin = 0, end = 0;
};
ByteRange char_range(std::string_view s, int pos, int len) {
    const std::vector<std::size_t> starts = char_starts(s);
    const long long count = static_cast<long long>(starts.size()) - 1;
    long long first = pos < 1 ? 1 : pos;
    if (len <= 0 || first > count) return {s.size(), s.size()};
    long long last = first + static_cast<long long>(len) - 1;  // inclusive
    if (last > count) last = count;
    return {starts[static_cast<std::size_t>(first - 1)], starts[static_cast<std::size_t>(last)]};
}

// Byte offset of the first occurrence of sub, from the character starting at byte `from`, that
// covers whole characters (a needle never matches part of one), or npos.
std::size_t find_on_char(std::string_view s, std::string_view sub, std::size_t from) {
    if (sub.empty()) return std::string_view::npos;
    for (std::size_t i = from; i < s.size(); i += char_size(s, i)) {
        if (s.substr(i, sub.size()) != sub) continue;
        const std::size_t end = i + sub.size();
        std::size_t k = i;
        while (k < end) k += char_size(s, k);
        if (k == end) return i;
    }
    return std::string_view::npos;
}

std::string keep_if(std::string_view s, bool (*keep)(char)) {
    std::string out;
    for (const char c : s) {
        if (keep(c)) out += c;
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_letter_or_digit(char c) { return is_letter(c) || is_digit(c); }

}  // namespace

std::string string(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    char buf[400];  // the largest double has 309 digits
    std::to_chars_result r;
    if (x == std::floor(x)) {
        if (x == 0) return "0";  // also for -0
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
    } else {
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
    }
    return std::string(buf, r.ptr);
}

double real(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string number;  // digits "." digits, rebuilt so that the parse takes no sign or exponent
    bool any_digit = false;
    bool nonzero_int = false;
    while (i < s.size() && is_digit(s[i])) {
        nonzero_int = nonzero_int || s[i] != '0';
        number += s[i++];
        any_digit = true;
    }
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        while (i < s.size() && is_digit(s[i])) {
            number += s[i++];
            any_digit = true;
        }
    }
    if (!any_digit) return 0;
    if (number.front() == '.') number.insert(number.begin(), '0');
    if (number.back() == '.') number.pop_back();
    double value = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value,
                                   std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) {
        // Hundreds of digits: too large for a double, or a fraction too small for one.
        value = nonzero_int ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

int string_length(std::string_view s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size(); i += char_size(s, i)) ++n;
    return n;
}

std::string string_copy(std::string_view s, int pos, int len) {
    const ByteRange r = char_range(s, pos, len);
    return std::string(s.substr(r.begin, r.end - r.begin));
}

std::string string_delete(std::string_view s, int pos, int len) {
    const ByteRange r = char_range(s, pos, len);
    std::string out(s.substr(0, r.begin));
    out += s.substr(r.end);
    return out;
}

std::string string_insert(std::string_view sub, std::string_view s, int pos) {
    // Before character pos; before the first when pos < 1, after the last when past the end.
    const std::vector<std::size_t> starts = char_starts(s);
    std::size_t at = 0;
    if (pos > 1) {
        const std::size_t index = static_cast<std::size_t>(pos) - 1;
        at = index < starts.size() ? starts[index] : s.size();
    }
    std::string out(s.substr(0, at));
    out += sub;
    out += s.substr(at);
    return out;
}

int string_pos(std::string_view sub, std::string_view s) {
    const std::size_t at = find_on_char(s, sub, 0);
    if (at == std::string_view::npos) return 0;
    return string_length(s.substr(0, at)) + 1;
}

std::string string_char_at(std::string_view s, int pos) {
    if (pos < 1) return "";
    return string_copy(s, pos, 1);
}

std::string string_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string string_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string string_replace(std::string_view s, std::string_view sub, std::string_view by) {
    const std::size_t at = find_on_char(s, sub, 0);
    if (at == std::string_view::npos) return std::string(s);
    std::string out(s.substr(0, at));
    out += by;
    out += s.substr(at + sub.size());
    return out;
}

std::string string_replace_all(std::string_view s, std::string_view sub, std::string_view by) {
    std::string out;
    std::size_t done = 0;
    for (std::size_t at = find_on_char(s, sub, 0); at != std::string_view::npos;
         at = find_on_char(s, sub, done)) {
        out += s.substr(done, at - done);
        out += by;
        done = at + sub.size();
    }
    out += s.substr(done);
    return out;
}

std::string string_lettersdigits(std::string_view s) { return keep_if(s, is_letter_or_digit); }
std::string string_letters(std::string_view s) { return keep_if(s, is_letter); }
std::string string_digits(std::string_view s) { return keep_if(s, is_digit); }

std::string string_repeat(std::string_view s, int count) {
    std::string out;
    if (count <= 0) return out;
    out.reserve(s.size() * static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) out += s;
    return out;
}

int string_count(std::string_view sub, std::string_view s) {
    int n = 0;
    for (std::size_t at = find_on_char(s, sub, 0); at != std::string_view::npos;
         at = find_on_char(s, sub, at + sub.size())) {
        ++n;
    }
    return n;
}

int ord(std::string_view s) {
    if (s.empty()) return 0;
    const std::size_t n = char_size(s, 0);
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (n == 1) return b0;  // ASCII, or a stray byte standing for itself
    int code = b0 & (0x7F >> n);  // the lead byte's payload bits
    for (std::size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    return code;
}

std::string chr(int code_point) {
    // 0 would end the text wherever it is stored as a zero-terminated string, so it gives "".
    if (code_point <= 0 || code_point > 0x10FFFF) return "";
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return "";
    const auto c = static_cast<unsigned>(code_point);
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace rt
