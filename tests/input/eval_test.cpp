// Evaluation: the operators with the epsilon, the device readings behind the words, the
// re-parse rule of a node, and the depth warning.
#include <cmath>

#include "input_fixture.h"

namespace {

using Evaluation = InputTest;

double value(const std::string& text, double prev = 0) {
    return dp_input_exec(text, prev);
}

TEST_F(Evaluation, OperatorsWithTheEpsilon) {
    const std::pair<const char*, double> cases[] = {
        {"1=1.000001", 1},
        {"1=1.0001", 0},
        {"0.5<0.500001", 0},
        {"0.5<=0.500001", 1},
        {"1<>1.000001", 0},
        {"1<>1.0001", 1},
        {"2>1", 1},
        {"2>=2.000001", 1},
        {"1>=2", 0},
        {"!0.5", 1},
        {"!0.500001", 1},
        {"!0.6", 0},
        {"!-3", 1},
        {"~1", 0},
        {"2&3", 3},
        {"3&0", 0},
        {"0&3", 0},
        {"0.000001&3", 0},
        {"-2&-3", -3},
        {"-1|0.5", -1},
        {"0.3|-0.3", 0.3},
        {"0.3|-0.31", -0.31},
        {"0.3|0.300001", 0.3},
        {"5%3", 2},
        {"-5%3", -2},
        {"5%0", 0},
        {"5%0.000001", 0},
        {"5.5%2", 1.5},
        {"2*3", 6},
        {"1+2*3", 7},
        {"7-2-1", 4},
        {"(1+2)*3", 9},
        {"-(2)", -2},
        {"1<2=1", 1},
        {"2|3&0", 2},
        {"1+", 1},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_DOUBLE_EQ(value(text), want) << text;
        EXPECT_EQ(g_dp_input_error, "") << text;
    }
}

TEST_F(Evaluation, OperatorsWithoutAWrittenForm) {
    const auto num = [](double x) { return dp_input_InLeaf_InConst(x); };
    const auto eval = [](const dp_input_leaf& l) {
        return dp_value_real(dp_input_node_execLeaf(l, 0, -1, 0));
    };
    EXPECT_DOUBLE_EQ(eval(dp_input_InLeaf_InBinop(1, num(6), num(4))), 1.5);
    EXPECT_DOUBLE_EQ(eval(dp_input_InLeaf_InBinop(1, num(6), num(0.000001))), 0);
    EXPECT_DOUBLE_EQ(eval(dp_input_InLeaf_InBinop(99, num(6), num(4))), 6);  // unknown: left
    EXPECT_DOUBLE_EQ(eval(dp_input_InLeaf_InUnop(7, num(0.25))), 0.25);      // unknown: operand
    EXPECT_DOUBLE_EQ(eval(dp_input_InLeaf_InMouseButton(5)), 0);
    EXPECT_DOUBLE_EQ(eval(dp_input_InLeaf_InMouseButton(-1)), 0);
    EXPECT_DOUBLE_EQ(eval(dp_input_InLeaf_InMouseAxis(7)), 0);
    EXPECT_DOUBLE_EQ(eval(nullptr), 0);
}

TEST_F(Evaluation, TextsFromInputFunctions) {
    dp_input_define("hello", [](double, double, const dp_value&) { return dp_value("ab"); });
    dp_input_define("one", [](double, double, const dp_value&) { return dp_value(1.0); });
    const auto eval = [](const std::string& text) {
        return dp_input_node_execLeaf(parse(text), 0, -1, 0);
    };
    EXPECT_EQ(eval("hello+hello"), dp_value("abab"));
    EXPECT_EQ(eval("hello=hello"), dp_value(1.0));
    EXPECT_EQ(eval("hello<>one"), dp_value(1.0));
    EXPECT_EQ(eval("hello=one"), dp_value(0.0));
    EXPECT_EQ(eval("hello<one"), dp_value(0.0));   // different kinds are unordered
    EXPECT_EQ(eval("hello+one"), dp_value("ab"));  // mixed kinds: the left side
    EXPECT_EQ(eval("hello-one"), dp_value("ab"));
    EXPECT_EQ(eval("hello*one"), dp_value(0.0));  // arithmetic on a text gives 0
    EXPECT_EQ(eval("-hello"), dp_value(-0.0));
    EXPECT_EQ(eval("one&hello"), dp_value(0.0));
    // The callers read a result that is not a real as 0.
    EXPECT_DOUBLE_EQ(value("hello"), 0);
}

TEST_F(Evaluation, InputFunctionsGetPrevSlotAndArgument) {
    std::vector<double> seen;
    dp_input_define(
        "Probe",
        [&seen](double prev, double slot, const dp_value& arg) {
            seen = {prev, slot, dp_value_real(arg)};
            return dp_value(prev + 1);
        },
        7.0);
    const auto node = dp_input_node_create();
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(node, "PROBE", 3, 2), 4);
    EXPECT_EQ(seen, (std::vector<double>{3, 2, 7}));
    dp_input_define("bare", [](double, double, const dp_value& arg) {
        return dp_value(arg.index() == 0 ? 1.0 : 0.0);
    });
    EXPECT_DOUBLE_EQ(value("bare"), 1);  // no argument: undefined
}

TEST_F(Evaluation, BothSidesAreAlwaysEvaluated) {
    int calls = 0;
    dp_input_define("count", [&calls](double, double, const dp_value&) {
        ++calls;
        return dp_value(0.0);
    });
    EXPECT_DOUBLE_EQ(value("0&count"), 0);
    EXPECT_DOUBLE_EQ(value("1|count"), 1);
    EXPECT_EQ(calls, 2);
}

TEST_F(Evaluation, DepthWarningFiresPerDeepNodeAndEvaluationGoesOn) {
    std::string sum = "1";
    for (int i = 1; i < 22; ++i) sum += "+1";
    take_lines();
    EXPECT_DOUBLE_EQ(value(sum), 22);
    EXPECT_EQ(take_lines(),
              (std::vector<std::string>{"Stack overflow imminent?", "Stack overflow imminent?"}));
    EXPECT_DOUBLE_EQ(value(sum.substr(2)), 21);
    EXPECT_TRUE(take_lines().empty());
}

TEST_F(Evaluation, ANodeParsesAgainOnlyWhenItsTextChanges) {
    // Every parse starts by clearing the parser's error text, which shows whether one ran.
    const auto parsed = [] {
        const bool ran = g_dp_input_parse_error_text != "not parsed";
        g_dp_input_parse_error_text = "not parsed";
        return ran;
    };
    const auto node = dp_input_node_create();
    key(rt::vk_left, true);
    parsed();
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(node, "left", 0), 1);
    EXPECT_TRUE(parsed());
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(node, "left", 0), 1);
    EXPECT_FALSE(parsed());  // the same text reuses the tree
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(node, "LEFT", 0), 1);
    EXPECT_TRUE(parsed());  // a change of letter case is a new text
    EXPECT_EQ(node->text, "LEFT");

    // The empty text gives prev back and leaves the node alone.
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(node, "", 0.7), 0.7);
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(node, ""), 0);
    EXPECT_EQ(node->text, "LEFT");

    // A text that does not parse reads 0 whatever prev is, and is not parsed again.
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(node, "left|", 1), 1);  // a dropped operator
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(node, "left|zz", 1), 0);
    g_dp_input_parse_error_text = "untouched";
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(node, "left|zz", 1), 0);
    EXPECT_EQ(g_dp_input_parse_error_text, "untouched");
    EXPECT_DOUBLE_EQ(dp_input_node_exec(node, 1), 0);
}

TEST_F(Evaluation, TheLeftControlsDefaultBinding) {
    pad_on();
    const auto node = dp_input_node_create("left|-g1x");
    rt::devices_pad_axis(0, rt::gp_axislh, -0.8);
    step();
    EXPECT_DOUBLE_EQ(dp_input_node_exec(node), 0.8);
    rt::devices_pad_axis(0, rt::gp_axislh, -0.3);
    key(rt::vk_left, true);
    EXPECT_DOUBLE_EQ(dp_input_node_exec(node), 1);
    rt::devices_pad_axis(0, rt::gp_axislh, 0);
    key(rt::vk_left, false);
    EXPECT_DOUBLE_EQ(dp_input_node_exec(node), 0);
    // The dpad wins over the stick when it is pressed further.
    rt::devices_pad_axis(0, rt::gp_axislh, 0.4);
    rt::devices_pad_button(0, rt::gp_padl, true);
    step();
    EXPECT_DOUBLE_EQ(dp_input_node_exec(node), 1);
}

TEST_F(Evaluation, ShiftAndRight) {
    const auto node = dp_input_node_create("shift&right");
    key(rt::vk_right, true);
    EXPECT_DOUBLE_EQ(dp_input_node_exec(node), 0);
    key(rt::vk_lshift, true);
    EXPECT_DOUBLE_EQ(dp_input_node_exec(node), 1);
}

// The up words answer upward rolls and the down words downward ones.
TEST_F(Evaluation, WheelWordsFollowTheirDirection) {
    const auto roll = [](int up, int down) {
        rt::devices_mouse_wheel(up, down);
        step();
        dp_mouse_update();
        dp_mouse_next();
    };
    roll(1, 0);
    for (const char* w : {"mwheelup", "mwu", "m4", "mouse_wheel_up"})
        EXPECT_DOUBLE_EQ(value(w), 1) << w;
    for (const char* w : {"mwheeldown", "mwd", "m5", "mouse_wheel_down"})
        EXPECT_DOUBLE_EQ(value(w), 0) << w;
    EXPECT_DOUBLE_EQ(value("mwheel"), 1);
    roll(0, 1);
    EXPECT_DOUBLE_EQ(value("mwheelup"), 0);
    EXPECT_DOUBLE_EQ(value("mwheeldown"), 1);
    EXPECT_DOUBLE_EQ(value("mwheel"), -1);
    roll(0, 0);
    EXPECT_DOUBLE_EQ(value("mwheelup|mwheeldown"), 0);
}

TEST_F(Evaluation, PointerAxesAndTheAimVector) {
    // The headless picture is 240 x 160 at the window's origin; the screen is 1024 x 768.
    rt::devices_mouse_move(240, 80);
    step();
    dp_mouse_next();
    EXPECT_DOUBLE_EQ(g_dp_mouse_pos_x, 1024);
    EXPECT_DOUBLE_EQ(g_dp_mouse_pos_y, 384);
    EXPECT_DOUBLE_EQ(value("mx"), 1024);
    EXPECT_DOUBLE_EQ(value("mx", 1024), 0);
    EXPECT_DOUBLE_EQ(value("my", 4), 380);
    EXPECT_NEAR(value("maimx"), 4.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(value("maimy"), 0);
    rt::devices_mouse_move(120, 0);
    step();
    dp_mouse_next();
    EXPECT_DOUBLE_EQ(value("maimx"), 0);
    EXPECT_DOUBLE_EQ(value("maimy"), -1);
    g_dp_mouse_on_vec_y = [](double slot) { return dp_value(slot * 10); };
    EXPECT_DOUBLE_EQ(dp_input_node_exec_expr(dp_input_node_create(), "maimy", 0, 3), 30);
}

TEST_F(Evaluation, UsesMousePos) {
    const std::pair<const char*, bool> cases[] = {
        {"mx", true},     {"my", true},       {"maimx", true}, {"-mvecy", true}, {"mwheel", false},
        {"mleft", false}, {"a|b|-may", true}, {"g1x", false},  {"zz|mx", false},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(dp_input_node_uses_mouse_pos(dp_input_node_create(text)), want) << text;
    }
}

// A number literal of hundreds of digits is infinite, and infinity minus infinity is no number
// at all; neither may reach a control's value, where it would stick: a position adds each
// poll's result to its previous value.
TEST_F(Evaluation, AResultThatIsNoNumberReadsZero) {
    const std::string huge(400, '9');
    dp_input_define("nan", [](double, double, const dp_value&) { return dp_value(NAN); });
    const std::pair<std::string, double> cases[] = {
        {huge + "-" + huge, 0},
        {huge + "*0", 0},
        {"nan", 0},
        {"-nan", 0},
        {"nan|0.5", 0},
        {"nan+1", 0},
        {"1|" + huge, HUGE_VAL},
        {"-" + huge, -HUGE_VAL},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(value(text, 0.25), want) << text;
        EXPECT_EQ(dp_input_node_exec_expr(dp_input_node_create(), text, 0.25), want) << text;
    }
}

TEST_F(Evaluation, SwitchedOffDevicesReadZero) {
    pad_on();
    rt::devices_pad_button(0, rt::gp_face1, true);
    rt::devices_mouse_button(rt::mb_left, true);
    key(rt::vk_space, true);
    EXPECT_DOUBLE_EQ(value("space+g1b1+mleft"), 3);
    g_dp_keyboard_is_enabled = 0;
    g_dp_gamepad_is_enabled = 0.5;  // on only above 0.5
    g_dp_mouse_is_enabled = 0;
    EXPECT_DOUBLE_EQ(value("space+g1b1+mleft+key0+key1"), 0);
}

}  // namespace
