#include "lockstep/checksum.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/buffer.h"

namespace {

int make_buffer(const std::string& bytes) {
    const int b = rt::buffer_create(static_cast<int>(bytes.size()), rt::buffer_fixed, 1);
    for (unsigned char c : bytes) rt::buffer_write(b, rt::buffer_u8, c);
    return b;
}

TEST(Checksum, ReferenceTable) {
    struct Case { std::string bytes; std::int32_t crc32; int crc16; };
    const Case cases[] = {
        {"", 0, 0},
        {"a", 62373443, 48628},
        {"abc", -347100478, 16781},
        {"123456789", -227313381, 35688},
        {std::string(1, '\0'), 117632909, 59535},
        {std::string(1, '\xff'), 0, 0},
        {std::string(37, '\xff'), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const int b = make_buffer(c.bytes);
        const int size = static_cast<int>(c.bytes.size());
        EXPECT_EQ(dp_crc32(b, 0, size), c.crc32);
        EXPECT_EQ(dp_crc16(b, 0, size), c.crc16);
        EXPECT_EQ(dp_crc32_bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), size),
                  c.crc32);
        rt::buffer_delete(b);
    }
}

TEST(Checksum, RangesAreAbsoluteAndLeaveThePositionAlone) {
    const int b = make_buffer("xxabcyy");
    rt::buffer_seek(b, rt::buffer_seek_start, 5);
    EXPECT_EQ(dp_crc32(b, 2, 3), -347100478);
    EXPECT_EQ(rt::buffer_tell(b), 5);
    EXPECT_EQ(dp_crc32(b, 2, 0), 0);
    EXPECT_EQ(dp_crc32(b, 2, -4), 0);
    // Past the storage reads as zero bytes.
    const int zero = make_buffer(std::string(1, '\0'));
    EXPECT_EQ(dp_crc32(b, 7, 1), dp_crc32(zero, 0, 1));
    EXPECT_EQ(dp_crc32(b, -1, 1), dp_crc32(zero, 0, 1));
    rt::buffer_delete(b);
    rt::buffer_delete(zero);
}

}  // namespace
