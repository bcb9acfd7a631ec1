// Marking memory a pool keeps but nobody owns as out of bounds under the address sanitizer, so
// an object or buffer used after it was freed is still caught though its block was not given
// back to the system. Without the sanitizer both do nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define FIREPIT_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FIREPIT_POISON 1
#endif
#endif
#ifdef FIREPIT_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace rt::detail {

// Whether the pools mark their memory (the address sanitizer is on).
#ifdef FIREPIT_POISON
inline constexpr bool pools_poison = true;
#else
inline constexpr bool pools_poison = false;
#endif

inline void poison(void* p, std::size_t bytes) {
#ifdef FIREPIT_POISON
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p, (void)bytes;
#endif
}

inline void unpoison(void* p, std::size_t bytes) {
#ifdef FIREPIT_POISON
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
    (void)p, (void)bytes;
#endif
}

}  // namespace rt::detail
