/*
 * Steps players frame by frame and follows each input state from polling to play. For a local
 * player, dp_player_next polls the input, packs it with a waiting chat text and the game buffers
 * into a state, queues that state and takes the oldest one as current. The queue length equals the
 * flow delay, so a state is played that many frames after it was made. A remote player skips the
 * polling and only takes what has arrived. The fixture also compares the number of live buffers
 * before and after each test.
 */
#include <map>

#include "input/controls.h"
#include "lockstep/flow.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/text.h"
#include "lockstep_fixture.h"
#include "net/lobby_online.h"
#include "runtime/buffer.h"

namespace {

// One local player in slot 0 (uid 1) of a lobby without a socket; two buttons on "t0", "t1"
// and an axis on "t2".
class Step : public LockstepTest {
  protected:
    void SetUp() override {
        LockstepTest::SetUp();
        define_test_buttons(2);
        define_test_word(2);
        dp_axis_define(0, "Ax", "t2");
        // Taken before hosting, so that whatever buffers the lobby or the match create are
        // included in the leak check.
        live = rt::buffer_live_count();
        ASSERT_TRUE(dp_host(-1));
        p = g_dp_player_list[0];
    }
    void TearDown() override {
        // The fixture's own reference goes first, then dp_reset destroys the players, and only
        // then is the count compared. The base class resets once more, which is harmless.
        p = nullptr;
        dp_reset();
        EXPECT_EQ(rt::buffer_live_count(), live) << "a game buffer leaked";
        LockstepTest::TearDown();
    }
    void start(double delay) {
        // The delay must be in place before the start, because dp_flow_start fills the queue to
        // that length.
        g_dp_flow_delay = delay;
        dp_flow_start();
    }
    // One frame: the check value is 100 + frame.
    dp_state_ref frame(int f) {
        g_dp_flow_currentSeed = 100 + f;
        dp_player_next(*p, 0);
        // Returns the state made in this frame. It is normally the newest in the queue, but with a
        // delay of 0 it has already been taken out and is the current one.
        return p->stateQueue.empty() ? p->currentState : p->stateQueue.back();
    }
    int live = 0;
    dp_player_ref p;
};

TEST_F(Step, StatesPlayTheDelayLater) {
    for (int delay : {0, 3}) {
        start(delay);
        std::map<int, dp_state_ref> sent;
        for (int f = 0; f < 12; ++f) {
            g_test_input[0] = f % 2;
            g_test_input[1] = f % 3 == 0;
            sent[f] = frame(f);
            EXPECT_EQ(p->stateQueue.size(), static_cast<size_t>(delay)) << f;
            EXPECT_DOUBLE_EQ(p->polled->buttons[0], f % 2);
            EXPECT_DOUBLE_EQ(p->polled->seed, 100 + f);
            if (f > 0) {
                EXPECT_DOUBLE_EQ(p->polledPrevious->buttons[0], (f - 1) % 2);
            }
            // With a delay of 3, frame 5 plays the state of frame 2, whose check value is 102.
            // Frames 0 to 2 give a negative number and play the filler.
            const int played = f - delay;
            if (played < 0) {
                // The pre-filled empty states: no input, no check value.
                EXPECT_DOUBLE_EQ(p->currentState->seed, -1) << f;
                EXPECT_DOUBLE_EQ(p->currentState->buttons[0], 0);
                continue;
            }
            // Compares references, not contents: the very record that was queued is the one
            // played.
            ASSERT_EQ(p->currentState, sent[played]) << "delay " << delay << " frame " << f;
            EXPECT_DOUBLE_EQ(p->currentState->seed, 100 + played);
            EXPECT_DOUBLE_EQ(p->currentState->buttons[0], played % 2);
            EXPECT_DOUBLE_EQ(p->currentState->buttons[1], played % 3 == 0);
            if (played >= 1) {
                EXPECT_EQ(p->previousState, sent[played - 1]);
            }
            if (played >= 2) {
                // A record is current, then previous, then destroyed, so playing state 2 destroys
                // state 0. The map still holds a reference, which makes the flag readable
                // afterwards.
                EXPECT_TRUE(sent[played - 2]->destroyed);
            }
            EXPECT_FALSE(p->previousState->destroyed);
        }
    }
}

TEST_F(Step, TheLocalMachinePlaysTheWireValue) {
    start(0);
    g_test_input[2] = 0.337;
    frame(0);
    EXPECT_DOUBLE_EQ(p->polled->axes[0], 0.337);
    // The local player uses the reduced value 0.34 and not the polled 0.337. Playing the raw value
    // would let this machine compute with a number the others never receive.
    EXPECT_DOUBLE_EQ(p->currentState->axes[0], 0.34);
}

TEST_F(Step, ChatTextsLeaveOnePerFrame) {
    start(3);
    dp_text_send("one");
    dp_text_send("two");
    dp_text_send("");
    dp_text_send("four");
    std::vector<std::string> got;
    for (int f = 0; f < 9; ++f) {
        frame(f);
        got.push_back(dp_text_get(0));
    }
    // The texts are queued before frame 0 and one is taken per frame, so "one" is heard in frame
    // 3. The empty text uses up frame 5 like the others, which moves "four" to frame 6.
    EXPECT_EQ(got, (std::vector<std::string>{"", "", "", "one", "two", "", "four", "", ""}));
    EXPECT_TRUE(p->textQueue.empty());
    EXPECT_EQ(dp_text_get(1), "");
    // A text sent outside a match is dropped when the match starts.
    dp_text_send("early");
    start(0);
    frame(0);
    EXPECT_EQ(dp_text_get(0), "");
}

TEST_F(Step, ALongChatTextLeavesCutToTheChatLine) {
    start(0);
    std::string long_text;
    for (int i = 0; i < 150; ++i) long_text += static_cast<char>('a' + i % 26);
    EXPECT_TRUE(dp_text_send(long_text));
    frame(0);
    EXPECT_EQ(dp_text_get(0), long_text.substr(0, 100));
}

TEST_F(Step, GameBuffersRideNewestFirstAndAreFreedOnce) {
    start(0);
    const int a = rt::buffer_create(3), b = rt::buffer_create(3), c = rt::buffer_create(3);
    // Queued oldest first; the state takes them from the back, so a, b, c arrive as c, b, a.
    p->bufferQueue = {a, b, c};
    const dp_state_ref s = frame(0);
    EXPECT_EQ(s->buffers, (std::vector<int>{c, b, a}));
    EXPECT_TRUE(p->bufferQueue.empty());
    const int d = rt::buffer_create(3);
    p->bufferQueue = {d};
    const dp_state_ref t = frame(1);
    EXPECT_EQ(t->buffers, (std::vector<int>{d}));
    // Current in frame 0, previous in frame 1, destroyed with its buffers in frame 2.
    EXPECT_TRUE(rt::buffer_exists(a) && rt::buffer_exists(c));
    const int before = rt::buffer_live_count();
    frame(2);
    EXPECT_EQ(rt::buffer_live_count(), before - 3);
    EXPECT_FALSE(rt::buffer_exists(a) || rt::buffer_exists(b) || rt::buffer_exists(c));
    // Buffer d belongs to the state of frame 1, which is now the previous one and still has to be
    // readable.
    EXPECT_TRUE(rt::buffer_exists(d));
}

TEST_F(Step, ARemotePlayerOnlyTurnsItsQueue) {
    g_dp_player_list[1] = dp_player_create();
    dp_player& r = *g_dp_player_list[1];
    r.uid = 2;
    start(0);
    // Kept to show that a remote player's polled record is neither replaced nor filled, since its
    // input comes from the other machine.
    const dp_state_ref polled = r.polled;
    r.textQueue = {"waits"};
    const int buf = rt::buffer_create(1);
    r.bufferQueue = {buf};
    const dp_state_ref arrived = dp_state_create();
    arrived->seed = 77;
    r.stateQueue.push_back(arrived);
    const dp_state_ref first = r.currentState;
    dp_player_next(r, 1);
    EXPECT_EQ(r.currentState, arrived);
    EXPECT_EQ(r.previousState, first);
    EXPECT_EQ(r.polled, polled);
    EXPECT_DOUBLE_EQ(r.polled->seed, -1);
    EXPECT_EQ(r.textQueue.size(), 1u);
    EXPECT_EQ(r.bufferQueue, (std::vector<int>{buf}));
    EXPECT_TRUE(r.stateQueue.empty());
    dp_player_next(r, 1);  // nothing arrived: no current state
    // An empty queue gives a null current state instead of repeating the last one, so code that
    // steps a remote player must be ready for null.
    EXPECT_FALSE(r.currentState);
    EXPECT_FALSE(dp_text_send("not mine", 1));
    EXPECT_EQ(r.textQueue.size(), 1u);
}

}  // namespace
