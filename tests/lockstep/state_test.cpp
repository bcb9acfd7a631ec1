/*
 * Checks one input state in memory: its creation, copying, clearing, quantising, polling and
 * printing. A state takes its shape from the control tables, so controls are defined before it is
 * created. Polling evaluates the input expressions into plain values, netSet turns those into
 * whole numbers for the wire, and netRead turns them back. The buffers a state lists belong to it,
 * which the live-buffer count is used to prove.
 */
#include "lockstep/state.h"

#include "input/globals.h"
#include "input/scheme.h"
#include "lockstep/setup.h"
#include "lockstep_fixture.h"
#include "runtime/buffer.h"

namespace {

class State : public LockstepTest {
  protected:
    // Four buttons on the words "t0".."t3", an axis of 100 steps on "t2", a position 0..10
    // on "t3".
    void SetUp() override {
        LockstepTest::SetUp();
        define_test_buttons(4);
        dp_axis_define(0, "Ax", "t2");
        dp_pos_define(0, 0, 10, "Pos", "t3");
    }
};

// Pushing the id into a state's buffers hands it over: clearing or destroying that state frees it.
int new_buffer(int size) {
    return rt::buffer_create(size, rt::buffer_grow, 1);
}

TEST_F(State, CreateClearCloneDestroy) {
    dp_pos_define(1, 2, 5, "High");
    // Counted before the state owns anything, so buffers that exist for other reasons do not
    // disturb the comparisons below.
    const int live = rt::buffer_live_count();
    dp_state_ref s = dp_state_create();
    EXPECT_EQ(s->buttons.size(), 4u);
    EXPECT_EQ(s->positions, (dp_type_vector{0, 0}));  // 0 even below the minimum
    EXPECT_EQ(s->text, "");
    EXPECT_TRUE(s->buffers.empty());
    EXPECT_DOUBLE_EQ(s->seed, -1);

    s->buttons[1] = 1;
    s->axes[0] = 0.337;
    s->text = "hi";
    s->seed = 9;
    for (int i = 0; i < 3; ++i) s->buffers.push_back(new_buffer(4));
    EXPECT_EQ(rt::buffer_live_count(), live + 3);

    // Source and target are the same state here, so the copy must not empty its target before
    // reading. 0.337 of 100 steps is 33.7, which rounds to 34.
    dp_state_setTo(*s, *s, false);  // derives the quantised values
    EXPECT_DOUBLE_EQ(s->netAxes[0], 34);
    // With true the clone gets the value a remote machine would see: 34 / 100 = 0.34, not 0.337.
    // Text and buffers stay behind, so no buffer gets two owners.
    dp_state_ref c = dp_state_clone(*s, true);
    EXPECT_DOUBLE_EQ(c->axes[0], 0.34);
    EXPECT_DOUBLE_EQ(c->buttons[1], 1);
    EXPECT_DOUBLE_EQ(c->seed, 9);
    EXPECT_EQ(c->text, "");
    EXPECT_TRUE(c->buffers.empty());

    // Clearing frees the three buffers but leaves the state usable, unlike destroying it.
    dp_state_clear(*s);
    EXPECT_EQ(rt::buffer_live_count(), live);
    EXPECT_EQ(s->buttons, (dp_type_vector{0, 0, 0, 0}));
    EXPECT_EQ(s->text, "");
    EXPECT_DOUBLE_EQ(s->seed, -1);
    EXPECT_FALSE(s->destroyed);

    c->buffers.push_back(new_buffer(2));
    dp_state_destroy(*c);
    dp_state_destroy(*c);  // ignored
    EXPECT_TRUE(c->destroyed);
    EXPECT_DOUBLE_EQ(c->seed, 9);
    EXPECT_EQ(rt::buffer_live_count(), live);
}

TEST_F(State, SetToFromPlainValuesRequantises) {
    dp_state_ref src = dp_state_create(), dst = dp_state_create();
    src->axes[0] = -0.337;
    src->netAxes[0] = 99;  // stale: not copied
    // The net value is derived afresh from -0.337, giving -34, while the plain axis keeps its full
    // precision.
    dp_state_setTo(*dst, *src, false);
    EXPECT_DOUBLE_EQ(dst->netAxes[0], -34);
    EXPECT_DOUBLE_EQ(dst->axes[0], -0.337);
}

TEST_F(State, Quantisation) {
    struct Case {
        double axis;
        double net;
        double back;
    };
    // Halves go to the even neighbour: 0.005 is 0.5 steps and becomes 0, 0.015 is 1.5 steps and
    // becomes 2.
    const Case cases[] = {{0.005, 0, 0}, {0.015, 2, 0.02}, {-0.337, -34, -0.34}, {1, 100, 1}};
    for (const Case& c : cases) {
        dp_state_ref s = dp_state_create();
        s->axes[0] = c.axis;
        dp_state_netSet(*s);
        EXPECT_DOUBLE_EQ(s->netAxes[0], c.net) << c.axis;
        dp_state_netRead(*s);
        EXPECT_DOUBLE_EQ(s->axes[0], c.back) << c.axis;
    }
    // A position travels as its distance from the minimum, so -5 becomes 0. On the way back 40
    // would mean 35, which is clamped to the maximum of 5.
    dp_pos_define(1, -5, 5, "Low");
    dp_state_ref s = dp_state_create();
    s->positions[1] = -5;
    dp_state_netSet(*s);
    EXPECT_DOUBLE_EQ(s->netPositions[1], 0);
    dp_state_netRead(*s);
    EXPECT_DOUBLE_EQ(s->positions[1], -5);
    s->netPositions[1] = 40;  // above the range
    dp_state_netRead(*s);
    EXPECT_DOUBLE_EQ(s->positions[1], 5);
}

TEST_F(State, PollThresholdsAndClamps) {
    struct Case {
        double in;
        double button;
        double axis;
    };
    // The button's threshold lies slightly above one half: 0.500005 still reads as released,
    // 0.50002 as pressed. The axis keeps the value and is only limited to -1..1.
    const Case cases[] = {
        {0.5, 0, 0.5}, {0.500005, 0, 0.500005}, {0.50002, 1, 0.50002}, {3, 1, 1}, {-7, 0, -1},
    };
    for (const Case& c : cases) {
        dp_state_ref s = dp_state_create();
        g_test_input[0] = c.in;
        g_test_input[2] = c.in;
        dp_state_poll(*s);
        EXPECT_DOUBLE_EQ(s->buttons[0], c.button) << c.in;
        EXPECT_DOUBLE_EQ(s->axes[0], c.axis) << c.in;
    }
    // A position adds the expression's change and stays within its bounds.
    dp_state_ref s = dp_state_create();
    // 9 + 4 would be 13, so the bound of 10 applies. The poll refreshes the net value too, and
    // leaves text and seed alone.
    s->positions[0] = 9;
    g_test_input[3] = 4;
    s->text = "keep";
    s->seed = 5;
    dp_state_poll(*s);
    EXPECT_DOUBLE_EQ(s->positions[0], 10);
    EXPECT_DOUBLE_EQ(s->netPositions[0], 10);
    EXPECT_EQ(s->text, "keep");
    EXPECT_DOUBLE_EQ(s->seed, 5);
}

TEST_F(State, SchemeOverridesOneControl) {
    std::shared_ptr<dp_scheme> scheme = dp_scheme_create();
    dp_scheme_set_button(scheme, 1, "t0");
    g_test_input[0] = 1;
    g_test_input[1] = 0;
    dp_state_ref s = dp_state_create();
    dp_state_poll(*s, scheme, 0);
    EXPECT_DOUBLE_EQ(s->buttons[0], 1);  // its default
    EXPECT_DOUBLE_EQ(s->buttons[1], 1);  // the scheme's "t0"
    // The same state is polled again to show that the scheme applies to one call and leaves the
    // control's own expression unchanged.
    dp_state_poll(*s);
    EXPECT_DOUBLE_EQ(s->buttons[1], 0);  // without the scheme: its own "t1"
}

TEST_F(State, ButtonsById) {
    dp_init();
    dp_setup();
    dp_state_ref s = dp_state_create();
    // Ids are not indices: the button with id 7 sits in cell 5.
    dp_state_set_button(*s, 7, 0.75);  // not reduced to 0 or 1
    EXPECT_DOUBLE_EQ(s->buttons[5], 0.75);
    EXPECT_DOUBLE_EQ(dp_state_get_button(*s, 7), 0.75);
    // No button has id 6, so the write is dropped and the read gives 0.
    dp_state_set_button(*s, 6, 1);
    EXPECT_DOUBLE_EQ(dp_state_get_button(*s, 6), 0);
}

TEST_F(State, PrintListsEveryControl) {
    dp_init();
    // dp_init removes the fixture's controls, which leaves nothing to list.
    EXPECT_EQ(dp_state_print(*dp_state_create()), "{  }");
    dp_setup();
    dp_state_ref s = dp_state_create();
    s->buttons[5] = 1;
    EXPECT_EQ(dp_state_print(*s),
              "{ Left: 0, Right: 0, Up: 0, Down: 0, Shoot: 0, Jump: 1, Restart: 0, Confirm: 0, "
              "Back: 0, Chat: 0,  }");
    s->text = "yo";
    const int a = new_buffer(2), b = new_buffer(1);
    // Only the second byte is set, to 171 or AB in hexadecimal, so the dump must show offset order
    // and two digits even for zero.
    rt::buffer_poke(a, 1, rt::buffer_u8, 171);
    s->buffers = {a, b};
    const std::string line = dp_state_print(*s);
    EXPECT_NE(line.find("Chat: 0, text: \"yo\", seq: {[2]00 AB , [1]00 , },  }"), std::string::npos)
        << line;
    dp_state_destroy(*s);
}

}  // namespace
