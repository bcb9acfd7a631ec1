#include "runtime/buffer_storage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "runtime/poison.h"

// Under the address sanitizer a kept block is out of bounds until it is taken again, so bytes
// of a deleted buffer used afterwards are still caught; but for the address of the next kept
// block at its start, which the leak check follows.

namespace rt::detail {

namespace {

constexpr std::size_t kSmallest = 16;
constexpr std::size_t kLargest = 65536;
constexpr int kClasses = 49;
// What the system's allocator adds to every block it hands out.
constexpr std::size_t kHeader = 16;

// The kept blocks of one class, each holding the address of the next in its first bytes.
// Plain data: blocks may be given back while other statics are destroyed at exit.
struct Class {
    std::uint8_t* first;
    std::size_t count;
};

Class g_classes[kClasses];
std::size_t g_kept = 0;

// Four classes to each doubling: class i is (4 + i % 4) << (i / 4 + 2) bytes.
constexpr std::size_t class_size(int i) {
    return static_cast<std::size_t>(4 + i % 4) << (i / 4 + 2);
}
static_assert(class_size(0) == kSmallest && class_size(kClasses - 1) == kLargest);

std::size_t class_cost(int i) {
    return class_size(i) + kHeader;
}

// The smallest class of size bytes or more (size at most kLargest).
int class_of(std::size_t size) {
    if (size <= kSmallest) return 0;
    const std::size_t m = size - 1;
    const int top = std::bit_width(m) - 1;  // 4 or more
    const int quarter = static_cast<int>(m >> (top - 2)) + 1;  // 5 to 8
    return (top - 4) * 4 + quarter - 4;
}

std::uint8_t* pop(int i) {
    Class& c = g_classes[i];
    std::uint8_t* block = c.first;
    unpoison(block, class_size(i));
    std::memcpy(&c.first, block, sizeof c.first);
    --c.count;
    g_kept -= class_cost(i);
    return block;
}

void push(int i, std::uint8_t* block) {
    Class& c = g_classes[i];
    std::memcpy(block, &c.first, sizeof c.first);
    poison(block + sizeof c.first, class_size(i) - sizeof c.first);
    c.first = block;
    ++c.count;
    g_kept += class_cost(i);
}

// The class whose kept blocks come to the most bytes, or -1 when none is kept.
int fullest_class() {
    int most = -1;
    std::size_t most_bytes = 0;
    for (int k = 0; k < kClasses; ++k) {
        const std::size_t bytes = g_classes[k].count * class_cost(k);
        if (bytes > most_bytes) {
            most = k;
            most_bytes = bytes;
        }
    }
    return most;
}

}  // namespace

std::pair<std::uint8_t*, std::size_t> buffer_block_take(std::size_t size) {
    if (size > kLargest) return {static_cast<std::uint8_t*>(::operator new(size)), size};
    const int i = class_of(size);
    if (g_classes[i].first) return {pop(i), class_size(i)};
    return {static_cast<std::uint8_t*>(::operator new(class_size(i))), class_size(i)};
}

void buffer_block_give(std::uint8_t* block, std::size_t size) {
    if (!block) return;
    if (size > kLargest) {
        ::operator delete(block);
        return;
    }
    // Over the bound, the block takes the place of blocks of the class that keeps the most, so
    // storage kept from a past burst of one size makes way for the sizes in use now.
    const int i = class_of(size);
    while (g_kept + class_cost(i) > buffer_blocks_kept_most) {
        // A class keeping half of it all keeps the most, as it does while one size is in use.
        const int fullest = g_classes[i].count * class_cost(i) >= g_kept / 2 ? i : fullest_class();
        if (fullest < 0 || fullest == i) {
            ::operator delete(block);
            return;
        }
        ::operator delete(pop(fullest));
    }
    push(i, block);
}

std::size_t buffer_blocks_kept() {
    return g_kept;
}

void buffer_blocks_free_all() {
    for (int i = 0; i < kClasses; ++i) {
        while (g_classes[i].first) ::operator delete(pop(i));
    }
}

void BufferBytes::grow(std::size_t n) {
    const auto [block, holds] = buffer_block_take(std::max(n, capacity_ + capacity_ / 2));
    if (size_) std::memcpy(block, data_, size_);
    if (data_) buffer_block_give(data_, capacity_);
    data_ = block;
    capacity_ = holds;
}

}  // namespace rt::detail
