// Control schemes: texts and nodes per control, unknown ids, and the game's scheme tables.
#include "input_fixture.h"

namespace {

// The scheme tables are globals that outlive a test, so they are emptied on both sides of each
// one.
class Schemes : public InputTest {
  protected:
    // The order matters: the base set-up starts the input module, the buttons are defined on it,
    // and only then may a test create a scheme, because a scheme gets room just for the controls
    // that exist at that moment.
    void SetUp() override {
        InputTest::SetUp();
        define_game_buttons();
        scheme.clear();
        scheme_name.clear();
        schemes = 0;
    }
    void TearDown() override {
        scheme.clear();
        scheme_name.clear();
        schemes = 0;
        InputTest::TearDown();
    }
};

// An unset text (nullopt) is what leaves a control on its default. The nodes exist from the start
// all the same, empty and on the zero leaf, so callers can use them without a null check for any
// control the scheme knows.
TEST_F(Schemes, ANewSchemeLeavesEveryControlOnItsDefault) {
    const auto s = dp_scheme_create();
    EXPECT_EQ(s->buttons.size(), 10u);
    EXPECT_EQ(s->buttonNodes.size(), 10u);
    EXPECT_TRUE(s->axes.empty());
    EXPECT_TRUE(s->positions.empty());
    for (const GameButton& b : kGameButtons) {
        EXPECT_EQ(dp_scheme_get_button(s, b.id), std::nullopt);
        const auto node = dp_scheme_get_button_node(s, b.id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text, "");
        EXPECT_EQ(node->tree, g_dp_input_node_zeroLeaf);
    }
    // Nodes are not shared between controls, or a text set on one would change another.
    EXPECT_NE(dp_scheme_get_button_node(s, 0), dp_scheme_get_button_node(s, 1));
}

// Setting a text stores it and parses nothing; the node has to be updated separately. Storage
// follows definition order, not ids: the ids run 0, 1, 2, 3, 4, 7, so id 7 is the sixth entry.
TEST_F(Schemes, SettingATextLeavesItsNodeAlone) {
    const auto s = dp_scheme_create();
    dp_scheme_set_button(s, 7, "space");
    EXPECT_EQ(dp_scheme_get_button(s, 7), "space");
    EXPECT_EQ(s->buttons[5], "space");  // Jump has index 5
    EXPECT_EQ(dp_scheme_get_button_node(s, 7)->text, "");
    dp_scheme_set_button(s, 7, "");
    EXPECT_EQ(dp_scheme_get_button(s, 7), "");  // the empty text is not unset
    dp_scheme_set_button(s, 7, std::nullopt);
    EXPECT_EQ(dp_scheme_get_button(s, 7), std::nullopt);
}

// Id 6 is a gap in the game's button ids.
TEST_F(Schemes, UnknownIds) {
    const auto s = dp_scheme_create();
    // Set-up runs with the sink already capturing, so whatever it wrote is dropped before lines
    // are compared.
    take_lines();
    EXPECT_EQ(dp_scheme_get_button_node(s, 6), nullptr);
    EXPECT_TRUE(take_lines().empty());
    EXPECT_EQ(dp_scheme_get_button(s, 6), std::nullopt);
    dp_scheme_set_button(s, 6, "x");
    dp_scheme_set_axis(s, 0, "x");
    EXPECT_EQ(dp_scheme_get_pos(s, 0), std::nullopt);
    EXPECT_EQ(dp_scheme_get_axis_node(s, 0), nullptr);
    EXPECT_EQ(dp_scheme_get_pos_node(s, 0), nullptr);
    // Four lines for seven calls: the text getters and setters warn, while the three node getters
    // just return null. A caller of a node getter has to check the result itself.
    EXPECT_EQ(take_lines(), (std::vector<std::string>{
                                "\"6\" is not a known button. ", "\"6\" is not a known button. ",
                                "\"0\" is not a known axis. ", "\"0\" is not a known position. "}));
    // Turning warnings off silences the line only; the unknown id is still ignored.
    g_dp_debug_warnings = 0;
    dp_scheme_set_button(s, 6, "x");
    EXPECT_TRUE(take_lines().empty());
}

// The module knows id 11, so no warning appears, but its index 10 lies past the scheme's ten
// entries. The write is dropped and the arrays do not grow; only a scheme created later would have
// room for it.
TEST_F(Schemes, AControlDefinedAfterTheSchemeIsNotInIt) {
    const auto s = dp_scheme_create();
    dp_button_define(11, "Late", "l");
    take_lines();
    dp_scheme_set_button(s, 11, "k");
    EXPECT_EQ(dp_scheme_get_button(s, 11), std::nullopt);
    EXPECT_EQ(dp_scheme_get_button_node(s, 11), nullptr);
    EXPECT_EQ(s->buttons.size(), 10u);
    EXPECT_TRUE(take_lines().empty());
}

// Axes and positions have ids of their own, so both can use 0. They are defined before the scheme
// is created, which is what gives them entries in it.
TEST_F(Schemes, AxesAndPositions) {
    dp_axis_define(0, "Steer", "g1alx");
    dp_pos_define(0, 0, 10, "Aim", "mx");
    const auto s = dp_scheme_create();
    dp_scheme_set_axis(s, 0, "g2alx");
    dp_scheme_set_pos(s, 0, "my");
    EXPECT_EQ(dp_scheme_get_axis(s, 0), "g2alx");
    EXPECT_EQ(dp_scheme_get_pos(s, 0), "my");
    EXPECT_EQ(dp_scheme_get_axis_node(s, 0)->text, "");
    EXPECT_EQ(dp_scheme_get_pos_node(s, 0)->text, "");
}

// The second argument chooses between the scheme's name and the scheme itself. For -1 it is
// ignored and the count comes back as a number, so callers must look at the type they received.
TEST_F(Schemes, FindInTheGamesTables) {
    for (int i = 0; i < 3; ++i) {
        scheme.push_back(dp_scheme_create());
        scheme_name.push_back("Scheme " + std::to_string(i));
    }
    schemes = 3;
    using R = dp_scheme_find_result;
    EXPECT_EQ(dp_scheme_find(-1, false), R(3.0));
    EXPECT_EQ(dp_scheme_find(-1, true), R(3.0));
    EXPECT_EQ(dp_scheme_find(0, false), R(std::string("Scheme 0")));
    // Fractions are cut off, 2.7 to 2, and the bounds allow for epsilon: -0.000001 is within
    // 0.00001 of zero and still counts as 0.
    EXPECT_EQ(dp_scheme_find(2.7, false), R(std::string("Scheme 2")));
    EXPECT_EQ(dp_scheme_find(-0.000001, false), R(std::string("Scheme 0")));
    EXPECT_EQ(dp_scheme_find(3, false), R(std::string("?")));
    EXPECT_EQ(dp_scheme_find(2.999999, false),
              R(std::string("?")));  // not below 3 by more than epsilon
    EXPECT_EQ(dp_scheme_find(1, true), R(scheme[1]));
    // The flag is a number too, and one this small counts as false.
    EXPECT_EQ(dp_scheme_find(1, 0.000001), R(std::string("Scheme 1")));
    // A value this large does not fit an int, so the range has to be checked before any
    // conversion.
    EXPECT_EQ(dp_scheme_find(1e300, false), R(std::string("?")));

    // Past the end there is still a usable scheme, but it belongs to the caller alone: edits to it
    // are lost unless the caller stores it.
    const auto a = std::get<std::shared_ptr<dp_scheme>>(dp_scheme_find(3, true));
    const auto b = std::get<std::shared_ptr<dp_scheme>>(dp_scheme_find(3, true));
    EXPECT_NE(a, b);  // a new default scheme each time, neither stored
    EXPECT_EQ(scheme.size(), 3u);
    EXPECT_EQ(a->buttons.size(), 10u);
}

// With empty tables even 0 is out of range, so it takes the same fallbacks.
TEST_F(Schemes, FindWithNoSchemes) {
    for (double i : {0.0, 1.0, 5.0}) {
        EXPECT_EQ(dp_scheme_find(i, false), dp_scheme_find_result(std::string("?")));
        EXPECT_TRUE(std::holds_alternative<std::shared_ptr<dp_scheme>>(dp_scheme_find(i, true)));
    }
    EXPECT_EQ(dp_scheme_find(-1, false), dp_scheme_find_result(0.0));
}

}  // namespace
