// The text-state stack: nested routines put back the state they found, a full stack drops its
// oldest state, and a reset with nothing counted falls back to the start state.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "hud/text.h"
#include "runtime/draw.h"

namespace {

using State = std::array<int, 3>;

// Reads the live state back in the argument order of draw_set_text: font, horizontal, vertical.
// The same State can therefore be pushed and compared.
State applied() {
    return {rt::draw_get_font(), rt::draw_get_halign(), rt::draw_get_valign()};
}

// The drawing state and the stack are both global, so each test starts by resetting the two;
// otherwise a depth or font left by an earlier test would leak in.
class TextStack : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::draw_reset_state();
        draw_stack_reset();
    }
    void TearDown() override { rt::draw_reset_state(); }
};

// The stack holds four states. Five pushes drop P1 and leave depth 4, so one reset applies P4 at
// depth 3. The reset that takes the depth from 1 to 0 has nothing below it and applies the bottom
// state again; a further one, at depth 0, gives the start state {0, 0, 0}.
TEST_F(TextStack, PushesAndResetsRestoreTheStateBelow) {
    struct Case {
        const char* what;
        std::vector<State> pushes;
        int resets;
        State expect;
        int depth;
    };
    const Case cases[] = {
        {"one argument is left and top", {{2, 0, 0}}, 0, {2, 0, 0}, 1},
        {"A, B, reset gives A", {{1, 1, 0}, {0, 2, 2}}, 1, {1, 1, 0}, 1},
        {"a lone state is applied again", {{1, 1, 0}}, 1, {1, 1, 0}, 0},
        {"A, B, two resets give A again", {{1, 1, 0}, {0, 2, 2}}, 2, {1, 1, 0}, 0},
        {"five pushes, one reset: P4", {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 2}},
         1, {0, 2, 0}, 3},
        {"five pushes, three resets: P2", {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 2}},
         3, {2, 0, 0}, 1},
        // P1 was dropped by the fifth push: the fourth reset applies P2 once more.
        {"five pushes, four resets: P2 again",
         {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 2}}, 4, {2, 0, 0}, 0},
        // One reset more than pushes: the start state, not the last one applied.
        {"a reset with nothing counted", {{1, 2, 2}}, 2, {0, 0, 0}, 0},
        {"a reset before any push", {}, 1, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        draw_stack_reset();
        // No row expects {2, 1, 1}, so a reset that applied nothing would be caught, also in the
        // rows that end at the start state.
        rt::draw_set_font(2);
        rt::draw_set_halign(1);
        rt::draw_set_valign(1);
        for (const State& s : c.pushes) draw_set_text(s[0], s[1], s[2]);
        for (int i = 0; i < c.resets; ++i) draw_reset_text();
        EXPECT_EQ(applied(), c.expect);
        EXPECT_EQ(g_draw_stack_depth, c.depth);
    }
}

// The first reset empties the stack but leaves {1, 1, 0} applied. The next push must take its
// place as the bottom state, or the last reset would bring back the old one.
TEST_F(TextStack, APushAfterTheStackEmptiedIsTheOnlyState) {
    draw_set_text(1, 1, 0);
    draw_reset_text();
    draw_set_text(2, 2, 2);
    draw_reset_text();
    EXPECT_EQ(applied(), (State{2, 2, 2}));
    EXPECT_EQ(g_draw_stack_depth, 0);
}

TEST_F(TextStack, DefaultAlignmentsAreLeftAndTop) {
    // Both alignments are set to 2 first, so the zeros expected below can only come from the
    // default arguments.
    rt::draw_set_halign(2);
    rt::draw_set_valign(2);
    draw_set_text(1);
    EXPECT_EQ(applied(), (State{1, 0, 0}));
}

TEST_F(TextStack, ShadowLeavesColourAndAlphaAsTheyWere) {
    // Only colour and alpha are checked, so no pixels are needed.
    rt::renderer_set_rasterize(false);
    rt::draw_set_colour(rt::c_red);
    rt::draw_set_alpha(0.5);
    draw_text_shadow(10, 10, "A");
    EXPECT_EQ(rt::draw_get_colour(), rt::c_red);
    EXPECT_DOUBLE_EQ(rt::draw_get_alpha(), 0.5);
    // TearDown does not touch this switch, so the test turns it on again for those that follow.
    rt::renderer_set_rasterize(true);
}

TEST_F(TextStack, ColourAndAlphaInOneCall) {
    // Starts away from 1 to show that leaving out the alpha sets it to 1 and does not keep the
    // current value.
    rt::draw_set_alpha(0.3);
    draw_set_color_alpha(rt::c_red);
    EXPECT_EQ(rt::draw_get_colour(), rt::c_red);
    EXPECT_DOUBLE_EQ(rt::draw_get_alpha(), 1);
    draw_set_color_alpha(rt::c_white, 0.25);
    EXPECT_DOUBLE_EQ(rt::draw_get_alpha(), 0.25);
}

}  // namespace
