// The data frame's bytes: u8 171, u32 sequence, u32 length word (payload length; bit 31 set
// when more frames of the same message follow), u16 header check over the nine bytes before
// it, the payload, s32 payload check.
#pragma once

#include <cstdint>

// A new buffer holding the frame of n payload bytes taken from the buffer at offset.
int dp_frame_make(std::int64_t sequence, int payload, int offset, int n, bool continues);

// A frame's header as read from a received message.
struct dp_frame_header {
    std::int64_t sequence = 0;
    int length = 0;  // payload bytes
    bool continues = false;
    bool header_ok = false;  // the header check matches
    std::int32_t payload_check = 0;  // as the frame carries it
};

// Reads the header of the frame at the buffer's position, in a message of size bytes; the
// position moves to the payload. False when the message cannot be a whole frame: shorter than
// a frame's overhead, or a length word the message does not hold. Nothing past the message
// is read and no checksum is computed then.
bool dp_frame_read_header(int buffer, int size, dp_frame_header& out);
