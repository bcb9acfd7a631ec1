// Where instances live. The stages walk the instances in creation order, thousands of them a
// step: an instance's memory comes from large chunks cut in turn, so instances made one after
// another lie one after another and such a walk reads memory in order, as the processor
// reads ahead best. A destroyed instance's block is kept for the next instance of its size.
#pragma once

#include <cstddef>

namespace rt::detail {

// Blocks are whole cache lines and aligned to one.
constexpr std::size_t pool_alignment = 64;
// Larger blocks, and those asked with a larger alignment, come from the heap.
constexpr std::size_t pool_largest = 4096;

void* pool_allocate(std::size_t size, std::size_t alignment = pool_alignment);
// Takes back a block of pool_allocate, given the same size and alignment.
void pool_free(void* block, std::size_t size, std::size_t alignment = pool_alignment);

}  // namespace rt::detail
