/*
 * Checks small read-only helpers and the uid counter against fixed values.
 */
#include "lockstep/queries.h"

#include "lockstep_fixture.h"
#include "net/net.h"
#include "runtime/buffer.h"

namespace {

using Queries = LockstepTest;

TEST_F(Queries, PrintBufferDumps) {
    const int b = rt::buffer_create(8, rt::buffer_grow, 1);
    EXPECT_EQ(dp_printBuffer(b), "[0]");
    for (int v : {1, 160, 255}) rt::buffer_write(b, rt::buffer_u8, v);
    // The bracket shows how many bytes are dumped: the write position by default, or the count if
    // one is given. With offset 1 and no count, position 3 yields bytes 1 to 3, one beyond the
    // written data. The dump leaves the position where it was.
    EXPECT_EQ(dp_printBuffer(b), "[3]01 A0 FF ");
    EXPECT_EQ(dp_printBuffer(b, 2, 1), "[2]A0 FF ");
    // Without a count, the position's worth of bytes from the offset.
    EXPECT_EQ(dp_printBuffer(b, std::nullopt, 1), "[3]A0 FF 00 ");
    EXPECT_EQ(rt::buffer_tell(b), 3);
    rt::buffer_delete(b);
}

TEST_F(Queries, DelayInMilliseconds) {
    g_dp_framerate = 50;
    g_dp_flow_delay = 3;
    EXPECT_DOUBLE_EQ(dp_get_delay_ms(), 60);
    g_dp_framerate = 30;
    g_dp_flow_delay = 1;
    // One frame at 30 per second lasts 33.3 ms and is reported as a whole 33.
    EXPECT_DOUBLE_EQ(dp_get_delay_ms(), 33);
}

TEST_F(Queries, UidsWrapAfterTheLargest) {
    g_dp_uid_next = 1;
    EXPECT_DOUBLE_EQ(dp_uid_create(), 1);
    EXPECT_DOUBLE_EQ(dp_uid_create(), 2);
    g_dp_uid_next = 2147483647;
    // The largest signed 32-bit value is still handed out; the next uid is 1, so 0 is skipped.
    EXPECT_DOUBLE_EQ(dp_uid_create(), 2147483647);
    EXPECT_DOUBLE_EQ(dp_uid_create(), 1);
}

TEST_F(Queries, SmallAnswers) {
    const double offset = g_dp_timeOffset;
    dp_sleep(0);
    EXPECT_DOUBLE_EQ(g_dp_timeOffset, offset);
    EXPECT_FALSE(dp_get_is_connecting());  // no server link
    EXPECT_FALSE(dp_funcValid(g_dp_flow_on_frame));
    EXPECT_TRUE(dp_funcValid(g_dp_flow_on_start));
}

}  // namespace
