// The module's tools: one-off evaluation, input functions, and the words of what is held.
#include "input_fixture.h"

namespace {

using Tools = InputTest;

// An empty or unset text returns the fallback without parsing, which is why the marker "before"
// survives. A bad text is different: it gives 0, not the fallback 0.7, and only the error text
// tells it from a real 0. The next good parse clears that text.
TEST_F(Tools, ExecKeepsTheErrorOfTheLastParse) {
    g_dp_input_error = "before";
    EXPECT_DOUBLE_EQ(dp_input_exec("", 0.7), 0.7);
    EXPECT_DOUBLE_EQ(dp_input_exec(std::nullopt, 0.7), 0.7);
    EXPECT_EQ(g_dp_input_error, "before");
    EXPECT_DOUBLE_EQ(dp_input_exec("zz", 0.7), 0);
    EXPECT_EQ(g_dp_input_error, "\"zz\" is not a known input.");
    EXPECT_DOUBLE_EQ(dp_input_exec("1+1", 0.7), 2);
    EXPECT_EQ(g_dp_input_error, "");
}

TEST_F(Tools, DefineReplacesAWordInAnyCase) {
    // Parsed before the word is replaced, so its tree already holds the key.
    const auto before = dp_input_node_create("space");
    dp_input_define("SpAcE", [](double, double, const dp_value&) { return dp_value(0.25); });
    // With space held, the key itself would read 1; the 0.25 below can only come from the new
    // function.
    key(rt::vk_space, true);
    EXPECT_DOUBLE_EQ(dp_input_exec("space"), 0.25);
    EXPECT_DOUBLE_EQ(dp_input_exec("SPACE"), 0.25);
    // A text parsed before keeps the key until its text changes.
    EXPECT_DOUBLE_EQ(dp_input_node_exec(before), 1);
}

// Words come out in a fixed order: keys, mouse, pad buttons, then axes. Code 1 stands for any key,
// so holding "a" alone gives both "key1" and "a".
TEST_F(Tools, FindButtonsListsWhatIsHeld) {
    std::vector<std::string> words;
    dp_input_find_buttons(words);
    EXPECT_TRUE(words.empty());

    pad_on();
    rt::devices_key('A', true);
    rt::devices_mouse_button(rt::mb_left, true);
    rt::devices_pad_button(0, rt::gp_face1, true);
    rt::devices_pad_axis(0, rt::gp_axislh, -1);
    rt::devices_pad_axis(0, rt::gp_axislv, -0.5);  // exactly at the threshold: nothing
    // Nothing fed above counts as held until this step latches it.
    step();
    dp_input_find_buttons(words);
    EXPECT_EQ(words, (std::vector<std::string>{"key1", "a", "mb_left", "g1b1", "-g1alx"}));

    // Switching off the keyboard and mouse removes their words, "key1" included, while the pad
    // goes on reporting.
    g_dp_keyboard_is_enabled = 0;
    g_dp_mouse_is_enabled = 0;
    words.clear();
    dp_input_find_buttons(words);
    EXPECT_EQ(words, (std::vector<std::string>{"g1b1", "-g1alx"}));
}

// Every word the rebinding tool emits parses back to the very input that produced it: read
// as an expression under the same devices it is pressed, and with the input released it is not.
TEST_F(Tools, FoundWordsReadBackTheirInput) {
    // The position in this list gives the word: the first entry is "b1" and the last "b10". The
    // four pad directions are missing because they are reported as axis words, further down.
    const int buttons[10] = {
        rt::gp_face1,      rt::gp_face2,     rt::gp_face3,      rt::gp_face4,  rt::gp_shoulderr,
        rt::gp_shoulderrb, rt::gp_shoulderl, rt::gp_shoulderlb, rt::gp_select, rt::gp_start};
    // Same order as axis_words below; the two lists are matched by index.
    const int sticks[4] = {rt::gp_axislh, rt::gp_axislv, rt::gp_axisrh, rt::gp_axisrv};
    // One input to try: hold(true) presses it, hold(false) releases it, and want is the word it
    // must produce.
    struct Held {
        std::function<void(bool)> hold;
        std::string want;
    };
    std::vector<Held> cases;
    for (int p = 0; p < 4; ++p) {
        const std::string g = "g" + std::to_string(p + 1);
        for (int b = 0; b < 10; ++b) {
            // Captured by copy, since these functions run after the loop variables are gone.
            cases.push_back({[=](bool on) { rt::devices_pad_button(p, buttons[b], on); },
                             g + "b" + std::to_string(b + 1)});
        }
        const char* axis_words[4] = {"alx", "aly", "arx", "ary"};
        for (int a = 0; a < 4; ++a) {
            // Both values lie beyond the 0.5 threshold, one on each side, and releasing returns
            // the stick to 0.
            for (double v : {-0.9, 0.9}) {
                cases.push_back({[=](bool on) { rt::devices_pad_axis(p, sticks[a], on ? v : 0); },
                                 (v < 0 ? "-" : "") + g + axis_words[a]});
            }
        }
        const std::pair<int, const char*> pads[4] = {{rt::gp_padl, "-apx"},
                                                     {rt::gp_padr, "apx"},
                                                     {rt::gp_padu, "-apy"},
                                                     {rt::gp_padd, "apy"}};
        for (const auto& [button, word] : pads) {
            // The sign has to come before the pad: "-apx" on the first pad becomes "-g1apx".
            const std::string w = word[0] == '-' ? "-" + g + (word + 1) : g + word;
            cases.push_back({[=](bool on) { rt::devices_pad_button(p, button, on); }, w});
        }
    }
    // Starts at 2, because code 1 means any key and cannot be held on its own.
    for (int k = 2; k <= 255; ++k) {
        if (k == 16 || k == 17 || k == 18) continue;  // follow their one-side keys
        cases.push_back({[=](bool on) { rt::devices_key(k, on); }, dp_input_key_get_name(k)});
    }
    cases.push_back({[](bool on) { rt::devices_mouse_button(rt::mb_left, on); }, "mb_left"});
    cases.push_back({[](bool on) { rt::devices_mouse_button(rt::mb_right, on); }, "mb_right"});
    cases.push_back({[](bool on) { rt::devices_mouse_button(rt::mb_middle, on); }, "mb_middle"});

    for (int p = 0; p < 4; ++p) pad_on(p);
    for (const Held& c : cases) {
        c.hold(true);
        step();
        std::vector<std::string> words;
        dp_input_find_buttons(words);
        ASSERT_FALSE(words.empty()) << c.want;
        // The last word is the specific one, as a held key lists "key1" ahead of its own name.
        EXPECT_EQ(words.back(), c.want);
        const auto node = dp_input_node_create(c.want);
        EXPECT_EQ(g_dp_input_parse_error_text, "") << c.want;
        EXPECT_GT(dp_input_node_exec(node), 0.5) << c.want;
        // Released before the next case, or its words would mix with those that follow. The same
        // node is then read again, which shows that it follows the devices and does not keep the
        // value it had when parsed.
        c.hold(false);
        step();
        EXPECT_LT(dp_input_node_exec(node), 0.5) << c.want;
    }
}

// The module keeps one adapter, and creating another gives a separate object without replacing it.
TEST_F(Tools, AdapterAndStartUp) {
    EXPECT_NE(g_dp_input_adapter, nullptr);
    EXPECT_NE(dp_input_adapter_create(), g_dp_input_adapter);
    // Start-up builds the tables afresh: a word defined before is gone.
    dp_input_define("zz", [](double, double, const dp_value&) { return dp_value(1.0); });
    dp_input_init();
    EXPECT_EQ(g_dp_input_parse_inputMap.count("zz"), 0u);
    // 720 key names plus 356 mouse and gamepad words make 1076; a leftover "zz" would make it
    // 1077.
    EXPECT_EQ(g_dp_input_parse_inputMap.size(), 720u + 356u);
}

}  // namespace
