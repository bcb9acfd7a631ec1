// The storage of buffers' bytes: blocks in size classes, four to each doubling from 16 bytes to
// 64 KB. A freed block is kept for the next buffer of its class, within a bound on what is kept
// in all, so the link layer, which makes a buffer for every datagram, message and frame, takes
// its storage without asking the system once a few buffers of each size have come and gone.
// Larger storage comes from the system and goes back to it at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace rt::detail {

// The most the kept blocks may come to, each counted with the system's header of a block.
inline constexpr std::size_t buffer_blocks_kept_most = std::size_t(4) << 20;

// A block for at least size bytes, and the bytes it really holds: a kept one of size's class
// when there is one.
std::pair<std::uint8_t*, std::size_t> buffer_block_take(std::size_t size);
// Gives back a block of the size buffer_block_take said it holds.
void buffer_block_give(std::uint8_t* block, std::size_t size);
// Bytes the kept blocks come to, headers counted.
std::size_t buffer_blocks_kept();
// Returns every kept block to the system.
void buffer_blocks_free_all();

// A buffer's bytes in one block, copied and filled with memcpy and memset.
class BufferBytes {
public:
    BufferBytes() = default;
    BufferBytes(const BufferBytes&) = delete;
    BufferBytes& operator=(const BufferBytes&) = delete;
    ~BufferBytes() { release(); }

    std::size_t size() const { return size_; }
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }

    // n bytes, the first of them kept, any new ones zero.
    void resize(std::size_t n) {
        if (n > capacity_) grow(n);
        if (n > size_) std::memset(data_ + size_, 0, n - size_);
        size_ = n;
    }
    // n zero bytes.
    void assign_zeros(std::size_t n) {
        size_ = 0;
        resize(n);
    }
    // A copy of n bytes.
    void assign(const std::uint8_t* from, std::size_t n) {
        size_ = 0;
        if (n > capacity_) grow(n);
        if (n) std::memcpy(data_, from, n);
        size_ = n;
    }
    // Gives the block back.
    void release() {
        if (data_) buffer_block_give(data_, capacity_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    // Moves the bytes to a block of n or more, growing by at least half so that writes past
    // the end one at a time take few moves.
    void grow(std::size_t n);

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace rt::detail
