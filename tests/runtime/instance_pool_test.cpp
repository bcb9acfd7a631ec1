// The pool instances are made in: blocks of whole cache lines, made in turn one after another,
// a freed block kept for the next of its size, and the large or strictly aligned ones left to
// the heap.
#include "runtime/instance_pool.h"
#include "runtime/poison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

using rt::detail::pool_alignment;
using rt::detail::pool_allocate;
using rt::detail::pool_free;

std::uintptr_t address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(InstancePool, BlocksAreAlignedWholeAndApart) {
    struct Case {
        std::size_t size, alignment;
    };
    const Case cases[] = {{0, 64}, {1, 64},    {64, 64},   {65, 64},   {384, 64},
                          {4096, 64}, {4097, 64}, {100000, 64}, {384, 128}, {384, 16}};
    for (const Case& c : cases) {
        std::vector<char*> blocks;
        for (int i = 0; i < 40; ++i) {
            auto* b = static_cast<char*>(pool_allocate(c.size, c.alignment));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(address(b) % std::max(c.alignment, pool_alignment), 0u)
                << c.size << " bytes aligned to " << c.alignment;
            std::memset(b, i, c.size);  // the whole size is there to use
            blocks.push_back(b);
        }
        // No two blocks share a byte, and each still holds what was written.
        std::set<std::uintptr_t> starts;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_TRUE(starts.insert(address(blocks[i])).second);
            for (std::size_t k = 0; k < c.size; ++k) {
                ASSERT_EQ(blocks[i][k], static_cast<char>(i)) << c.size << " bytes, block " << i;
            }
        }
        for (char* b : blocks) pool_free(b, c.size, c.alignment);
    }
}

// An odd size no instance has, so that no block of it was freed before.
TEST(InstancePool, BlocksMadeInTurnLieOneAfterAnother) {
    const std::size_t size = 3000;  // 47 cache lines
    const std::size_t stride = 47 * pool_alignment;
    std::vector<void*> blocks;
    for (int i = 0; i < 12; ++i) blocks.push_back(pool_allocate(size));
    int adjacent = 0;
    for (size_t i = 1; i < blocks.size(); ++i) {
        adjacent += address(blocks[i]) == address(blocks[i - 1]) + stride;
    }
    // A new chunk may begin once among them.
    EXPECT_GE(adjacent, 10);
    for (void* b : blocks) pool_free(b, size);
}

TEST(InstancePool, AFreedBlockIsTheNextOfItsSize) {
    void* a = pool_allocate(384);
    void* b = pool_allocate(384);
    pool_free(a, 384);
    EXPECT_EQ(pool_allocate(380), a);  // the same number of cache lines
    void* c = pool_allocate(384);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    for (void* p : {a, b, c}) pool_free(p, 384);
}

// The game's instances live in the pool in the sanitized build too, so what the sanitizer would
// say of a plain allocation it says of a block: a freed block, and the uncut rest of a chunk,
// cannot be touched until it is handed out again.
TEST(InstancePoolDeathTest, TheSanitizerCatchesABlockUsedAfterItWasFreed) {
    if (!rt::detail::pools_poison) GTEST_SKIP() << "only the address sanitizer watches the pool";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* freed = static_cast<volatile char*>(pool_allocate(384));
    pool_free(const_cast<char*>(freed), 384);
    EXPECT_DEATH(freed[10] = 1, "use-after-poison");
    auto* again = static_cast<volatile char*>(pool_allocate(384));
    ASSERT_EQ(again, freed);
    again[383] = 1;
    pool_free(const_cast<char*>(again), 384);
}

}  // namespace
