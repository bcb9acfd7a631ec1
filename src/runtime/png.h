// A small PNG writer (8-bit RGBA, zlib stored blocks): screenshots for people and tests,
// with no image library to depend on.
#pragma once

#include <cstdint>
#include <string>

namespace rt {

// The PNG file of width * height pixels (bytes R G B A); with opaque, alpha is written as 255.
std::string png_encode(const std::uint32_t* pixels, int width, int height, bool opaque);
std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t adler32(const void* data, std::size_t size);

}  // namespace rt
