#include "net/frame.h"

#include "lockstep/checksum.h"
#include "lockstep/queries.h"
#include "net/messages.h"
#include "runtime/buffer.h"

int dp_frame_make(std::int64_t sequence, int payload, int offset, int n, bool continues) {
    const int frame = dp_makeBuffer(n + msg_data_overhead);
    rt::buffer_write(frame, rt::buffer_u8, msg_data);
    rt::buffer_write(frame, rt::buffer_u32, static_cast<double>(sequence));
    const std::uint32_t word = static_cast<std::uint32_t>(n) | (continues ? msg_data_continues : 0);
    rt::buffer_write(frame, rt::buffer_u32, word);
    rt::buffer_write(frame, rt::buffer_u16, dp_crc16(frame, 0, 9));
    rt::buffer_copy(payload, offset, n, frame, msg_data_header_size);
    rt::buffer_seek(frame, rt::buffer_seek_start, msg_data_header_size + n);
    rt::buffer_write(frame, rt::buffer_s32, dp_crc32(payload, offset, n));
    return frame;
}

bool dp_frame_read_header(int buffer, int size, dp_frame_header& out) {
    const int s = rt::buffer_tell(buffer);
    if (size < msg_data_overhead || s + size > rt::buffer_get_size(buffer)) return false;
    rt::buffer_read(buffer, rt::buffer_u8);
    out.sequence = static_cast<std::int64_t>(rt::buffer_read(buffer, rt::buffer_u32));
    const auto word = static_cast<std::uint32_t>(rt::buffer_read(buffer, rt::buffer_u32));
    out.continues = (word & msg_data_continues) != 0;
    const std::uint32_t n = word & ~msg_data_continues;
    if (n > static_cast<std::uint32_t>(size - msg_data_overhead)) return false;
    out.length = static_cast<int>(n);
    const int check = dp_crc16(buffer, s, 9);
    out.header_ok = static_cast<int>(rt::buffer_read(buffer, rt::buffer_u16)) == check;
    return true;
}
