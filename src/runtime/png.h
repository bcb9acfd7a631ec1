// PNG pictures through libpng (8-bit RGBA): screenshots for people and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// The PNG file of width * height pixels (bytes R G B A); with opaque, alpha is written as 255.
// Empty when the picture has no pixels or the library fails.
std::string png_encode(const std::uint32_t* pixels, int width, int height, bool opaque);

// A PNG file's pixels as R G B A, whatever its colour type and depth; false (and nothing
// filled) when the bytes are not a whole PNG. Tests read screenshots back with it.
bool png_decode(const std::string& png, std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace rt
