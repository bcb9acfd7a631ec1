#include "input/keys.h"

#include <initializer_list>

#include "input/globals.h"
#include "runtime/strings.h"

namespace {

// The display name goes to the code; every name of the entry goes to the name map.
void put(double code, std::initializer_list<const char*> names) {
    g_dp_input_key_names[code] = *names.begin();
    for (const char* n : names) g_dp_input_key_codes[n] = code;
}

std::string num(int n) {
    return rt::string(n);
}

}  // namespace

void dp_input_key_init() {
    g_dp_input_key_names.clear();
    g_dp_input_key_codes.clear();

    // Named keys: the first name of each line is the display name.
    put(8, {"backspace", "bksp"});
    put(9, {"tab"});
    put(13, {"enter", "return"});
    put(16, {"shift"});
    put(17, {"control", "ctrl"});
    put(18, {"alt"});
    put(19, {"pause"});
    put(20, {"capslock", "caps"});
    put(27, {"escape", "esc"});
    put(32, {"space"});
    put(33, {"pageup", "pgup"});
    put(34, {"pagedown", "pgdown"});
    put(35, {"end"});
    put(36, {"home"});
    put(37, {"left"});
    put(38, {"up"});
    put(39, {"right"});
    put(40, {"down"});
    put(44, {"printscreen", "prtscr", "sysrq"});
    put(45, {"insert", "ins"});
    put(46, {"delete", "del"});
    put(91, {"windows", "system", "win", "sys"});
    put(92, {"rightwindows", "rightsystem", "rwin", "rsys"});
    put(145, {"scrolllock", "scrlck"});
    put(160, {"leftshift", "lshift"});
    put(161, {"rightshift", "rshift"});
    put(162, {"leftcontrol", "lcontrol", "lctrl"});
    put(163, {"rightcontrol", "rcontrol", "rctrl"});
    put(164, {"leftalt", "lalt"});
    put(165, {"rightalt", "ralt"});
    put(186, {"semicolon", "colon", ":", ";"});
    put(187, {"equals", "="});
    put(188, {"comma", "less", ",", "<"});
    put(189, {"underscore", "_"});
    put(190, {"period", "dot", "more", ".", ">"});
    put(191, {"slash", "?", "/"});
    put(192, {"tilde", "~", "`"});
    put(219, {"openbracket", "[", "{"});
    put(220, {"backslash", "\\", "|"});
    put(221, {"closebracket", "]", "}"});
    put(222, {"quote", "apostrophe", "'", "\""});

    // Letters.
    for (int code = 65; code <= 90; ++code) {
        const std::string letter(1, static_cast<char>(code + 32));
        g_dp_input_key_names[code] = letter;
        g_dp_input_key_codes[letter] = code;
    }

    // Digit keys: each of the four names is also written as the display name, so the last,
    // "digit" + n, is the one that stays.
    for (int n = 0; n <= 9; ++n) {
        for (const std::string& name : {num(n), "d" + num(n), "dig" + num(n), "digit" + num(n)}) {
            g_dp_input_key_names[48 + n] = name;
            g_dp_input_key_codes[name] = 48 + n;
        }
    }

    // Function keys.
    for (int code = 112; code <= 123; ++code) {
        const std::string name = "f" + num(code - 111);
        g_dp_input_key_names[code] = name;
        g_dp_input_key_codes[name] = code;
    }

    // Keypad keys.
    put(144, {"numlock"});
    put(111, {"divide", "div", "numdiv"});
    put(106, {"multiply", "mul", "nummul", "*"});
    put(107, {"add", "plus", "numadd", "+"});
    put(109, {"subtract", "minus", "numsub", "-"});
    put(110, {"numdel", "numperiod"});

    // Keypad digits.
    for (int n = 0; n <= 9; ++n) {
        g_dp_input_key_names[96 + n] = "num" + num(n);
        g_dp_input_key_codes["num" + num(n)] = 96 + n;
        g_dp_input_key_codes["numpad" + num(n)] = 96 + n;
    }

    // Generic names reach every code, also those no named key covers; never display names.
    for (int code = 0; code <= 255; ++code) {
        g_dp_input_key_codes["k" + num(code)] = code;
        g_dp_input_key_codes["key" + num(code)] = code;
    }
}

double dp_input_key_get_code(const std::string& name) {
    const auto it = g_dp_input_key_codes.find(rt::string_lower(name));
    return it == g_dp_input_key_codes.end() ? -1 : it->second;
}

std::string dp_input_key_get_name(double code) {
    const auto it = g_dp_input_key_names.find(code);
    if (it != g_dp_input_key_names.end()) return it->second;
    return "key" + rt::string(code);
}
