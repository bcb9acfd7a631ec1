/*
 * Turns peer messages into typed fields and back, over runtime buffers addressed by handle. The
 * reader moves the buffer's own read position, so a handler can pass one reader on and the next
 * read continues where the last stopped; its end bound and failure flag guard each step. On the
 * writing side the order of the helper calls is the wire layout, and the position left behind is
 * the length that senders pass on.
 */
#include "net/protocol.h"

#include <cmath>

#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "runtime/buffer.h"
#include "runtime/strings.h"

dp_msg_reader::dp_msg_reader(int buffer, int end) : buffer_(buffer) {
    const int size = rt::buffer_get_size(buffer);
    end_ = end < 0 || end > size ? size : end;
    // Starting beyond the end would make left() negative, so such a reader begins failed.
    if (position() > end_) ok_ = false;
}

int dp_msg_reader::position() const {
    return rt::buffer_tell(buffer_);
}

int dp_msg_reader::left() const {
    return ok_ ? end_ - position() : 0;
}

double dp_msg_reader::number(int type) {
    // The check comes before the read, so a failed field leaves the position where it was. With 3
    // bytes left an s32 fails, and a u8 after it fails too, though it would fit.
    if (!ok_ || left() < rt::buffer_sizeof(type)) {
        ok_ = false;
        return 0;
    }
    return rt::buffer_read(buffer_, type);
}

double dp_msg_reader::u8() {
    return number(rt::buffer_u8);
}

double dp_msg_reader::u16() {
    return number(rt::buffer_u16);
}

double dp_msg_reader::s32() {
    return number(rt::buffer_s32);
}

double dp_msg_reader::u32() {
    return number(rt::buffer_u32);
}

bool dp_msg_reader::boolean() {
    return number(rt::buffer_u8) > 0.5;
}

std::string dp_msg_reader::string() {
    if (!ok_) return "";
    const unsigned char* data = rt::buffer_data(buffer_);
    const int start = position();
    // The scan stops at the message's end, not the buffer's, so a string cannot run into bytes
    // behind it. From position 5 with the 0 byte at 9, it returns 4 bytes and leaves the position
    // at 10.
    for (int i = start; i < end_; ++i) {
        if (data[i] == 0) {
            rt::buffer_seek(buffer_, rt::buffer_seek_start, i + 1);
            return std::string(reinterpret_cast<const char*>(data) + start,
                               static_cast<size_t>(i - start));
        }
    }
    ok_ = false;
    return "";
}

std::string dp_msg_reader::alias() {
    std::string s = string();
    // A text has at least as many bytes as characters, so the byte count spares short names the
    // character count. The whole string is already consumed, so cutting it does not shift the next
    // field.
    if (static_cast<int>(s.size()) > dp_alias_max && rt::string_length(s) > dp_alias_max) {
        s = rt::string_copy(s, 1, dp_alias_max);
    }
    return s;
}

bool dp_msg_reader::skip(double n) {
    // Written as !(n >= 0) so that NaN fails as well as negatives, before the cast to int.
    if (!ok_ || !(n >= 0) || n > left()) {
        ok_ = false;
        return false;
    }
    rt::buffer_seek(buffer_, rt::buffer_seek_relative, static_cast<int>(n));
    return true;
}

std::string dp_net_error_key(double code) {
    switch (static_cast<int>(std::trunc(code))) {
        case dp_error_game_mismatch: return "game_mismatch";
        case dp_error_version_mismatch: return "version_mismatch";
        case dp_error_password_mismatch: return "password_mismatch";
        case dp_error_auth_failure: return "auth_failure";
        case dp_error_server_full: return "server_full";
        case dp_error_game_in_progress: return "game_in_progress";
        case dp_error_dropped_by_host: return "dropped_by_host";
        default: return "error_" + rt::string(code);
    }
}

namespace {

void u8(int b, double v) {
    rt::buffer_write(b, rt::buffer_u8, v);
}
void s32(int b, double v) {
    rt::buffer_write(b, rt::buffer_s32, v);
}
void u32(int b, double v) {
    rt::buffer_write(b, rt::buffer_u32, v);
}
void text(int b, const std::string& v) {
    // Texts hold no 0 byte: the wire form ends a string at its first one.
    rt::buffer_write(b, rt::buffer_string, std::string_view(v.c_str()));
}

}  // namespace

void dp_net_packet__slot_occupy(int b, double slot) {
    dp_message_begin(b, msg_slot_occupy);
    u8(b, slot);
}





void dp_net_packet__probe_reply(int b, double occupied, double total) {
    dp_message_begin(b, msg_probe_reply);
    u8(b, occupied);
    u8(b, total);
}

// Fields carry no tags: the receiver must read s32, string, u32, string and boolean in this order,
// or everything after the mismatch shifts.
void dp_net_packet__peer_announce(int b, double uid, const std::string& url, double port,
                                  const std::string& alias, bool starts_exchange) {
    dp_message_begin(b, msg_peer_announce);
    s32(b, uid);
    text(b, url);
    u32(b, port);
    text(b, alias);
    u8(b, starts_exchange ? 1 : 0);
}

void dp_net_packet__rtt_trigger(int b, double uid) {
    dp_message_begin(b, msg_rtt_trigger);
    s32(b, uid);
}

void dp_net_packet__error(int b, double code) {
    dp_message_begin(b, msg_error);
    u8(b, code);
}

void dp_net_packet__auth_ok(int b, double server_uid, double uid) {
    dp_message_begin(b, msg_auth_ok);
    s32(b, server_uid);
    s32(b, uid);
}


void dp_net_packet__start(int b, double wait_ms, double seed) {
    dp_message_begin(b, msg_start);
    s32(b, wait_ms);
    s32(b, seed);
}


void dp_net_packet__chat(int b, double slot, const std::string& t) {
    dp_message_begin(b, msg_chat);
    u8(b, slot >= 0 ? slot : msg_slot_none);
    text(b, t);
}

void dp_net_packet__buffer(int b, double slot, int data, int size) {
    dp_message_begin(b, msg_buffer);
    u8(b, slot >= 0 ? slot : msg_slot_none);
    u32(b, size);
    // The data goes in by offset, so room is made first and the position is then set by hand. With
    // a 6-byte header and size 100, the buffer must hold 106 bytes and the position ends at 106.
    const int head = rt::buffer_tell(b);
    if (size > 0) {
        if (rt::buffer_get_size(b) < head + size) rt::buffer_resize(b, head + size);
        rt::buffer_copy(data, 0, size, b, head);
    }
    rt::buffer_seek(b, rt::buffer_seek_start, head + (size > 0 ? size : 0));
}

void dp_net_packet__code(int b, int code) {
    dp_message_begin(b, code);
}
