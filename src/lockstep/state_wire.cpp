// The byte form of one input state inside the state message: the quantised values only,
// never a local-only control, and no length or type of its own; both sides derive every field
// width from their control definitions, which admission keeps alike on every peer.
//
// Layout (little-endian, packed): button bits (bit k mod 8 of byte k div 8, local-only
// buttons skipped); each axis in 1, 2 or 4 signed bytes and each position in 1, 2 or 4
// unsigned bytes, by its step count and range; a flags byte (bit 0 text, bit 1 buffers); the
// text and its zero byte; a u32 buffer count, then per buffer a u32 size and its bytes; the
// check value as 4 bytes when desync detection is on.
#include <cstdint>
#include <string>

#include "input/globals.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "lockstep/state.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

constexpr int msg_state = 42;
constexpr int flag_text = 1;
constexpr int flag_buffers = 2;

bool local_only(const std::vector<double>& flags, size_t i) {
    return i < flags.size() && rt::truthy(flags[i]);
}

double table(const std::vector<double>& t, size_t i, double missing) {
    return i < t.size() ? t[i] : missing;
}

int axis_type(size_t i) {
    const double steps = table(g_dp_axis_steps, i, 100);
    const double eps = 0.00001;
    if (steps - 127 < -eps) return rt::buffer_s8;
    if (steps - 32767 < -eps) return rt::buffer_s16;
    return rt::buffer_s32;
}

int pos_type(size_t i) {
    const double steps = table(g_dp_pos_steps, i, 1);
    const double h = rt::ceil(steps * (table(g_dp_pos_max, i, 0) - table(g_dp_pos_min, i, 0)) + 1);
    const double eps = 0.00001;
    if (h - 255 <= eps) return rt::buffer_u8;
    if (h - 65535 <= eps) return rt::buffer_u16;
    return rt::buffer_u32;
}

// A reader that checks every field against the bytes left before reading it.
struct Reader {
    int buf;
    int end;
    bool ok = true;

    int left() const { return end - rt::buffer_tell(buf); }
    double read(int type) {
        if (!ok || left() < rt::buffer_sizeof(type)) {
            ok = false;
            return 0;
        }
        const double v = rt::buffer_read(buf, type);
        if (rt::buffer_overrun(buf)) ok = false;
        return v;
    }
    std::string read_text() {
        const int from = rt::buffer_tell(buf);
        const std::uint8_t* data = rt::buffer_data(buf);
        if (!ok || !data) {
            ok = false;
            return {};
        }
        for (int i = from; i < end; ++i) {
            if (data[i] == 0) return rt::buffer_read_string(buf);
        }
        ok = false;  // no terminator before the end of the message
        return {};
    }
};

}  // namespace

std::string dp_state_text_cut(const std::string& text) {
    const std::string upto_zero = text.substr(0, text.find('\0'));
    if (upto_zero.size() <= dp_state_text_max) return upto_zero;
    return rt::string_copy(upto_zero, 1, dp_state_text_max);
}

void dp_state_write(const dp_state& s, int out) {
    int acc = 0, k = 0;
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        if (local_only(g_dp_button_isAsync, i)) continue;
        if (rt::truthy(s.buttons[i])) acc |= 1 << (k % 8);
        ++k;
        if (k % 8 == 0) {
            rt::buffer_write(out, rt::buffer_u8, acc);
            acc = 0;
        }
    }
    if (k % 8 != 0) rt::buffer_write(out, rt::buffer_u8, acc);

    for (size_t i = 0; i < s.netAxes.size(); ++i) {
        if (!local_only(g_dp_axis_isAsync, i)) rt::buffer_write(out, axis_type(i), s.netAxes[i]);
    }
    for (size_t i = 0; i < s.netPositions.size(); ++i) {
        if (!local_only(g_dp_pos_isAsync, i)) {
            rt::buffer_write(out, pos_type(i), s.netPositions[i]);
        }
    }

    // The chat channel cuts every text it queues; cutting here too keeps a text that came
    // another way from saying more on this machine than on the peers.
    const std::string text = dp_state_text_cut(s.text);
    int flags = 0;
    if (!text.empty()) flags |= flag_text;
    if (!s.buffers.empty()) flags |= flag_buffers;
    rt::buffer_write(out, rt::buffer_u8, flags);
    if (flags & flag_text) rt::buffer_write(out, rt::buffer_string, text);
    if (flags & flag_buffers) {
        rt::buffer_write(out, rt::buffer_u32, static_cast<double>(s.buffers.size()));
        for (int b : s.buffers) {
            const int size = rt::buffer_get_size(b);
            rt::buffer_write(out, rt::buffer_u32, size);
            rt::buffer_write_bytes(out, rt::buffer_data(b), size);
        }
    }
    // The check value's bits as an unsigned 32-bit value; the reader takes them back signed.
    if (g_dp_flow_detect_desyncs) rt::buffer_write(out, rt::buffer_u32, s.seed);
}

bool dp_state_read(dp_state& s, int buf, int end) {
    const int size = rt::buffer_get_size(buf);
    Reader r{buf, end < 0 || end > size ? size : end};

    int byte = 0, k = 0;
    for (size_t i = 0; i < s.buttons.size() && r.ok; ++i) {
        if (local_only(g_dp_button_isAsync, i)) continue;
        if (k % 8 == 0) byte = static_cast<int>(r.read(rt::buffer_u8));
        s.buttons[i] = (byte >> (k % 8)) & 1;
        ++k;
    }
    for (size_t i = 0; i < s.netAxes.size() && r.ok; ++i) {
        if (!local_only(g_dp_axis_isAsync, i)) s.netAxes[i] = r.read(axis_type(i));
    }
    for (size_t i = 0; i < s.netPositions.size() && r.ok; ++i) {
        if (!local_only(g_dp_pos_isAsync, i)) s.netPositions[i] = r.read(pos_type(i));
    }

    const int flags = static_cast<int>(r.read(rt::buffer_u8));
    std::string text;
    std::vector<int> buffers;
    if (r.ok && (flags & flag_text)) text = dp_state_text_cut(r.read_text());
    if (r.ok && (flags & flag_buffers)) {
        const double count = r.read(rt::buffer_u32);
        // Each buffer takes at least its 4-byte size, so a count the bytes left cannot hold
        // is a lie: refuse it before making anything.
        if (count * 4 > r.left()) r.ok = false;
        for (double n = 0; n < count && r.ok; ++n) {
            const double len = r.read(rt::buffer_u32);
            // No sender makes an empty buffer, and none larger than the message holds.
            if (!r.ok || len < 1 || len > r.left()) {
                r.ok = false;
                break;
            }
            const int b = rt::buffer_create(static_cast<int>(len), rt::buffer_grow, 1);
            if (b < 0) {
                r.ok = false;
                break;
            }
            const int at = rt::buffer_tell(buf);
            rt::buffer_copy(buf, at, static_cast<int>(len), b, 0);
            rt::buffer_seek(buf, rt::buffer_seek_start, at + static_cast<int>(len));
            buffers.push_back(b);
        }
    }
    double seed = -1;
    if (r.ok && g_dp_flow_detect_desyncs) seed = r.read(rt::buffer_s32);

    if (!r.ok) {
        for (int b : buffers) rt::buffer_delete(b);
        dp_state_clear(s);
        return false;
    }
    s.text = std::move(text);
    for (int b : buffers) s.buffers.push_back(b);
    s.seed = seed;
    dp_state_netRead(s);
    return true;
}

void dp_net_packet__state_write(int buffer, int slot, const dp_state& state) {
    dp_message_begin(buffer, msg_state);
    rt::buffer_write(buffer, rt::buffer_u8, slot);
    dp_state_write(state, buffer);
}
