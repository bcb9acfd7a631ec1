// The PNG writer: a valid signature, chunks with correct CRCs, and pixels that decode back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "draw_fixture.h"
#include "runtime/png.h"

namespace {

using namespace draw_test;

std::uint32_t be32(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) |
           (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}

struct Decoded {
    std::uint32_t width = 0, height = 0;
    std::vector<rt::Pixel> pixels;
};

// Walks the chunks (checking each CRC) and inflates the stored blocks the writer makes.
Decoded decode(const std::string& png) {
    Decoded d;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string idat;
    std::vector<std::string> order;
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const std::uint32_t len = be32(png, pos);
        const std::string type = png.substr(pos + 4, 4);
        order.push_back(type);
        EXPECT_EQ(be32(png, pos + 8 + len), rt::crc32(png.data() + pos + 4, 4 + len)) << type;
        if (type == "IHDR") {
            d.width = be32(png, pos + 8);
            d.height = be32(png, pos + 12);
            EXPECT_EQ(png.substr(pos + 16, 5), std::string("\x08\x06\x00\x00\x00", 5));
        } else if (type == "IDAT") {
            idat += png.substr(pos + 8, len);
        }
        pos += 12 + len;
    }
    EXPECT_EQ(pos, png.size());
    EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // zlib: header, stored blocks, Adler-32 of the raw scanlines.
    EXPECT_EQ((std::uint8_t(idat[0]) * 256 + std::uint8_t(idat[1])) % 31, 0);
    std::string raw;
    std::size_t z = 2;
    bool last = false;
    while (!last && z + 5 <= idat.size()) {
        last = idat[z] & 1;
        EXPECT_EQ(idat[z] & 6, 0);  // stored
        const std::size_t n = std::uint8_t(idat[z + 1]) | (std::uint8_t(idat[z + 2]) << 8);
        const std::size_t nn = std::uint8_t(idat[z + 3]) | (std::uint8_t(idat[z + 4]) << 8);
        EXPECT_EQ(n ^ 0xFFFF, nn);
        raw += idat.substr(z + 5, n);
        z += 5 + n;
    }
    EXPECT_TRUE(last);
    EXPECT_EQ(be32(idat, z), rt::adler32(raw.data(), raw.size()));
    const std::size_t stride = 1 + 4 * std::size_t(d.width);
    EXPECT_EQ(raw.size(), stride * d.height);
    for (std::uint32_t y = 0; y < d.height && raw.size() == stride * d.height; ++y) {
        EXPECT_EQ(raw[y * stride], 0);
        for (std::uint32_t x = 0; x < d.width; ++x) {
            const std::size_t p = y * stride + 1 + 4 * x;
            d.pixels.push_back(rgba(std::uint8_t(raw[p]), std::uint8_t(raw[p + 1]),
                                    std::uint8_t(raw[p + 2]), std::uint8_t(raw[p + 3])));
        }
    }
    return d;
}

TEST(DrawPng, ChecksumsMatchTheirDefinitions) {
    EXPECT_EQ(rt::crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(rt::adler32("Wikipedia", 9), 0x11E60398u);
}

TEST(DrawPng, EncodesAndDecodesBack) {
    const std::vector<rt::Pixel> px = {R, G, B, rgba(1, 2, 3, 4), W, 0};
    const Decoded keep = decode(rt::png_encode(px.data(), 3, 2, false));
    EXPECT_EQ(keep.width, 3u);
    EXPECT_EQ(keep.height, 2u);
    EXPECT_EQ(keep.pixels, px);
    const Decoded opaque = decode(rt::png_encode(px.data(), 3, 2, true));
    EXPECT_EQ(opaque.pixels[3], rgba(1, 2, 3, 255));
    // Larger than one stored block (65535 bytes).
    std::vector<rt::Pixel> big(200 * 100);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = rgba(i % 256, (i / 256) % 256, 7, 255);
    EXPECT_EQ(decode(rt::png_encode(big.data(), 200, 100, false)).pixels, big);
}

class DrawPngFile : public DrawTest {
  protected:
    void SetUp() override {
        DrawTest::SetUp();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "firepit-png-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        DrawTest::TearDown();
    }
    std::string folder_;
};

TEST_F(DrawPngFile, SavesTheFramebuffer) {
    rt::draw_set_colour(rt::c_red);
    rt::draw_rectangle(1, 0, 1, 0, false);
    const std::string path = folder_ + "/shot.png";
    ASSERT_TRUE(rt::framebuffer_save_png(path));
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const Decoded d = decode(ss.str());
    EXPECT_EQ(d.width, 240u);
    EXPECT_EQ(d.height, 160u);
    ASSERT_EQ(d.pixels.size(), 240u * 160u);
    EXPECT_EQ(d.pixels[0], black);
    EXPECT_EQ(d.pixels[1], R);
    // Only the picture is left in the folder, no temporary file.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(rt::framebuffer_save_png(folder_ + "/missing/dir/shot.png"));
}

}  // namespace
