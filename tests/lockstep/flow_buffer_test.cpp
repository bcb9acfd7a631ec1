// The game-buffer channel in single play: a buffer sent between two frames comes back in the
// next one, carried by the sender's own state, and is freed two frames after that.
#include <cstdint>
#include <vector>

#include "flow_fixture.h"

namespace flowtest {
namespace {

class FlowBuffer : public FlowWorld {
  protected:
    void SetUp() override {
        FlowWorld::SetUp();
        handlers().frame = [this] {
            std::vector<std::vector<std::uint8_t>> got;
            for (double k = 0; k < dp_buffer_count(0); ++k) got.push_back(bytes(0, k));
            frames.push_back(got);
        };
        start_offline();
        steps(2);  // one frame played; the next advance is two steps away
        frames.clear();
    }
    // A source buffer holding these bytes, positioned after them.
    static int source(std::vector<std::uint8_t> data) {
        const int b = rt::buffer_create(16);
        rt::buffer_write_bytes(b, data.data(), static_cast<int>(data.size()));
        return b;
    }
    static std::vector<std::uint8_t> bytes(double slot, double k) {
        const std::optional<int> id = dp_buffer_id(slot, k);
        if (!id) return {};
        const std::uint8_t* d = rt::buffer_data(*id);
        return {d, d + static_cast<size_t>(dp_buffer_size(slot, k))};
    }
    std::vector<std::vector<std::vector<std::uint8_t>>> frames;  // per frame, slot 0's buffers
};

TEST_F(FlowBuffer, SentBuffersComeBackNextFrameNewestFirstAndAreFreedTwoFramesLater) {
    const int base = rt::buffer_live_count();
    const int a = source({1, 2, 3});
    const int b = source({9, 8, 7, 6, 5});
    EXPECT_TRUE(dp_buffer_send(a));
    EXPECT_TRUE(dp_buffer_send(b));
    // The game may free its sources at once: the channel sent copies.
    rt::buffer_delete(a);
    rt::buffer_delete(b);
    EXPECT_EQ(rt::buffer_live_count(), base + 2);
    steps(2);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (std::vector<std::vector<std::uint8_t>>{{9, 8, 7, 6, 5}, {1, 2, 3}}));
    steps(2);
    EXPECT_TRUE(frames[1].empty());                // a frame without buffers
    EXPECT_EQ(rt::buffer_live_count(), base + 2);  // still readable in the frame after
    steps(2);
    EXPECT_EQ(rt::buffer_live_count(), base);
}

TEST_F(FlowBuffer, SizeIsTheBytesWrittenUnlessGiven) {
    const int src = source({1, 2, 3, 4, 5});
    rt::buffer_seek(src, rt::buffer_seek_start, 2);
    EXPECT_TRUE(dp_buffer_send(src));
    EXPECT_TRUE(dp_buffer_send(src, 0, 4));
    EXPECT_EQ(rt::buffer_tell(src), 2);  // the source is left as it was
    steps(2);
    EXPECT_EQ(frames.at(0), (std::vector<std::vector<std::uint8_t>>{{1, 2, 3, 4}, {1, 2}}));
    rt::buffer_delete(src);
}

TEST_F(FlowBuffer, RefusedSendsCopyNothing) {
    const dp_player_ref remote = dp_player_create();
    remote->uid = 2;
    g_dp_player_list[1] = remote;
    const int src = source({1});
    const int base = rt::buffer_live_count();
    EXPECT_FALSE(dp_buffer_send(src, 1));     // another machine's player
    EXPECT_FALSE(dp_buffer_send(src, 2));     // an empty slot
    EXPECT_FALSE(dp_buffer_send(src, 9));     // no such slot
    EXPECT_FALSE(dp_buffer_send(src, 0, 0));  // nothing to send
    EXPECT_EQ(rt::buffer_live_count(), base);
    EXPECT_TRUE(remote->bufferQueue.empty());
    rt::buffer_delete(src);
}

TEST_F(FlowBuffer, QueriesOutsideTheListAnswerNothing) {
    const int src = source({4, 2});
    EXPECT_TRUE(dp_buffer_send(src));
    rt::buffer_delete(src);
    steps(2);
    ASSERT_EQ(dp_buffer_count(0), 1);
    const struct { double slot, k; } none[] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}, {7, 0}};
    for (const auto& c : none) {
        EXPECT_FALSE(dp_buffer_id(c.slot, c.k).has_value()) << c.slot << " " << c.k;
        EXPECT_EQ(dp_buffer_size(c.slot, c.k), 0);
    }
    EXPECT_EQ(dp_buffer_count(1), 0);
    EXPECT_EQ(dp_buffer_count(-1), 0);
    EXPECT_EQ(dp_buffer_size(0, 0), 2);
}

TEST(FlowBufferIdle, NoLocalPlayerNoSend) {
    dp_reset();
    const int src = rt::buffer_create(4);
    rt::buffer_write(src, rt::buffer_u8, 1);
    EXPECT_FALSE(dp_buffer_send(src));
    EXPECT_EQ(dp_buffer_count(0), 0);
    rt::buffer_delete(src);
}

}  // namespace
}  // namespace flowtest
