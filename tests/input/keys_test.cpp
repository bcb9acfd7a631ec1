// The key-name table: names to codes, codes to display names, both ways for every code.
#include <map>

#include "input_fixture.h"

namespace {

using KeyNames = InputTest;

// The display name of every code that has one; every other code of 0..255 shows as "key" + code.
const std::map<int, std::string> kDisplayNames = {
    {8, "backspace"},
    {9, "tab"},
    {13, "enter"},
    {16, "shift"},
    {17, "control"},
    {18, "alt"},
    {19, "pause"},
    {20, "capslock"},
    {27, "escape"},
    {32, "space"},
    {33, "pageup"},
    {34, "pagedown"},
    {35, "end"},
    {36, "home"},
    {37, "left"},
    {38, "up"},
    {39, "right"},
    {40, "down"},
    {44, "printscreen"},
    {45, "insert"},
    {46, "delete"},
    {48, "digit0"},
    {49, "digit1"},
    {50, "digit2"},
    {51, "digit3"},
    {52, "digit4"},
    {53, "digit5"},
    {54, "digit6"},
    {55, "digit7"},
    {56, "digit8"},
    {57, "digit9"},
    {65, "a"},
    {66, "b"},
    {67, "c"},
    {68, "d"},
    {69, "e"},
    {70, "f"},
    {71, "g"},
    {72, "h"},
    {73, "i"},
    {74, "j"},
    {75, "k"},
    {76, "l"},
    {77, "m"},
    {78, "n"},
    {79, "o"},
    {80, "p"},
    {81, "q"},
    {82, "r"},
    {83, "s"},
    {84, "t"},
    {85, "u"},
    {86, "v"},
    {87, "w"},
    {88, "x"},
    {89, "y"},
    {90, "z"},
    {91, "windows"},
    {92, "rightwindows"},
    {96, "num0"},
    {97, "num1"},
    {98, "num2"},
    {99, "num3"},
    {100, "num4"},
    {101, "num5"},
    {102, "num6"},
    {103, "num7"},
    {104, "num8"},
    {105, "num9"},
    {106, "multiply"},
    {107, "add"},
    {109, "subtract"},
    {110, "numdel"},
    {111, "divide"},
    {112, "f1"},
    {113, "f2"},
    {114, "f3"},
    {115, "f4"},
    {116, "f5"},
    {117, "f6"},
    {118, "f7"},
    {119, "f8"},
    {120, "f9"},
    {121, "f10"},
    {122, "f11"},
    {123, "f12"},
    {144, "numlock"},
    {145, "scrolllock"},
    {160, "leftshift"},
    {161, "rightshift"},
    {162, "leftcontrol"},
    {163, "rightcontrol"},
    {164, "leftalt"},
    {165, "rightalt"},
    {186, "semicolon"},
    {187, "equals"},
    {188, "comma"},
    {189, "underscore"},
    {190, "period"},
    {191, "slash"},
    {192, "tilde"},
    {219, "openbracket"},
    {220, "backslash"},
    {221, "closebracket"},
    {222, "quote"},
};

// Code 93 shows the whole path: it has no entry in kDisplayNames, so the wanted name is "key93",
// the module must produce exactly that, and reading "key93" must give 93 again. The short "k93"
// and the upper-case "KEY93" have to lead to the same code.
TEST_F(KeyNames, EveryCodeBothWays) {
    // The counts catch what the loop cannot: a display name stored under a code outside 0..255
    // would never be visited below.
    EXPECT_EQ(kDisplayNames.size(), 105u);
    EXPECT_EQ(g_dp_input_key_names.size(), 105u);
    EXPECT_EQ(g_dp_input_key_codes.size(), 720u);
    for (int code = 0; code <= 255; ++code) {
        const auto it = kDisplayNames.find(code);
        const std::string want =
            it != kDisplayNames.end() ? it->second : "key" + std::to_string(code);
        EXPECT_EQ(dp_input_key_get_name(code), want) << code;
        EXPECT_EQ(dp_input_key_get_code(want), code) << want;
        EXPECT_EQ(dp_input_key_get_code("k" + std::to_string(code)), code);
        EXPECT_EQ(dp_input_key_get_code("KEY" + std::to_string(code)), code);
    }
}

// Code 0 is a real answer ("key0"), so an unknown name gives -1 and callers must not test the
// result for zero. Names are not trimmed ("esc " fails), and a number after "k" or "key" must be
// at most 255.
TEST_F(KeyNames, NamesToCodes) {
    const std::pair<const char*, double> cases[] = {
        {"Escape", 27},     {"ESC", 27},     {"esc", 27},    {"esc ", -1},    {"page_up", -1},
        {"", -1},           {"A", 65},       {"a", 65},      {"0", 48},       {"d0", 48},
        {"dig0", 48},       {"digit0", 48},  {"return", 13}, {"numpad0", 96}, {"NumPad9", 105},
        {"-", 109},         {"_", 189},      {"=", 187},     {"+", 107},      {"key0", 0},
        {"k1", 1},          {"key255", 255}, {"key256", -1}, {"k300", -1},    {"key93", 93},
        {"\"", 222},        {"'", 222},      {"|", 220},     {"\\", 220},     {",", 188},
        {"<", 188},         {">", 190},      {"sysrq", 44},  {"rsys", 92},    {"lctrl", 162},
        {"numperiod", 110},
    };
    // "page_up" fails here although dp_input_parse_input accepts it: dropping underscores belongs
    // to the word resolver, not to this lookup.
    for (const auto& [name, code] : cases) EXPECT_EQ(dp_input_key_get_code(name), code) << name;
}

// Getting a name never fails, even for 300, but the way back does: "key300" gives -1. Only codes
// 0..255 survive the round trip, so a name made from a larger code cannot be stored and read
// again.
TEST_F(KeyNames, CodesWithoutADisplayName) {
    EXPECT_EQ(dp_input_key_get_name(93), "key93");
    EXPECT_EQ(dp_input_key_get_name(300), "key300");
    EXPECT_EQ(dp_input_key_get_code("key300"), -1);
    EXPECT_EQ(dp_input_key_get_name(13), "enter");
    EXPECT_EQ(dp_input_key_get_name(96), "num0");
}

// The lookup ignores case by matching lower-case names, so a table entry holding a capital could
// never be found.
TEST_F(KeyNames, EveryNameIsLowerCaseAndEveryDisplayNameAKeyName) {
    for (const auto& [name, code] : g_dp_input_key_codes) EXPECT_EQ(rt::string_lower(name), name);
    // Each display name has to be among the accepted names too; otherwise a key shown to the
    // player could not be typed back.
    for (const auto& [code, name] : g_dp_input_key_names) {
        EXPECT_EQ(dp_input_key_get_code(name), code) << name;
    }
}

}  // namespace
