#include "lockstep/checksum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <random>
#include <string>
#include <vector>

#include "lockstep/checksum_paths.h"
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

// The checksum as first written: one bit at a time, every right shift keeping the sign.
std::int32_t bit_by_bit(const std::uint8_t* bytes, int size) {
    std::int64_t crc = -1;
    for (int p = 0; p < size; ++p) {
        crc ^= bytes[p];
        for (int k = 0; k < 8; ++k) {
            const bool low = (crc & 1) != 0;
            crc = static_cast<std::int32_t>(crc) >> 1;  // arithmetic on every compiler we build with
            if (low) crc ^= static_cast<std::int32_t>(0xEDB88320u);
        }
    }
    return static_cast<std::int32_t>(~crc);
}

// The fast path takes eight bytes at a time: every length around its blocks, at every
// alignment, over random bytes and over runs that keep the register's sign bit set or clear.
TEST(Checksum, SameValuesAsBitByBitOverRandomBytes) {
    std::mt19937 rng(32);
    std::vector<std::uint8_t> data(4096 + 16);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    for (int offset = 0; offset < 8; ++offset) {
        for (int size = 0; size <= 80; ++size) {
            ASSERT_EQ(dp_crc32_bytes(data.data() + offset, size), bit_by_bit(data.data() + offset, size))
                << "offset " << offset << ", size " << size;
        }
    }
    for (int round = 0; round < 200; ++round) {
        const int size = static_cast<int>(rng() % 4096);
        const int offset = static_cast<int>(rng() % 16);
        ASSERT_EQ(dp_crc32_bytes(data.data() + offset, size), bit_by_bit(data.data() + offset, size))
            << "offset " << offset << ", size " << size;
    }
    for (std::uint8_t fill : {0x00, 0x7f, 0x80, 0xff}) {
        const std::vector<std::uint8_t> run(1000, fill);
        for (int size : {7, 8, 9, 16, 999, 1000}) {
            ASSERT_EQ(dp_crc32_bytes(run.data(), size), bit_by_bit(run.data(), size))
                << "fill " << int(fill) << ", size " << size;
        }
    }
    // Through a buffer, and its 16-bit fold.
    const int b = rt::buffer_create(1500, rt::buffer_fixed, 1);
    rt::buffer_write_bytes(b, data.data(), 1500);
    const auto c = static_cast<std::uint32_t>(bit_by_bit(data.data() + 3, 1400));
    EXPECT_EQ(dp_crc32(b, 3, 1400), static_cast<std::int32_t>(c));
    EXPECT_EQ(dp_crc16(b, 3, 1400), static_cast<int>((c & 0xFFFF) ^ (c >> 16)));
    rt::buffer_delete(b);
}

// Both ways of computing it, at every length up to past two kilobytes (every remainder of
// folding's 16- and 64-byte steps and of the tables' eight) and at every alignment of a 16-byte
// load, over random bytes.
TEST(Checksum, TablesAndFoldingGiveTheBitByBitValues) {
    std::mt19937 rng(3);
    std::vector<std::uint8_t> data(2100 + 16);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    const bool folding = crc32_paths::folding_supported();
    if (!folding) std::printf("this processor cannot fold: only the tables are checked\n");
    for (int offset : {0, 1, 3, 8, 15}) {
        for (int size = 0; size <= 2100; ++size) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", size " + std::to_string(size));
            const std::uint8_t* bytes = data.data() + offset;
            const std::int32_t want = bit_by_bit(bytes, size);
            ASSERT_EQ(crc32_paths::by_table(bytes, size), want);
            if (folding) {
                ASSERT_EQ(crc32_paths::by_folding(bytes, size), want);
            }
            ASSERT_EQ(dp_crc32_bytes(bytes, size), want);
        }
    }
}

// Inputs that single out parts of the folding: one set bit anywhere (each constant carries some
// of them), and runs that hold the register's sign bit set or clear for long stretches.
TEST(Checksum, FoldingOverSingleBitsAndRuns) {
    if (!crc32_paths::folding_supported()) GTEST_SKIP() << "this processor cannot fold";
    std::vector<std::uint8_t> data(300, 0);
    for (int size : {16, 17, 64, 65, 128, 300}) {
        for (int bit = 0; bit < 8 * size; ++bit) {
            std::memset(data.data(), 0, data.size());
            data[static_cast<std::size_t>(bit / 8)] = static_cast<std::uint8_t>(1 << (bit % 8));
            ASSERT_EQ(crc32_paths::by_folding(data.data(), size), bit_by_bit(data.data(), size))
                << "size " << size << ", bit " << bit;
        }
    }
    for (std::uint8_t fill : {0x00, 0x7f, 0x80, 0xff}) {
        const std::vector<std::uint8_t> run(2048, fill);
        for (int size : {16, 63, 64, 1024, 2048}) {
            ASSERT_EQ(crc32_paths::by_folding(run.data(), size), bit_by_bit(run.data(), size))
                << "fill " << int(fill) << ", size " << size;
        }
    }
}

}  // namespace
