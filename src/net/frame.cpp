/*
 * Builds data frames for sending and parses the headers of received ones. Both directions share
 * one little-endian layout and the same folded CRC over the first nine bytes, so a change to
 * either must be mirrored in the other. The payload check is only read out here, not compared.
 */
#include "net/frame.h"

#include <cstring>

#include "lockstep/checksum.h"
#include "lockstep/queries.h"
#include "net/messages.h"
#include "runtime/buffer.h"

namespace {

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t get32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// XORs the CRC's halves: 0x12345678 gives 0x5678 ^ 0x1234 = 0x444C.
int fold16(std::int32_t crc) {
    const auto c = static_cast<std::uint32_t>(crc);
    return static_cast<int>((c & 0xFFFF) ^ (c >> 16));
}

}  // namespace

int dp_frame_make(std::int64_t sequence, int payload, int offset, int n, bool continues) {
    const int frame = dp_makeBuffer(n + msg_data_overhead);
    std::uint8_t* f = rt::buffer_bytes(frame);
    const std::uint8_t* src = rt::buffer_data(payload);
    f[0] = msg_data;
    // Only the low 32 bits travel: sequence 2^32 + 5 reads back as 5.
    put32(f + 1, static_cast<std::uint32_t>(sequence));
    put32(f + 5, static_cast<std::uint32_t>(n) | (continues ? msg_data_continues : 0));
    const int header = fold16(dp_crc32_bytes(f, 9));
    f[9] = static_cast<std::uint8_t>(header);
    f[10] = static_cast<std::uint8_t>(header >> 8);
    // An empty payload carries check 0.
    std::int32_t check = 0;
    if (src && n > 0) {
        std::memcpy(f + msg_data_header_size, src + offset, static_cast<std::size_t>(n));
        check = dp_crc32_bytes(src + offset, n);
    }
    put32(f + msg_data_header_size + n, static_cast<std::uint32_t>(check));
    // Leaves the position at the frame's end, so buffer_tell gives its whole size.
    rt::buffer_seek(frame, rt::buffer_seek_start, n + msg_data_overhead);
    return frame;
}

bool dp_frame_read_header(int buffer, int size, dp_frame_header& out) {
    const int s = rt::buffer_tell(buffer);
    if (size < msg_data_overhead || s + size > rt::buffer_get_size(buffer)) return false;
    const std::uint8_t* f = rt::buffer_data(buffer) + s;
    out.sequence = get32(f + 1);
    const std::uint32_t word = get32(f + 5);
    out.continues = (word & msg_data_continues) != 0;
    const std::uint32_t n = word & ~msg_data_continues;
    // Compared unsigned, so a huge length cannot pass as negative; the size test above keeps the
    // subtraction from wrapping.
    if (n > static_cast<std::uint32_t>(size - msg_data_overhead)) return false;
    out.length = static_cast<int>(n);
    // A mismatch still returns true, so callers must look at header_ok.
    out.header_ok = (f[9] | f[10] << 8) == fold16(dp_crc32_bytes(f, 9));
    out.payload_check = static_cast<std::int32_t>(get32(f + msg_data_header_size + n));
    rt::buffer_seek(buffer, rt::buffer_seek_start, s + msg_data_header_size);
    return true;
}
