// What the peer-message fuzz targets share: the library started with the game's controls, as
// the program has it when messages arrive, and a buffer holding the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lockstep/setup.h"
#include "runtime/buffer.h"
#include "runtime/debug.h"

namespace fuzzpeer {

inline bool start() {
    rt::debug_set_trace_file("/dev/null");  // refused messages say so
    dp_setup();
    return true;
}

// A buffer of exactly the bytes (at least one byte: the runtime has no empty buffers).
inline int buffer_of(const std::uint8_t* data, std::size_t size) {
    const int b = rt::buffer_create(size > 0 ? static_cast<int>(size) : 1, rt::buffer_fixed, 1);
    for (std::size_t i = 0; i < size; ++i) rt::buffer_write(b, rt::buffer_u8, data[i]);
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    return b;
}

}  // namespace fuzzpeer
