#include "runtime/buffer.h"
#include "runtime/poison.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Every test leaves the buffer count where it found it.
class Buffers : public ::testing::Test {
protected:
    void SetUp() override { start_ = rt::buffer_live_count(); }
    void TearDown() override {
        for (int b : made_) rt::buffer_delete(b);
        EXPECT_EQ(rt::buffer_live_count(), start_);
    }
    int make(int size, int kind) {
        const int b = rt::buffer_create(size, kind, 1);
        EXPECT_GE(b, 0);
        made_.push_back(b);
        return b;
    }
    std::vector<std::uint8_t> bytes(int b) {
        const std::uint8_t* p = rt::buffer_data(b);
        return std::vector<std::uint8_t>(p, p + rt::buffer_get_size(b));
    }
    int start_ = 0;
    std::vector<int> made_;
};

TEST_F(Buffers, NumbersRoundTripWithTheirConversions) {
    const double nan = std::nan("");
    struct Case { int type; double in, out; };
    const Case cases[] = {
        {rt::buffer_u8, 256, 0},          {rt::buffer_u8, -1, 255},
        {rt::buffer_u8, 255.9, 255},      {rt::buffer_u8, -0.9, 0},
        {rt::buffer_u8, nan, 0},          {rt::buffer_u8, 1e300, 0},
        {rt::buffer_s8, -1, -1},          {rt::buffer_s8, 128, -128},
        {rt::buffer_s8, 255, -1},         {rt::buffer_s8, -128.7, -128},
        {rt::buffer_u16, 65536, 0},       {rt::buffer_u16, -1, 65535},
        {rt::buffer_s16, 32768, -32768},  {rt::buffer_s16, -32769, 32767},
        {rt::buffer_u32, -1, 4294967295.0},       {rt::buffer_u32, 4294967296.0, 0},
        {rt::buffer_u32, 1e20, 1661992960},       {rt::buffer_u32, -1e20, 2632974336.0},
        {rt::buffer_u32, -INFINITY, 0},
        {rt::buffer_s32, 2147483647, 2147483647}, {rt::buffer_s32, -2147483648.7, -2147483648.0},
        {rt::buffer_s32, 2147483648.0, -2147483648.0}, {rt::buffer_s32, -2147483649.0, -2147483648.0},
        {rt::buffer_s32, 1e300, -2147483648.0},   {rt::buffer_s32, nan, -2147483648.0},
        {rt::buffer_s32, INFINITY, -2147483648.0}, {rt::buffer_s32, -7.9, -7},
        {rt::buffer_bool, 0.5, 0},        {rt::buffer_bool, 0.6, 1},
        {rt::buffer_bool, -3, 0},         {rt::buffer_bool, 42, 1},
        {rt::buffer_f32, 0.1, static_cast<double>(0.1f)},
        {rt::buffer_f32, 1e300, INFINITY}, {rt::buffer_f32, -1e300, -INFINITY},
        {rt::buffer_f32, FLT_MAX, FLT_MAX},
        {rt::buffer_f64, 0.1, 0.1},       {rt::buffer_f64, -1e300, -1e300},
    };
    const int b = make(0, rt::buffer_grow);
    int total = 0;
    for (const Case& c : cases) {
        rt::buffer_write(b, c.type, c.in);
        total += rt::buffer_sizeof(c.type);
    }
    EXPECT_EQ(rt::buffer_get_size(b), total);  // a grow buffer grows to exactly what was written
    EXPECT_EQ(rt::buffer_tell(b), total);
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(rt::buffer_read(b, c.type), c.out) << "type " << c.type << " value " << c.in;
    }
    EXPECT_FALSE(rt::buffer_overrun(b));
}

TEST_F(Buffers, BytesAreLittleEndian) {
    const int b = make(1, rt::buffer_grow);
    rt::buffer_write(b, rt::buffer_u16, 0x1234);
    rt::buffer_write(b, rt::buffer_s32, -2);
    rt::buffer_write(b, rt::buffer_f64, 1.0);
    const std::vector<std::uint8_t> want = {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                                            0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(bytes(b), want);
    EXPECT_EQ(rt::buffer_peek(b, 0, rt::buffer_u16), 0x1234);
    EXPECT_EQ(rt::buffer_peek(b, 2, rt::buffer_s32), -2);
    EXPECT_EQ(rt::buffer_tell(b), 14);  // peek does not move
}

TEST_F(Buffers, StringsAreUtf8BytesAndAZero) {
    const int b = make(0, rt::buffer_grow);
    const std::string texts[] = {"", "plain", "h\xC3\xA9llo \xE2\x9C\x93", "\xF0\x9F\x94\xA5"};
    int total = 0;
    for (const std::string& t : texts) {
        rt::buffer_write(b, rt::buffer_string, t);
        total += static_cast<int>(t.size()) + 1;
    }
    EXPECT_EQ(rt::buffer_get_size(b), total);
    EXPECT_EQ(rt::buffer_peek(b, 0, rt::buffer_u8), 0);  // "" is just its 0
    EXPECT_EQ(rt::buffer_peek(b, 6, rt::buffer_u8), 0);  // after "plain"
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    for (const std::string& t : texts) EXPECT_EQ(rt::buffer_read_string(b), t);
    EXPECT_FALSE(rt::buffer_overrun(b));

    // A text with a 0 inside reads back up to it; the rest is the next string.
    const int c = make(0, rt::buffer_grow);
    rt::buffer_write(c, rt::buffer_string, std::string_view("ab\0cd", 5));
    rt::buffer_seek(c, rt::buffer_seek_start, 0);
    EXPECT_EQ(rt::buffer_read_string(c), "ab");
    EXPECT_EQ(rt::buffer_read_string(c), "cd");
}

TEST_F(Buffers, ReadPastTheEndGivesZeroStaysAndFlags) {
    const int b = make(0, rt::buffer_grow);
    rt::buffer_write(b, rt::buffer_u16, 513);
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    EXPECT_EQ(rt::buffer_read(b, rt::buffer_u32), 0);
    EXPECT_EQ(rt::buffer_tell(b), 0);
    EXPECT_TRUE(rt::buffer_overrun(b));
    EXPECT_EQ(rt::buffer_read(b, rt::buffer_u16), 513);  // a read that fits still reads
    EXPECT_TRUE(rt::buffer_overrun(b));                    // the flag stays for the decoder
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    EXPECT_FALSE(rt::buffer_overrun(b));

    // Strings: nothing left gives "" and the flag; a missing 0 gives the bytes and the flag.
    rt::buffer_seek(b, rt::buffer_seek_end, 0);
    EXPECT_EQ(rt::buffer_read_string(b), "");
    EXPECT_EQ(rt::buffer_tell(b), 2);
    EXPECT_TRUE(rt::buffer_overrun(b));
    const int s = make(3, rt::buffer_fixed);
    for (char ch : std::string("abc")) rt::buffer_write(s, rt::buffer_u8, ch);
    rt::buffer_seek(s, rt::buffer_seek_start, 0);
    EXPECT_EQ(rt::buffer_read_string(s), "abc");
    EXPECT_TRUE(rt::buffer_overrun(s));
}

TEST_F(Buffers, PeekAndPokeOutsideTheStorage) {
    const int b = make(4, rt::buffer_fixed);
    rt::buffer_poke(b, 0, rt::buffer_u32, 0xAABBCCDD);
    EXPECT_EQ(rt::buffer_peek(b, -1, rt::buffer_u8), 0);
    EXPECT_EQ(rt::buffer_peek(b, 4, rt::buffer_u8), 0);
    EXPECT_EQ(rt::buffer_peek(b, 3, rt::buffer_u16), 0);  // half inside is outside
    EXPECT_EQ(rt::buffer_peek(b, 3, rt::buffer_u8), 0xAA);
    rt::buffer_poke(b, 3, rt::buffer_u16, 0);  // does not fit: nothing
    rt::buffer_poke(b, -1, rt::buffer_u8, 0);
    EXPECT_EQ(rt::buffer_peek(b, 0, rt::buffer_u32), 0xAABBCCDD);
    EXPECT_EQ(rt::buffer_get_size(b), 4);
    EXPECT_EQ(rt::buffer_tell(b), 0);
}

TEST_F(Buffers, KindsFixedGrowWrap) {
    EXPECT_EQ(rt::buffer_get_size(make(0, rt::buffer_fixed)), 1);

    const int f = make(5, rt::buffer_fixed);
    rt::buffer_write(f, rt::buffer_u32, 7);
    rt::buffer_write(f, rt::buffer_u16, 9);  // does not fit: nothing at all
    EXPECT_EQ(rt::buffer_tell(f), 4);
    EXPECT_TRUE(rt::buffer_overrun(f));
    rt::buffer_write(f, rt::buffer_string, "ab");  // 3 bytes do not fit either
    EXPECT_EQ(rt::buffer_peek(f, 4, rt::buffer_u8), 0);
    rt::buffer_write(f, rt::buffer_u8, 1);
    EXPECT_EQ(rt::buffer_tell(f), 5);
    EXPECT_EQ(rt::buffer_get_size(f), 5);

    const int g = make(8, rt::buffer_grow);
    rt::buffer_write(g, rt::buffer_u32, 1);
    EXPECT_EQ(rt::buffer_get_size(g), 8);  // never shrinks to the data
    rt::buffer_write(g, rt::buffer_f64, 2);
    EXPECT_EQ(rt::buffer_get_size(g), 12);

    const int w = make(4, rt::buffer_wrap);
    rt::buffer_write(w, rt::buffer_u8, 1);
    rt::buffer_write(w, rt::buffer_u32, 0x05040302);  // runs over the end onto the start
    EXPECT_EQ(bytes(w), (std::vector<std::uint8_t>{5, 2, 3, 4}));
    EXPECT_EQ(rt::buffer_tell(w), 1);
    rt::buffer_seek(w, rt::buffer_seek_start, 1);
    EXPECT_EQ(rt::buffer_read(w, rt::buffer_u32), 0x05040302);
    EXPECT_FALSE(rt::buffer_overrun(w));
}

TEST_F(Buffers, SeekClampsResizeKeepsBytes) {
    const int b = make(4, rt::buffer_grow);
    struct Case { int base, offset, from, want; };
    const Case cases[] = {
        {rt::buffer_seek_start, 2, 0, 2}, {rt::buffer_seek_start, -5, 0, 0}, {rt::buffer_seek_start, 9, 0, 4},
        {rt::buffer_seek_relative, 1, 2, 3}, {rt::buffer_seek_relative, -9, 2, 0},
        {rt::buffer_seek_end, -1, 0, 3}, {rt::buffer_seek_end, 5, 0, 4},
    };
    for (const Case& c : cases) {
        rt::buffer_seek(b, rt::buffer_seek_start, c.from);
        rt::buffer_seek(b, c.base, c.offset);
        EXPECT_EQ(rt::buffer_tell(b), c.want) << c.base << " " << c.offset;
    }
    rt::buffer_poke(b, 0, rt::buffer_u16, 0x0201);
    rt::buffer_resize(b, 1);
    EXPECT_EQ(rt::buffer_get_size(b), 1);
    EXPECT_EQ(rt::buffer_tell(b), 1);
    rt::buffer_resize(b, 3);
    EXPECT_EQ(bytes(b), (std::vector<std::uint8_t>{1, 0, 0}));
    rt::buffer_resize(b, 0);
    EXPECT_EQ(rt::buffer_get_size(b), 1);
}

TEST_F(Buffers, CopyClipsToBothAndGrowsAGrowDestination) {
    const int src = make(4, rt::buffer_fixed);
    rt::buffer_poke(src, 0, rt::buffer_u32, 0x04030201);

    const int fixed = make(3, rt::buffer_fixed);
    rt::buffer_copy(src, 1, 10, fixed, 1);  // clipped to the source (3) and the destination (2)
    EXPECT_EQ(bytes(fixed), (std::vector<std::uint8_t>{0, 2, 3}));

    const int grow = make(1, rt::buffer_grow);
    rt::buffer_copy(src, 0, 4, grow, 2);
    EXPECT_EQ(bytes(grow), (std::vector<std::uint8_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(rt::buffer_tell(grow), 0);

    rt::buffer_copy(grow, 2, 4, grow, 0);  // overlapping, within one buffer
    EXPECT_EQ(bytes(grow), (std::vector<std::uint8_t>{1, 2, 3, 4, 3, 4}));
    rt::buffer_copy(src, 4, 1, grow, 0);   // nothing to copy
    rt::buffer_copy(src, -1, 2, grow, 0);
    EXPECT_EQ(bytes(grow), (std::vector<std::uint8_t>{1, 2, 3, 4, 3, 4}));
}

TEST_F(Buffers, BadHandlesAreHarmless) {
    const int b = make(1, rt::buffer_grow);
    rt::buffer_delete(b);
    made_.clear();
    for (int bad : {b, -1, 1 << 20}) {
        EXPECT_FALSE(rt::buffer_exists(bad));
        rt::buffer_write(bad, rt::buffer_u8, 1);
        rt::buffer_write(bad, rt::buffer_string, "x");
        EXPECT_EQ(rt::buffer_read(bad, rt::buffer_u8), 0);
        EXPECT_EQ(rt::buffer_read_string(bad), "");
        EXPECT_EQ(rt::buffer_peek(bad, 0, rt::buffer_u8), 0);
        EXPECT_EQ(rt::buffer_get_size(bad), 0);
        EXPECT_EQ(rt::buffer_data(bad), nullptr);
        EXPECT_TRUE(rt::buffer_overrun(bad));
        rt::buffer_copy(bad, 0, 1, bad, 0);
        rt::buffer_delete(bad);
    }
    // The freed handle is handed out again (lowest free first).
    EXPECT_EQ(make(1, rt::buffer_grow), b);
}

TEST_F(Buffers, AFreedHandleIsTakenAgainClean) {
    // Over more buffers than one block of the table holds: the lowest free handle comes back
    // first, and a buffer made where another was freed has nothing of it (bytes, size,
    // position, kind, overrun flag), whether made empty or from bytes.
    std::vector<int> all;
    for (int i = 0; i < 1500; ++i) all.push_back(make(8, rt::buffer_grow));
    for (int freed : {1200, 3}) {
        rt::buffer_delete(all[static_cast<std::size_t>(freed)]);
        std::erase(made_, all[static_cast<std::size_t>(freed)]);
    }
    const int full = make(4, rt::buffer_fixed);
    EXPECT_EQ(full, all[3]);
    rt::buffer_write(full, rt::buffer_u32, 0xFFFFFFFF);
    rt::buffer_write(full, rt::buffer_u8, 7);
    EXPECT_TRUE(rt::buffer_overrun(full));
    rt::buffer_delete(full);
    std::erase(made_, full);

    const int fresh = make(3, rt::buffer_grow);
    EXPECT_EQ(fresh, all[3]);
    EXPECT_EQ(bytes(fresh), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(rt::buffer_tell(fresh), 0);
    EXPECT_FALSE(rt::buffer_overrun(fresh));
    rt::buffer_write(fresh, rt::buffer_u32, 0x04030201);  // grows, where the fixed one could not
    EXPECT_EQ(bytes(fresh), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    const std::uint8_t two[] = {9, 8};
    const int copied = rt::buffer_create_from(two, 2);
    made_.push_back(copied);
    EXPECT_EQ(copied, all[1200]);
    EXPECT_EQ(bytes(copied), (std::vector<std::uint8_t>{9, 8}));
    EXPECT_EQ(rt::buffer_tell(copied), 0);
    EXPECT_EQ(make(1, rt::buffer_grow), all.back() + 1);
}

TEST_F(Buffers, StorageLeftByADeletedBufferServesTheNextOfAnySizeAsNew) {
    // The next buffer takes the freed handle whatever its size, and the storage of a deleted
    // buffer goes to the next of its size class: across classes and within one, a buffer reads
    // as made new (its own size; zeros, or the bytes it was made from) and grows and resizes
    // with zeros, though the storage under it held other bytes.
    const int sizes[] = {1, 16, 17, 20, 1024, 1039, 1280, 1281, 65536, 70000};
    for (const int before : sizes) {
        for (const int after : sizes) {
            SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(after));
            const int old = rt::buffer_create(before);
            std::memset(rt::buffer_bytes(old), 0xAB, static_cast<std::size_t>(before));
            rt::buffer_delete(old);

            const int zeros = make(after, rt::buffer_grow);
            EXPECT_EQ(zeros, old);
            EXPECT_EQ(bytes(zeros), std::vector<std::uint8_t>(static_cast<std::size_t>(after), 0));
            std::memset(rt::buffer_bytes(zeros), 0xCD, static_cast<std::size_t>(after));
            rt::buffer_resize(zeros, 1);
            rt::buffer_resize(zeros, after + 3);
            std::vector<std::uint8_t> want(static_cast<std::size_t>(after + 3), 0);
            want[0] = 0xCD;
            EXPECT_EQ(bytes(zeros), want);
            rt::buffer_delete(zeros);
            made_.pop_back();

            std::vector<std::uint8_t> from(static_cast<std::size_t>(after));
            for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::uint8_t>(i * 7 + 1);
            const int copied = rt::buffer_create_from(from.data(), after);
            made_.push_back(copied);
            EXPECT_EQ(copied, old);
            EXPECT_EQ(bytes(copied), from);
            rt::buffer_seek(copied, rt::buffer_seek_end, 0);
            rt::buffer_write(copied, rt::buffer_u32, 0x04030201);
            from.insert(from.end(), {1, 2, 3, 4});
            EXPECT_EQ(bytes(copied), from);
            rt::buffer_delete(copied);
            made_.pop_back();
        }
    }
}

TEST(BufferStorage, WhatIsKeptIsBoundedAndMakesWayForTheSizesInUse) {
    rt::buffer_delete_all();
    EXPECT_EQ(rt::buffer_storage_kept(), 0);
    constexpr long long kBound = 4 << 20;
    std::vector<int> made;
    for (int i = 0; i < 8000; ++i) made.push_back(rt::buffer_create(1024));
    for (const int b : made) rt::buffer_delete(b);
    EXPECT_LE(rt::buffer_storage_kept(), kBound);
    EXPECT_GT(rt::buffer_storage_kept(), kBound - 4096);

    // Buffers of another size made while the storage kept is all of 1 KB: it lets some of that
    // go, so theirs is kept when they are deleted and the next ones take it.
    const auto hundred_of = [](int size) {
        std::vector<int> out;
        for (int i = 0; i < 100; ++i) out.push_back(rt::buffer_create(size));
        return out;
    };
    for (const int b : hundred_of(16384)) rt::buffer_delete(b);
    const long long with_theirs = rt::buffer_storage_kept();
    EXPECT_LE(with_theirs, kBound);
    const std::vector<int> again = hundred_of(16384);
    EXPECT_LE(rt::buffer_storage_kept(), with_theirs - 100 * 16384);
    for (const int b : again) rt::buffer_delete(b);

    // Storage past the largest class is never kept.
    rt::buffer_delete_all();
    rt::buffer_delete(rt::buffer_create(70000));
    EXPECT_EQ(rt::buffer_storage_kept(), 0);
    rt::buffer_delete_all();
}

// Storage kept for the next buffer is still watched by the sanitizer: the bytes of a deleted
// buffer cannot be touched until a new buffer takes them, and then read as new.
TEST(BufferStorageDeathTest, TheSanitizerCatchesBytesUsedAfterTheirBufferWasDeleted) {
    if (!rt::detail::pools_poison) GTEST_SKIP() << "only the address sanitizer watches kept storage";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    rt::buffer_delete_all();
    const int b = rt::buffer_create(1024);
    auto* freed = static_cast<volatile std::uint8_t*>(rt::buffer_bytes(b));
    freed[100] = 7;
    rt::buffer_delete(b);
    EXPECT_DEATH(freed[100] = 1, "use-after-poison");
    const int again = rt::buffer_create(1000);
    ASSERT_EQ(rt::buffer_bytes(again), freed);
    EXPECT_EQ(rt::buffer_peek(again, 100, rt::buffer_u8), 0);
    rt::buffer_delete(again);
    rt::buffer_delete_all();
}

TEST(BufferTable, TheLowestFreeHandleComesFirstAmongThousands) {
    // Buffers made and deleted at random over more handles than one word of free bits keeps
    // count of at either level: each new one takes the lowest free handle.
    rt::buffer_delete_all();
    std::mt19937 rng(7);
    std::vector<int> live;
    std::set<int> free;
    int end = 0;
    for (int i = 0; i < 10000; ++i) live.push_back(rt::buffer_create(1));
    end = 10000;
    for (int step = 0; step < 40000; ++step) {
        if (rng() % 2 == 0 && !live.empty()) {
            const std::size_t at = rng() % live.size();
            rt::buffer_delete(live[at]);
            free.insert(live[at]);
            live[at] = live.back();
            live.pop_back();
        } else {
            const int want = free.empty() ? end++ : *free.begin();
            free.erase(want);
            live.push_back(rt::buffer_create(1));
            ASSERT_EQ(live.back(), want) << "step " << step;
        }
    }
    rt::buffer_delete_all();
}

TEST_F(Buffers, WrongTypeForTheValueWritesNothing) {
    const int b = make(1, rt::buffer_grow);
    rt::buffer_write(b, rt::buffer_string, 5.0);
    rt::buffer_write(b, rt::buffer_u8, std::string_view("x"));
    rt::buffer_write(b, 99, 1.0);
    EXPECT_EQ(rt::buffer_tell(b), 0);
    EXPECT_EQ(rt::buffer_read(b, 99), 0);
}

TEST(BufferTable, DeleteAllFreesEverything) {
    rt::buffer_create(4);
    rt::buffer_create(0, rt::buffer_fixed);
    EXPECT_GE(rt::buffer_live_count(), 2);
    rt::buffer_delete_all();
    EXPECT_EQ(rt::buffer_live_count(), 0);
    EXPECT_EQ(rt::buffer_create(1), 0);
    rt::buffer_delete(0);
    EXPECT_EQ(rt::buffer_live_count(), 0);
}

}  // namespace
