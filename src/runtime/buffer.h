// Byte buffers by handle, little-endian. Every read is bounds-checked: a read past the end
// gives 0, does not move, and raises the buffer's overrun flag, so a decoder can reject a short
// or lying message instead of mis-reading it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

enum BufferKind { buffer_fixed = 0, buffer_grow = 1, buffer_wrap = 2, buffer_fast = 3 };
enum BufferType {
    buffer_u8 = 1, buffer_s8 = 2, buffer_u16 = 3, buffer_s16 = 4, buffer_u32 = 5, buffer_s32 = 6,
    buffer_f32 = 8, buffer_f64 = 9, buffer_bool = 10, buffer_string = 11,
};
enum BufferSeek { buffer_seek_start = 0, buffer_seek_relative = 1, buffer_seek_end = 2 };

// Size 0 makes 1 byte; -1 when the size is beyond the limit. Every type is packed: the game
// only uses alignment 1, so the alignment is accepted and not applied.
int buffer_create(int size, int kind = buffer_grow, int alignment = 1);
void buffer_delete(int buf);
bool buffer_exists(int buf);

// Numbers: truncated toward zero, then u8/s8/u16/s16 keep the low bits, u32 is taken mod 2^32,
// an s32 out of range stores -2147483648, bool is 1 when > 0.5. A fixed buffer that is full
// writes nothing and raises the overrun flag; a grow buffer grows to exactly the bytes written;
// a wrap buffer carries on at its start, byte by byte.
void buffer_write(int buf, int type, double value);
void buffer_write(int buf, int type, std::string_view text);  // buffer_string: bytes + 0
double buffer_read(int buf, int type);
// Stops at the 0 byte or the end; running into the end without a 0 raises the overrun flag.
std::string buffer_read_string(int buf);
double buffer_peek(int buf, int offset, int type);  // absolute, no move; outside gives 0
void buffer_poke(int buf, int offset, int type, double value);  // outside writes nothing
// Raw bytes at the position, by the same rules as a write (the socket layer fills received
// datagrams with it).
void buffer_write_bytes(int buf, const std::uint8_t* data, int size);

void buffer_seek(int buf, int base, int offset);  // clamped to the storage; clears the flag
int buffer_tell(int buf);
int buffer_get_size(int buf);  // the storage size
void buffer_resize(int buf, int size);  // keeps the bytes that fit; the position is clamped
// Clipped to both storages (a grow destination grows instead); the positions do not move.
void buffer_copy(int src, int src_offset, int size, int dst, int dst_offset);
int buffer_sizeof(int type);  // 0 for buffer_string and unknown types

// True when a read ran past the end (or a write did not fit) since the last seek; true for a
// handle that does not exist.
bool buffer_overrun(int buf);

// Raw access for the socket layer and tests; null for a bad handle.
const std::uint8_t* buffer_data(int buf);
// The same, writable, for the link layer that lays out whole frames at once.
std::uint8_t* buffer_bytes(int buf);
// A grow buffer holding a copy of size bytes (one zero byte for none), positioned at 0: a
// received datagram or message in one step, without filling it first.
int buffer_create_from(const std::uint8_t* data, int size);
// Buffers alive now, for leak tests.
int buffer_live_count();
// Bytes of storage deleted buffers left for new ones to take (4 MB at most), for tests.
long long buffer_storage_kept();
// Frees every buffer (game restart).
void buffer_delete_all();

}  // namespace rt
