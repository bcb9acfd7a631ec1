#include "runtime/png.h"

#include <array>
#include <filesystem>

#include "runtime/draw.h"
#include "runtime/files.h"

namespace rt {

namespace {

const std::array<std::uint32_t, 256>& crc_table() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void put_u32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    put_u32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc) {
    const auto& t = crc_table();
    const auto* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = t[(crc ^ p[i]) & 255] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::string png_encode(const std::uint32_t* pixels, int width, int height, bool opaque) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00",
                          5);  // 8 bits, RGBA, deflate, no filter choice, no interlace
    put_chunk(out, "IHDR", header);

    // Scanlines, each with filter byte 0 (none).
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<char>(p & 255));
            raw.push_back(static_cast<char>((p >> 8) & 255));
            raw.push_back(static_cast<char>((p >> 16) & 255));
            raw.push_back(static_cast<char>(opaque ? 255 : p >> 24));
        }
    }
    // A zlib stream of stored blocks: no compression, but nothing to get wrong.
    std::string z("\x78\x01", 2);
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<char>(n & 255));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 255));
        z.push_back(static_cast<char>((~n >> 8) & 255));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    put_u32(z, adler32(raw.data(), raw.size()));
    put_chunk(out, "IDAT", z);
    put_chunk(out, "IEND", std::string());
    return out;
}

bool framebuffer_save_png(const std::string& path) {
    // Absolute, so that a relative path stays relative to the working folder rather than the
    // save folder.
    std::error_code ec;
    const std::filesystem::path where = std::filesystem::absolute(path, ec);
    if (ec) return false;
    return file_write_all(where.string(), png_encode(framebuffer_pixels(), framebuffer_width(),
                                                     framebuffer_height(), true));
}

}  // namespace rt
