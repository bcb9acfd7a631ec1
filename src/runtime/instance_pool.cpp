#include "runtime/instance_pool.h"

#include <mutex>
#include <new>
#include <vector>

#include "runtime/poison.h"

// Under the address sanitizer the pool marks what no instance owns (a freed block, the uncut
// rest of a chunk) as out of bounds, so an instance used after it was destroyed is still caught.

namespace rt::detail {

namespace {

constexpr std::size_t chunk_size = 1 << 16;
constexpr std::size_t size_classes = pool_largest / pool_alignment + 1;

struct Pool {
    std::mutex lock;  // instances are made on one thread; the lock costs little and is sure
    char* next = nullptr;  // the rest of the current chunk
    char* end = nullptr;
    std::vector<void*> freed[size_classes];  // by size in cache lines, the last freed last
};

// Never destroyed: the world's instances are destroyed after other statics at the exit.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

bool from_heap(std::size_t size, std::size_t alignment) {
    return size > pool_largest || alignment > pool_alignment;
}

// Whole cache lines, at least one.
std::size_t lines_of(std::size_t size) {
    return size == 0 ? 1 : (size + pool_alignment - 1) / pool_alignment;
}

}  // namespace

void* pool_allocate(std::size_t size, std::size_t alignment) {
    if (from_heap(size, alignment)) return ::operator new(size, std::align_val_t{alignment});
    const std::size_t lines = lines_of(size);
    const std::size_t bytes = lines * pool_alignment;
    Pool& p = pool();
    const std::lock_guard<std::mutex> hold(p.lock);
    std::vector<void*>& freed = p.freed[lines];
    if (!freed.empty()) {
        void* block = freed.back();
        freed.pop_back();
        unpoison(block, size);
        return block;
    }
    if (static_cast<std::size_t>(p.end - p.next) < bytes) {
        // The rest of the chunk, smaller than this block, is left unused.
        p.next = static_cast<char*>(::operator new(chunk_size, std::align_val_t{pool_alignment}));
        p.end = p.next + chunk_size;
        poison(p.next, chunk_size);
    }
    void* block = p.next;
    p.next += bytes;
    unpoison(block, size);
    return block;
}

void pool_free(void* block, std::size_t size, std::size_t alignment) {
    if (!block) return;
    if (from_heap(size, alignment)) {
        ::operator delete(block, std::align_val_t{alignment});
        return;
    }
    Pool& p = pool();
    const std::lock_guard<std::mutex> hold(p.lock);
    p.freed[lines_of(size)].push_back(block);
    poison(block, lines_of(size) * pool_alignment);
}

}  // namespace rt::detail
