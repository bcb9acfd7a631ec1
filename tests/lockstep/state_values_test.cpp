// Values into and out of an input state through the control tables: a poll keeps what is no
// number out of a control's value, and the read functions take a value out by id.
#include <cmath>

#include "input/input_fixture.h"
#include "lockstep/control_queries.h"
#include "lockstep/state.h"

namespace {

using Evaluation = InputTest;
using Controls = InputTest;

// The evaluator's infinite and no-number results (eval_test.cpp) reach no control's value,
// where they would stick: a position adds each poll's result to its previous value.
TEST_F(Evaluation, APollKeepsNoNumberOutOfItsValues) {
    const std::string huge(400, '9');
    dp_input_define("nan", [](double, double, const dp_value&) { return dp_value(NAN); });
    dp_axis_define(0, "Steer", huge + "-" + huge);
    dp_pos_define(0, 0, 10, "Aim", "nan");
    dp_state_ref s = dp_state_create();
    dp_state_poll(*s);
    EXPECT_DOUBLE_EQ(s->axes[0], 0);
    EXPECT_DOUBLE_EQ(s->positions[0], 0);
    dp_axis_set_input(0, "0.75");
    dp_pos_set_input(0, "3");
    dp_state_poll(*s);
    EXPECT_DOUBLE_EQ(s->axes[0], 0.75);
    EXPECT_DOUBLE_EQ(s->positions[0], 3);
}

// A state as the poll leaves it, without the poll.
std::shared_ptr<dp_state> state_of(std::vector<double> buttons, std::vector<double> axes = {},
                                   std::vector<double> positions = {}) {
    auto s = std::make_shared<dp_state>();
    s->buttons = std::move(buttons);
    s->axes = std::move(axes);
    s->positions = std::move(positions);
    return s;
}

TEST_F(Controls, RetrieveReadsTheCell) {
    define_game_buttons();
    dp_axis_define(0, "Walk", "", 0.5);
    dp_axis_define(1, "Free", "", 0);
    dp_pos_define(0, 5, 9);
    std::vector<double> buttons(10, 0);
    buttons[5] = 1;  // Jump
    const auto s = state_of(buttons, {0, 0}, {7});
    take_lines();
    EXPECT_DOUBLE_EQ(dp_button_retrieve(s, 7), 1);
    EXPECT_DOUBLE_EQ(dp_button_retrieve(s, 5), 0);
    EXPECT_DOUBLE_EQ(dp_pos_retrieve(s, 0), 7);
    EXPECT_DOUBLE_EQ(dp_button_retrieve(nullptr, 7), 0);  // a state not made yet

    const std::pair<double, double> walk[] = {{0.4999, 0},          {-0.3, 0},      {0.5, 0.5},
                                              {0.499999, 0.499999}, {-0.75, -0.75}, {0.6, 0.6}};
    for (const auto& [v, want] : walk) {
        s->axes = {v, v};
        EXPECT_DOUBLE_EQ(dp_axis_retrieve(s, 0), want) << v;
        EXPECT_DOUBLE_EQ(dp_axis_retrieve(s, 1), v) << v;
    }
    EXPECT_TRUE(take_lines().empty());

    EXPECT_DOUBLE_EQ(dp_button_retrieve(s, 6), 0);
    EXPECT_DOUBLE_EQ(dp_axis_retrieve(s, 6), 0);
    EXPECT_DOUBLE_EQ(dp_pos_retrieve(s, 6), 0);
    EXPECT_EQ(take_lines(), (std::vector<std::string>{"\"6\" is not a known button. ",
                                                      "\"6\" is not a known axis. ",
                                                      "\"6\" is not a known position. "}));
    g_dp_debug_warnings = 0;
    EXPECT_DOUBLE_EQ(dp_button_retrieve(s, 6), 0);
    EXPECT_TRUE(take_lines().empty());
}

}  // namespace
