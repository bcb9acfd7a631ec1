// The library's two checksums over bytes of a buffer, part of the wire format: the link layer
// stamps reliable frames with them and the frame flow takes dp_crc32 of the game's state hash
// as a frame's check value. The shape is the reflected CRC-32, but every right shift keeps
// the sign, so the values differ from the standard CRC-32; every peer must compute exactly
// these.
#pragma once

#include <cstdint>

// Bytes at absolute positions offset .. offset + size - 1, whatever the buffer's position
// (which is left unchanged); a position outside the storage reads as 0; size <= 0 gives 0.
std::int32_t dp_crc32(int buffer, int offset, int size);
// The XOR of dp_crc32's low and high 16-bit halves: 0 .. 65535.
int dp_crc16(int buffer, int offset, int size);

// The same over plain bytes, for callers that hold them directly.
std::int32_t dp_crc32_bytes(const std::uint8_t* bytes, int size);
