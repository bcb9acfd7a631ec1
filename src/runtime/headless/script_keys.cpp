// Key names for input scripts: the names a person writes in a script, mapped to key codes.
#include <charconv>
#include <string>

#include "runtime/headless/script.h"
#include "runtime/strings.h"

namespace rt {

namespace {

// The names must be in lower case, since the lookup lowers its input and then compares exactly.
struct Named {
    const char* name;
    int code;
};

// Every key name of the game's key-name table (the binding language reads the same names).
constexpr Named kNames[] = {
    {"backspace", 8},     {"bksp", 8},          {"tab", 9},          {"enter", 13},
    {"return", 13},       {"shift", 16},        {"control", 17},     {"ctrl", 17},
    {"alt", 18},          {"pause", 19},        {"capslock", 20},    {"caps", 20},
    {"escape", 27},       {"esc", 27},          {"space", 32},       {"pageup", 33},
    {"pgup", 33},         {"pagedown", 34},     {"pgdown", 34},      {"end", 35},
    {"home", 36},         {"left", 37},         {"up", 38},          {"right", 39},
    {"down", 40},         {"printscreen", 44},  {"prtscr", 44},      {"sysrq", 44},
    {"insert", 45},       {"ins", 45},          {"delete", 46},      {"del", 46},
    {"windows", 91},      {"system", 91},       {"win", 91},         {"sys", 91},
    {"rightwindows", 92}, {"rightsystem", 92},  {"rwin", 92},        {"rsys", 92},
    {"numlock", 144},     {"scrolllock", 145},  {"scrlck", 145},     {"divide", 111},
    {"div", 111},         {"numdiv", 111},      {"multiply", 106},   {"mul", 106},
    {"nummul", 106},      {"*", 106},           {"add", 107},        {"plus", 107},
    {"numadd", 107},      {"+", 107},           {"subtract", 109},   {"minus", 109},
    {"numsub", 109},      {"-", 109},           {"numdel", 110},     {"numperiod", 110},
    {"leftshift", 160},   {"lshift", 160},      {"rightshift", 161}, {"rshift", 161},
    {"leftcontrol", 162}, {"lcontrol", 162},    {"lctrl", 162},      {"rightcontrol", 163},
    {"rcontrol", 163},    {"rctrl", 163},       {"leftalt", 164},    {"lalt", 164},
    {"rightalt", 165},    {"ralt", 165},        {"semicolon", 186},  {"colon", 186},
    {":", 186},           {";", 186},           {"equals", 187},     {"=", 187},
    {"comma", 188},       {"less", 188},        {",", 188},          {"<", 188},
    {"underscore", 189},  {"_", 189},           {"period", 190},     {"dot", 190},
    {"more", 190},        {".", 190},           {">", 190},          {"slash", 191},
    {"?", 191},           {"/", 191},           {"tilde", 192},      {"~", 192},
    {"`", 192},           {"openbracket", 219}, {"[", 219},          {"{", 219},
    {"backslash", 220},   {"\\", 220},          {"|", 220},          {"closebracket", 221},
    {"]", 221},           {"}", 221},           {"quote", 222},      {"apostrophe", 222},
    {"'", 222},           {"\"", 222},
};

// Reads a decimal code from 0 to 255 that fills the whole string. Anything else gives -1: an empty
// string, "12a", "300".
int code_of_number(std::string_view s) {
    int v = -1;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 0 || v > 255) return -1;
    return v;
}

}  // namespace

// The tests run from the most specific to the loosest, and their order decides what a name means:
// single letters and digits first, then plain numbers, the table, and last the prefixed forms. A
// single punctuation character passes the first tests and is found in the table.
int script_key_code(std::string_view name) {
    const std::string n = string_lower(name);
    if (n.empty()) return -1;
    if (n.size() == 1) {
        const char c = n[0];
        // Letters map to their upper-case ASCII codes: "c" gives 99 - 97 + 65 = 67.
        if (c >= 'a' && c <= 'z') return c - 'a' + 65;
        if (c >= '0' && c <= '9') return c - '0' + 48;  // the digit key, not the code
    }
    // A name of two or more characters that starts with a digit is settled here, as a code or -1:
    // "13" is code 13, and "08" is code 8 while "8" is the digit key, 56.
    if (n[0] >= '0' && n[0] <= '9') return code_of_number(n);
    for (const Named& k : kNames) {
        if (n == k.name) return k.code;
    }
    // "f5" gives 116. A number outside 1 to 12, such as "f13", falls through to the -1 at the end.
    if (n[0] == 'f' && n.size() <= 3) {
        const int f = code_of_number(std::string_view(n).substr(1));
        if (f >= 1 && f <= 12) return 111 + f;
    }
    // The digit keys also go by "d", "dig" and "digit" and the digit.
    for (const char* prefix : {"d", "dig", "digit"}) {
        const std::string_view p(prefix);
        // The exact length keeps the prefixes apart: "dig7" is too long for "d" and matches "dig",
        // giving 55.
        if (n.size() == p.size() + 1 && n.rfind(p, 0) == 0 && n.back() >= '0' && n.back() <= '9')
            return n.back() - '0' + 48;
    }
    // "numpad5" gives 101, and so does the short form "num5" below.
    if (n.rfind("numpad", 0) == 0 && n.size() == 7 && n[6] >= '0' && n[6] <= '9')
        return 96 + n[6] - '0';
    if (n.rfind("num", 0) == 0 && n.size() == 4 && n[3] >= '0' && n[3] <= '9')
        return 96 + n[3] - '0';
    // Must come before the bare "k" test, which would try to read "ey65" as a number and refuse
    // "key65".
    if (n.rfind("key", 0) == 0 && n.size() > 3)
        return code_of_number(std::string_view(n).substr(3));
    // With "key", the way to write a one-digit code without a leading zero: "k8" is code 8. A lone
    // "k" was already taken as the letter.
    if (n[0] == 'k' && n.size() > 1) return code_of_number(std::string_view(n).substr(1));
    return -1;
}

}  // namespace rt
