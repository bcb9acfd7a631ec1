#include "runtime/buffer.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/buffer_storage.h"
#include "runtime/debug.h"
#include "runtime/free_handles.h"

namespace rt {

namespace {

// Far above any datagram or save the game makes; keeps a bad size from eating the memory.
constexpr std::int64_t kMaxSize = std::int64_t(1) << 30;

struct Buffer {
    detail::BufferBytes bytes;
    int kind = buffer_grow;
    std::size_t pos = 0;  // never past bytes.size(); below it for a wrap buffer
    bool overrun = false;
    bool live = false;
};

// The buffers by handle, in blocks that never move, so making and deleting one allocates
// nothing once its slot exists. A free slot holds no storage: a deleted buffer's bytes go back
// to the kept blocks of their size class, where the next buffer of about that size finds them.
class Table {
public:
    Buffer* get(int h) {
        if (static_cast<unsigned>(h) >= static_cast<unsigned>(end_)) return nullptr;  // negative too
        Buffer& b = slot(h);
        return b.live ? &b : nullptr;
    }
    // The lowest free handle, its buffer live and empty.
    int take() {
        int h = free_.take();
        if (h < 0) {
            if (static_cast<std::size_t>(end_) % kBlock == 0) blocks_.push_back(std::make_unique<Buffer[]>(kBlock));
            h = end_++;
        }
        Buffer& b = slot(h);
        b.live = true;
        b.kind = buffer_grow;
        b.pos = 0;
        b.overrun = false;
        return h;
    }
    void release(int h) {
        Buffer& b = slot(h);
        b.live = false;
        b.bytes.release();
        free_.add(h);
    }
    void clear() {
        blocks_.clear();
        free_.clear();
        end_ = 0;
        detail::buffer_blocks_free_all();
    }

private:
    static constexpr std::size_t kBlock = 1024;

    Buffer& slot(int h) {
        const auto u = static_cast<std::size_t>(h);
        return blocks_[u / kBlock][u % kBlock];
    }

    std::vector<std::unique_ptr<Buffer[]>> blocks_;
    FreeHandles free_;  // the freed handles below end_
    int end_ = 0;            // handles from here on were never taken
};

Table g_buffers;
int g_live = 0;

Buffer* lookup(int buf) {
    return g_buffers.get(buf);
}

[[gnu::cold, gnu::noinline]] void say_missing(int buf, const char* what) {
    show_debug_message(std::string(what) + ": buffer " + std::to_string(buf) + " does not exist");
}

// Every call looks its buffer up here: the message is kept out of the way of the look-up.
Buffer* find(int buf, const char* what) {
    Buffer* b = lookup(buf);
    if (!b) [[unlikely]] say_missing(buf, what);
    return b;
}

void raise_overrun(Buffer& b, int buf, const char* what, std::size_t n) {
    if (b.overrun) return;  // one line per message, not one per field
    b.overrun = true;
    show_debug_message("buffer " + std::to_string(buf) + ": " + what + " of " + std::to_string(n) +
                       " bytes at " + std::to_string(b.pos) + " runs past the end (" +
                       std::to_string(b.bytes.size()) + " bytes)");
}

int type_size(int type) {
    switch (type) {
        case buffer_u8: case buffer_s8: case buffer_bool: return 1;
        case buffer_u16: case buffer_s16: return 2;
        case buffer_u32: case buffer_s32: case buffer_f32: return 4;
        case buffer_f64: return 8;
        default: return 0;
    }
}

// The value truncated toward zero, taken mod 2^32. Plain casts stay defined for anything a
// 64-bit integer holds; beyond that fmod is exact. NaN and infinities store 0.
std::uint32_t low_bits(double v) {
    if (v > -9.2e18 && v < 9.2e18) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
    }
    if (!std::isfinite(v)) return 0;
    double m = std::fmod(std::trunc(v), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<std::uint32_t>(m);
}

// Encodes value as type into out, little-endian; returns the byte count (0: not a number type).
int encode(int type, double value, std::uint8_t* out) {
    std::uint64_t bits = 0;
    const int n = type_size(type);
    switch (type) {
        case buffer_u8: case buffer_s8: case buffer_u16: case buffer_s16: case buffer_u32:
            bits = low_bits(value);
            break;
        case buffer_s32: {
            const std::int32_t s = (value > -2147483649.0 && value < 2147483648.0)
                                       ? static_cast<std::int32_t>(value)
                                       : INT32_MIN;  // out of range, NaN included
            bits = static_cast<std::uint32_t>(s);
            break;
        }
        case buffer_bool:
            bits = value > 0.5 ? 1 : 0;
            break;
        case buffer_f32: {
            // A finite double past the float range rounds to infinity, as IEEE does; the cast
            // itself would be undefined there.
            constexpr double kOverflow = 0x1.ffffffp127;
            float f;
            if (value >= kOverflow) f = INFINITY;
            else if (value <= -kOverflow) f = -INFINITY;
            else f = static_cast<float>(value);
            std::uint32_t u;
            std::memcpy(&u, &f, 4);
            bits = u;
            break;
        }
        case buffer_f64:
            std::memcpy(&bits, &value, 8);
            break;
        default:
            return 0;
    }
    for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return n;
}

double decode(int type, const std::uint8_t* in) {
    std::uint64_t bits = 0;
    const int n = type_size(type);
    for (int i = 0; i < n; ++i) bits |= std::uint64_t(in[i]) << (8 * i);
    switch (type) {
        case buffer_u8: case buffer_u16: case buffer_u32: return static_cast<double>(bits);
        case buffer_bool: return bits ? 1.0 : 0.0;
        case buffer_s8: return static_cast<std::int8_t>(bits);
        case buffer_s16: return static_cast<std::int16_t>(bits);
        case buffer_s32: return static_cast<std::int32_t>(bits);
        case buffer_f32: {
            const std::uint32_t u = static_cast<std::uint32_t>(bits);
            float f;
            std::memcpy(&f, &u, 4);
            return f;
        }
        case buffer_f64: {
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        default: return 0;
    }
}

// Writes n bytes at the position by the buffer's kind; false when nothing was written.
bool put(Buffer& b, int buf, const std::uint8_t* src, std::size_t n) {
    if (b.kind == buffer_wrap) {
        const std::size_t size = b.bytes.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (b.pos >= size) b.pos = 0;
            b.bytes[b.pos++] = src[i];
        }
        if (b.pos >= size) b.pos = 0;
        return true;
    }
    const std::size_t need = b.pos + n;
    if (need > b.bytes.size()) {
        if (b.kind != buffer_grow || static_cast<std::int64_t>(need) > kMaxSize) {
            raise_overrun(b, buf, "a write", n);
            return false;
        }
        b.bytes.resize(need);
    }
    if (n) std::memcpy(b.bytes.data() + b.pos, src, n);
    b.pos = need;
    return true;
}

// Reads n bytes at the position; false (dst untouched) past the end.
bool take(Buffer& b, int buf, std::uint8_t* dst, std::size_t n) {
    const std::size_t size = b.bytes.size();
    if (b.kind == buffer_wrap) {
        for (std::size_t i = 0; i < n; ++i) {
            if (b.pos >= size) b.pos = 0;
            dst[i] = b.bytes[b.pos++];
        }
        if (b.pos >= size) b.pos = 0;
        return true;
    }
    if (b.pos + n > size) {
        raise_overrun(b, buf, "a read", n);
        return false;
    }
    std::memcpy(dst, b.bytes.data() + b.pos, n);
    b.pos += n;
    return true;
}

}  // namespace

int buffer_create(int size, int kind, int alignment) {
    (void)alignment;
    if (size > kMaxSize) {
        show_debug_message("buffer_create: size " + std::to_string(size) + " is too large");
        return -1;
    }
    if (kind < buffer_fixed || kind > buffer_fast) {
        show_debug_message("buffer_create: unknown kind " + std::to_string(kind) + ", made fixed");
        kind = buffer_fixed;
    }
    const int h = g_buffers.take();
    Buffer& b = *g_buffers.get(h);
    b.bytes.assign_zeros(static_cast<std::size_t>(size < 1 ? 1 : size));
    b.kind = kind == buffer_fast ? buffer_fixed : kind;
    ++g_live;
    return h;
}

int buffer_create_from(const std::uint8_t* data, int size) {
    if (size > kMaxSize) {
        show_debug_message("buffer_create: size " + std::to_string(size) + " is too large");
        return -1;
    }
    const int h = g_buffers.take();
    Buffer& b = *g_buffers.get(h);
    if (size > 0) {
        b.bytes.assign(data, static_cast<std::size_t>(size));
    } else {
        b.bytes.assign_zeros(1);
    }
    ++g_live;
    return h;
}

void buffer_delete(int buf) {
    if (!find(buf, "buffer_delete")) return;
    g_buffers.release(buf);
    --g_live;
}

bool buffer_exists(int buf) { return lookup(buf) != nullptr; }

void buffer_write(int buf, int type, double value) {
    Buffer* b = find(buf, "buffer_write");
    if (!b) return;
    std::uint8_t bytes[8];
    const int n = encode(type, value, bytes);
    if (n == 0) {
        show_debug_message("buffer_write: type " + std::to_string(type) + " takes no number");
        return;
    }
    put(*b, buf, bytes, static_cast<std::size_t>(n));
}

void buffer_write(int buf, int type, std::string_view text) {
    Buffer* b = find(buf, "buffer_write");
    if (!b) return;
    if (type != buffer_string) {
        show_debug_message("buffer_write: type " + std::to_string(type) + " takes no text");
        return;
    }
    // One put for the text and its 0, so a fixed buffer never keeps half a string.
    const std::size_t len = text.size();
    if (b->kind != buffer_wrap && b->pos + len + 1 <= b->bytes.size()) {
        std::memcpy(b->bytes.data() + b->pos, text.data(), len);
        b->bytes[b->pos + len] = 0;
        b->pos += len + 1;
        return;
    }
    std::vector<std::uint8_t> tmp(text.begin(), text.end());
    tmp.push_back(0);
    put(*b, buf, tmp.data(), tmp.size());
}

void buffer_write_bytes(int buf, const std::uint8_t* data, int size) {
    Buffer* b = find(buf, "buffer_write_bytes");
    if (!b || size <= 0 || !data) return;
    put(*b, buf, data, static_cast<std::size_t>(size));
}

double buffer_read(int buf, int type) {
    Buffer* b = find(buf, "buffer_read");
    if (!b) return 0;
    const int n = type_size(type);
    if (n == 0) {
        show_debug_message("buffer_read: type " + std::to_string(type) + " reads no number");
        return 0;
    }
    std::uint8_t bytes[8];
    if (!take(*b, buf, bytes, static_cast<std::size_t>(n))) return 0;
    return decode(type, bytes);
}

std::string buffer_read_string(int buf) {
    Buffer* b = find(buf, "buffer_read_string");
    if (!b) return {};
    const std::size_t size = b->bytes.size();
    if (b->kind == buffer_wrap) {
        std::string out;
        for (std::size_t i = 0; i < size; ++i) {
            if (b->pos >= size) b->pos = 0;
            const std::uint8_t c = b->bytes[b->pos++];
            if (c == 0) break;
            out.push_back(static_cast<char>(c));
        }
        if (b->pos >= size) b->pos = 0;
        return out;
    }
    if (b->pos >= size) {
        raise_overrun(*b, buf, "a string read", 1);
        return {};
    }
    const std::uint8_t* start = b->bytes.data() + b->pos;
    const std::size_t left = size - b->pos;
    const void* zero = std::memchr(start, 0, left);
    if (zero) {
        const std::size_t len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - start);
        b->pos += len + 1;
        return std::string(reinterpret_cast<const char*>(start), len);
    }
    // No terminator: the text up to the end, and a flag, since every string written has its 0.
    std::string out(reinterpret_cast<const char*>(start), left);
    raise_overrun(*b, buf, "a string read", left + 1);
    b->pos = size;
    return out;
}

double buffer_peek(int buf, int offset, int type) {
    Buffer* b = find(buf, "buffer_peek");
    if (!b) return 0;
    const int n = type_size(type);
    if (n == 0 || offset < 0 || std::int64_t(offset) + n > static_cast<std::int64_t>(b->bytes.size())) {
        return 0;
    }
    return decode(type, b->bytes.data() + offset);
}

void buffer_poke(int buf, int offset, int type, double value) {
    Buffer* b = find(buf, "buffer_poke");
    if (!b) return;
    std::uint8_t bytes[8];
    const int n = encode(type, value, bytes);
    if (n == 0 || offset < 0 || std::int64_t(offset) + n > static_cast<std::int64_t>(b->bytes.size())) {
        return;
    }
    std::memcpy(b->bytes.data() + offset, bytes, static_cast<std::size_t>(n));
}

void buffer_seek(int buf, int base, int offset) {
    Buffer* b = find(buf, "buffer_seek");
    if (!b) return;
    const std::int64_t size = static_cast<std::int64_t>(b->bytes.size());
    std::int64_t p;
    switch (base) {
        case buffer_seek_relative: p = static_cast<std::int64_t>(b->pos) + offset; break;
        case buffer_seek_end: p = size + offset; break;
        default: p = offset; break;
    }
    if (b->kind == buffer_wrap) {
        p %= size;
        if (p < 0) p += size;
    } else {
        p = p < 0 ? 0 : (p > size ? size : p);
    }
    b->pos = static_cast<std::size_t>(p);
    b->overrun = false;
}

int buffer_tell(int buf) {
    Buffer* b = find(buf, "buffer_tell");
    return b ? static_cast<int>(b->pos) : -1;
}

int buffer_get_size(int buf) {
    Buffer* b = find(buf, "buffer_get_size");
    return b ? static_cast<int>(b->bytes.size()) : 0;
}

void buffer_resize(int buf, int size) {
    Buffer* b = find(buf, "buffer_resize");
    if (!b) return;
    if (size > kMaxSize) {
        show_debug_message("buffer_resize: size " + std::to_string(size) + " is too large");
        return;
    }
    b->bytes.resize(static_cast<std::size_t>(size < 1 ? 1 : size));
    if (b->pos > b->bytes.size()) b->pos = b->bytes.size();
    if (b->kind == buffer_wrap && b->pos >= b->bytes.size()) b->pos = 0;
}

void buffer_copy(int src, int src_offset, int size, int dst, int dst_offset) {
    Buffer* s = find(src, "buffer_copy");
    Buffer* d = find(dst, "buffer_copy");
    if (!s || !d || size <= 0 || src_offset < 0 || dst_offset < 0) return;
    std::int64_t n = size;
    const std::int64_t src_left = static_cast<std::int64_t>(s->bytes.size()) - src_offset;
    if (n > src_left) n = src_left;
    if (n <= 0) return;
    const std::int64_t end = dst_offset + n;
    if (end > static_cast<std::int64_t>(d->bytes.size())) {
        if (d->kind == buffer_grow && end <= kMaxSize) {
            d->bytes.resize(static_cast<std::size_t>(end));
        } else {
            n = static_cast<std::int64_t>(d->bytes.size()) - dst_offset;
        }
    }
    if (n <= 0) return;
    // The same buffer may be both ends: memmove, and the pointers taken after any resize.
    std::memmove(d->bytes.data() + dst_offset, s->bytes.data() + src_offset, static_cast<std::size_t>(n));
}

int buffer_sizeof(int type) { return type_size(type); }

bool buffer_overrun(int buf) {
    const Buffer* b = lookup(buf);
    return b ? b->overrun : true;  // nothing read from a missing buffer can be trusted
}

const std::uint8_t* buffer_data(int buf) {
    Buffer* b = lookup(buf);
    return b ? b->bytes.data() : nullptr;
}

std::uint8_t* buffer_bytes(int buf) {
    Buffer* b = lookup(buf);
    return b ? b->bytes.data() : nullptr;
}

int buffer_live_count() { return g_live; }

long long buffer_storage_kept() { return static_cast<long long>(detail::buffer_blocks_kept()); }

void buffer_delete_all() {
    g_buffers.clear();
    g_live = 0;
}

}  // namespace rt
