#include "runtime/png.h"

#include <png.h>

#include <cstring>
#include <filesystem>

#include "runtime/draw.h"
#include "runtime/files.h"

namespace rt {

namespace {

// libpng reports errors by a long jump out of its calls; nothing with a destructor may live
// between a setjmp and the calls it guards, so every such object is made before it.
void write_to_string(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

void flush_nothing(png_structp) {}

struct Source {
    const std::string* bytes;
    std::size_t at;
};

void read_from_string(png_structp png, png_bytep data, png_size_t size) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    if (src->bytes->size() - src->at < size) png_error(png, "the file ends early");
    std::memcpy(data, src->bytes->data() + src->at, size);
    src->at += size;
}

// Errors are answered by the long jump alone; warnings (an unknown chunk) say nothing.
void quiet(png_structp, png_const_charp) {}
void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

std::string png_encode(const std::uint32_t* pixels, int width, int height, bool opaque) {
    if (!pixels || width <= 0 || height <= 0) return {};
    std::string out;
    std::vector<std::uint32_t> rows(pixels, pixels + static_cast<std::size_t>(width) * height);
    if (opaque) {
        for (std::uint32_t& p : rows) p |= 0xFF000000u;
    }
    // Pixels are R G B A bytes in memory, which is libpng's RGBA order.
    std::vector<png_bytep> row_pointers(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        row_pointers[static_cast<std::size_t>(y)] =
            reinterpret_cast<png_bytep>(rows.data() + static_cast<std::size_t>(y) * width);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, write_to_string, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, row_pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool png_decode(const std::string& bytes, std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return false;
    Source src{&bytes, 0};
    std::vector<std::uint32_t> out;
    std::vector<png_bytep> row_pointers;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, read_from_string);
    png_set_user_limits(png, 16384, 16384);  // a hostile header asks for no giant picture
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Every colour type and depth to 8-bit R G B A.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.resize(static_cast<std::size_t>(w) * h);
    row_pointers.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) row_pointers[y] = reinterpret_cast<png_bytep>(out.data() + std::size_t(y) * w);
    png_read_image(png, row_pointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    pixels = std::move(out);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool framebuffer_save_png(const std::string& path) {
    // Absolute, so that a relative path stays relative to the working folder rather than the
    // save folder.
    std::error_code ec;
    const std::filesystem::path where = std::filesystem::absolute(path, ec);
    if (ec) return false;
    const std::string png = png_encode(framebuffer_pixels(), framebuffer_width(), framebuffer_height(), true);
    return !png.empty() && file_write_all(where.string(), png);
}

}  // namespace rt
