/*
 * Pins down the byte format of an input state and how its reader treats damaged messages. A
 * message holds the button bits, the axes, the positions and a flags byte, then the optional text
 * and buffers, and last a four-byte check value when desync detection is on. Tests pass states
 * through encode and decode, comparing exact bytes as well as the values that return. The Wire
 * fixture also counts live buffers, so a test there must destroy the states that own some.
 */
#include <cstdint>
#include <vector>

#include "input/globals.h"
#include "lockstep/setup.h"
#include "lockstep/state.h"
#include "lockstep_fixture.h"
#include "runtime/buffer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The write position marks the message's length, since the buffer itself may be larger. The bytes
// are copied out before the buffer is deleted, as the pointer dies with it.
Bytes encode(const dp_state& s) {
    const int b = rt::buffer_create(16, rt::buffer_grow, 1);
    dp_state_write(s, b);
    const Bytes out(rt::buffer_data(b), rt::buffer_data(b) + rt::buffer_tell(b));
    rt::buffer_delete(b);
    return out;
}

// Created at exactly the payload's size, because a state sends a buffer's whole size. The position
// is left at the end, so a reader has to seek back first.
int buffer_of(const Bytes& bytes) {
    const int b = rt::buffer_create(static_cast<int>(bytes.size()), rt::buffer_grow, 1);
    rt::buffer_write_bytes(b, bytes.data(), static_cast<int>(bytes.size()));
    return b;
}

// A fresh state read from the bytes; null when the reader refused them.
dp_state_ref decode(const Bytes& bytes, int* end_pos = nullptr) {
    // The message buffer is deleted whatever the outcome, so a state that is returned must hold
    // copies of its own. The caller then owns that state's buffers.
    const int b = buffer_of(bytes);
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    dp_state_ref s = dp_state_create();
    const bool ok = dp_state_read(*s, b, static_cast<int>(bytes.size()));
    if (end_pos) *end_pos = rt::buffer_tell(b);
    rt::buffer_delete(b);
    if (ok) return s;
    // A refusal must leave nothing half read: buffers made before the fault was found are already
    // freed and the text is empty.
    EXPECT_TRUE(s->buffers.empty());
    EXPECT_EQ(s->text, "");
    dp_state_destroy(*s);
    return nullptr;
}

// Takes the full size whatever the position, unlike encode.
Bytes contents(int b) {
    return Bytes(rt::buffer_data(b), rt::buffer_data(b) + rt::buffer_get_size(b));
}

// The game's controls: nine buttons on the wire, check values on.
class Wire : public LockstepTest {
  protected:
    void SetUp() override {
        LockstepTest::SetUp();
        dp_setup();
        // Counted after the setup, so buffers made there are not taken for leaks. A higher count
        // at the end is a leak, a lower one a free too many.
        live = rt::buffer_live_count();
    }
    void TearDown() override {
        EXPECT_EQ(rt::buffer_live_count(), live) << "a buffer leaked or was freed twice";
        LockstepTest::TearDown();
    }
    int live = 0;
};

TEST_F(Wire, GoldenBytesOfTheGamesStates) {
    struct Case {
        std::vector<int> held;  // button indices
        double seed;
        Bytes want;
    };
    // Button i is bit i % 8 of byte i / 8: Jump (5) and Confirm (7) give 0x20 + 0x80 = 0xA0, and
    // Back (8) opens the second byte. The check value is little-endian, and -1 is sent as four
    // 0xFF bytes.
    const Case cases[] = {
        {{}, -1, {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{0, 8}, -1, {0x01, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},          // Left, Back
        {{5, 7}, 0x12345678, {0xA0, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12}},  // Jump, Confirm
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, {0xFF, 0x01, 0x00, 0, 0, 0, 0}},  // all sent ones
        {{9}, 7, {0x00, 0x00, 0x00, 7, 0, 0, 0}},                          // Chat stays home
    };
    for (const Case& c : cases) {
        dp_state_ref s = dp_state_create();
        for (int i : c.held) s->buttons[i] = 1;
        s->seed = c.seed;
        EXPECT_EQ(encode(*s), c.want) << "seed " << c.seed;
        dp_state_ref back = decode(c.want);
        ASSERT_TRUE(back);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(back->buttons[i], s->buttons[i]) << i;
        EXPECT_DOUBLE_EQ(back->buttons[9], 0);
        EXPECT_DOUBLE_EQ(back->seed, c.seed);
    }
}

TEST_F(Wire, TextsAndBuffersRoundTrip) {
    dp_state_ref s = dp_state_create();
    s->buttons[1] = 1;
    s->text = "hi";
    s->seed = 3;
    // Flag 1 announces a text, which ends with a zero byte.
    EXPECT_EQ(encode(*s), (Bytes{0x02, 0x00, 0x01, 'h', 'i', 0, 3, 0, 0, 0}));

    s->text = "";
    s->buffers = {buffer_of({1, 2, 3}), buffer_of({9, 8, 7, 6, 5})};
    rt::buffer_seek(s->buffers[0], rt::buffer_seek_start, 1);  // sizes, not positions, count
    const Bytes wire = encode(*s);
    // Flag 2 announces buffers: a four-byte count, then a four-byte size ahead of the bytes of
    // each. The empty text sets no flag and takes no space.
    EXPECT_EQ(wire, (Bytes{0x02, 0x00, 0x02, 2, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3,
                           5,    0,    0,    0, 9, 8, 7, 6, 5, 3, 0, 0, 0}));
    int end = 0;
    dp_state_ref back = decode(wire, &end);
    ASSERT_TRUE(back);
    // The reader has to stop exactly at the end, with no byte left over.
    EXPECT_EQ(end, static_cast<int>(wire.size()));
    ASSERT_EQ(back->buffers.size(), 2u);
    EXPECT_EQ(contents(back->buffers[0]), (Bytes{1, 2, 3}));
    EXPECT_EQ(contents(back->buffers[1]), (Bytes{9, 8, 7, 6, 5}));
    EXPECT_EQ(rt::buffer_tell(back->buffers[1]), 0);
    EXPECT_EQ(back->text, "");
    EXPECT_DOUBLE_EQ(back->buttons[1], 1);

    s->text = "hello, world";
    dp_state_ref both = decode(encode(*s));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->text, "hello, world");
    EXPECT_EQ(both->buffers.size(), 2u);
    // The three states own separate copies of the buffers, so each is destroyed for the count in
    // TearDown to match.
    for (const dp_state_ref& st : {s, back, both}) dp_state_destroy(*st);
}

TEST_F(Wire, ChecksValueOnlyWithDesyncDetection) {
    g_dp_flow_detect_desyncs = false;
    dp_state_ref s = dp_state_create();
    s->seed = 42;
    // Two button bytes and the flags remain. The seed of 42 is not sent, and the state read back
    // keeps the -1 it was created with.
    EXPECT_EQ(encode(*s), (Bytes{0, 0, 0}));
    dp_state_ref back = decode({0, 0, 0});
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->seed, -1);
}

TEST_F(Wire, EveryTruncationIsRefused) {
    dp_state_ref s = dp_state_create();
    s->buttons[0] = 1;
    s->text = "abc";
    s->buffers = {buffer_of({1, 2}), buffer_of({3})};
    const Bytes wire = encode(*s);
    dp_state_destroy(*s);
    // The whole message is accepted first, which shows that the refusals below come from the cuts
    // alone. The cuts start at zero bytes, an empty message.
    const dp_state_ref whole = decode(wire);
    ASSERT_TRUE(whole);
    dp_state_destroy(*whole);
    for (size_t n = 0; n < wire.size(); ++n) {
        EXPECT_FALSE(decode(Bytes(wire.begin(), wire.begin() + static_cast<long>(n))))
            << "a message cut to " << n << " bytes was taken";
    }
}

TEST_F(Wire, LyingMessagesAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Counts and sizes are unsigned and must be checked against the bytes left before anything is
    // allocated or copied. The empty buffer is otherwise well formed, so its zero size alone is
    // refused. In the last case a size of 5 matches the 5 bytes left, but leaves none for the
    // check value.
    const Case cases[] = {
        {"text without its zero", {0, 0, 1, 'a', 'b', 'c', 0xFF, 0xFF}},
        {"four billion buffers", {0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 7, 0, 0, 0, 0}},
        {"more buffers than bytes", {0, 0, 2, 2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0}},
        {"a buffer larger than the message", {0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 1, 7, 0, 0, 0, 0}},
        {"a buffer of 4 GiB", {0, 0, 2, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0}},
        {"an empty buffer", {0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a buffer eating the check value", {0, 0, 2, 1, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) EXPECT_FALSE(decode(c.bytes)) << c.what;
}

TEST_F(Wire, ReadsStopAtTheMessagesEnd) {
    // The message sits in a larger buffer: the bytes after it belong to nobody.
    const Bytes msg = {0, 0, 2, 1, 0, 0, 0, 4, 0, 0, 0, 1, 2};
    // The buffer promises 4 bytes where the message has 2 left. Since 64 bytes exist here, only
    // the length passed to the reader can reveal that, not the end of the storage.
    const int b = rt::buffer_create(64, rt::buffer_grow, 1);
    rt::buffer_write_bytes(b, msg.data(), static_cast<int>(msg.size()));
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    dp_state_ref s = dp_state_create();
    EXPECT_FALSE(dp_state_read(*s, b, static_cast<int>(msg.size())));
    rt::buffer_delete(b);
    dp_state_destroy(*s);
}

TEST_F(Wire, LongTextsAreCutTo100Characters) {
    // 150 letters, the closing zero and a check value of 0: an overlong text is shortened, not a
    // reason to refuse the message.
    Bytes msg = {0, 0, 1};
    for (int i = 0; i < 150; ++i) msg.push_back('a' + i % 26);
    msg.push_back(0);
    for (int i = 0; i < 4; ++i) msg.push_back(0);
    dp_state_ref s = decode(msg);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text.size(), 100u);
    EXPECT_EQ(s->text.substr(0, 3), "abc");
    // Characters, not bytes: a two-byte letter counts once.
    std::string wide;
    // 120 letters make 240 bytes, and the first 100 letters take 200. Cutting by bytes could split
    // a letter.
    for (int i = 0; i < 120; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(dp_state_text_cut(wide).size(), 200u);
    // The explicit length of 5 keeps the inner zero in the string, so that the cut itself has to
    // stop there.
    EXPECT_EQ(dp_state_text_cut(std::string("ab\0cd", 5)), "ab");
}

// Field widths from the step counts and ranges, with controls of our own.
class WireWidths : public LockstepTest {};

TEST_F(WireWidths, ButtonBitsSkipLocalOnlyButtons) {
    define_test_buttons(10);
    dp_button_define_async(3);
    dp_button_define_async(9);
    dp_state_ref s = dp_state_create();
    s->buttons[4] = 1;  // the fourth sent button: bit 3
    s->buttons[8] = 1;  // the eighth: bit 7, filling the first byte
    EXPECT_EQ(encode(*s), (Bytes{0x88, 0x00}));
    // Button 8 is still held in the state, but it no longer has a bit, so 0x80 disappears and
    // button 4 stays at bit 3.
    dp_button_define_async(8);  // now seven sent buttons: one byte
    EXPECT_EQ(encode(*s), (Bytes{0x08, 0x00}));
}

TEST_F(WireWidths, AxisAndPositionWidths) {
    dp_axis_define(0, "A100", "", 0.5, 100);
    dp_axis_define(1, "A127", "", 0.5, 127);
    dp_pos_define(0, 0, 254, "P254");
    dp_pos_define(1, 0, 255, "P255");
    g_dp_flow_detect_desyncs = false;
    dp_state_ref s = dp_state_create();
    s->axes = {-1, -1};
    s->positions = {254, 255};
    // The wire carries the net values, which the direct assignments above did not touch.
    dp_state_netSet(*s);
    // 100 steps fit one signed byte (-100 is 0x9C), while 127 steps already take two (-127 is 0x81
    // 0xFF). In the same way a range of 254 takes one byte and 255 takes two. The last byte is the
    // flags.
    EXPECT_EQ(encode(*s), (Bytes{0x9C, 0x81, 0xFF, 0xFE, 0xFF, 0x00, 0x00}));
    dp_state_ref back = decode(encode(*s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->axes, (dp_type_vector{-1, -1}));
    EXPECT_EQ(back->positions, (dp_type_vector{254, 255}));
    // No buttons, no axes, no positions: only the flags byte.
    dp_init();
    // Switched off again after dp_init, so the result does not depend on what that call sets.
    g_dp_flow_detect_desyncs = false;
    EXPECT_EQ(encode(*dp_state_create()), (Bytes{0x00}));
}

}  // namespace
