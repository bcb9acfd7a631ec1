// The PNG writer: files that libpng reads back to the same pixels, compressed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "draw_fixture.h"
#include "runtime/png.h"

namespace {

using namespace draw_test;

struct Decoded {
    std::uint32_t width = 0, height = 0;
    std::vector<rt::Pixel> pixels;
};

// Through libpng, which checks the signature, every chunk's CRC and the compressed stream.
Decoded decode(const std::string& png) {
    Decoded d;
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't stand in a function
    // that returns one. A failed read is thus recorded and the caller still gets a Decoded, so a
    // caller that goes on to index pixels should check the size first.
    EXPECT_TRUE(rt::png_decode(png, px, w, h));
    d.width = static_cast<std::uint32_t>(w);
    d.height = static_cast<std::uint32_t>(h);
    d.pixels.assign(px.begin(), px.end());
    return d;
}

TEST(DrawPng, EncodesAndDecodesBack) {
    // The fourth pixel catches a writer that premultiplies colour by alpha: 3 * 4 / 255 rounds to
    // 0, so 1, 2, 3 would be lost. The last is fully transparent.
    const std::vector<rt::Pixel> px = {R, G, B, rgba(1, 2, 3, 4), W, 0};
    const Decoded keep = decode(rt::png_encode(px.data(), 3, 2, false));
    EXPECT_EQ(keep.width, 3u);
    EXPECT_EQ(keep.height, 2u);
    EXPECT_EQ(keep.pixels, px);
    const Decoded opaque = decode(rt::png_encode(px.data(), 3, 2, true));
    EXPECT_EQ(opaque.pixels[3], rgba(1, 2, 3, 255));
    std::vector<rt::Pixel> big(200 * 100);
    // Red counts to 255 and green then steps up, reaching 78 at i = 19999, so no two pixels are
    // equal and a shifted or swapped row shows.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = rgba(i % 256, (i / 256) % 256, 7, 255);
    EXPECT_EQ(decode(rt::png_encode(big.data(), 200, 100, false)).pixels, big);
    // Compressed: a picture of few colours takes far less than its raw bytes.
    std::vector<rt::Pixel> plain(240 * 160, black);
    for (std::size_t i = 0; i < plain.size(); i += 7) plain[i] = R;
    const std::string png = rt::png_encode(plain.data(), 240, 160, true);
    // The bound is 240 * 160 * 4 / 20 = 7680 bytes, against 153600 raw.
    EXPECT_LT(png.size(), plain.size() * 4 / 20);
    EXPECT_EQ(decode(png).pixels, plain);
}

TEST(DrawPng, ReadingRefusesWhatIsNotAWholePicture) {
    const std::vector<rt::Pixel> px = {R, G, B, W};
    const std::string png = rt::png_encode(px.data(), 2, 2, true);
    std::vector<std::uint32_t> out;
    int w = 0, h = 0;
    // The closing chunk takes 12 bytes, so cutting 20 also damages the chunk before it.
    EXPECT_FALSE(rt::png_decode(png.substr(0, png.size() - 20), out, w, h));
    EXPECT_FALSE(rt::png_decode("not a picture", out, w, h));
    std::string bad = png;
    bad[bad.size() / 2] ^= 0x55;  // a flipped byte fails its chunk's check
    EXPECT_FALSE(rt::png_decode(bad, out, w, h));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(rt::png_encode(px.data(), 0, 2, true), "");
}

class DrawPngFile : public DrawTest {
  protected:
    void SetUp() override {
        DrawTest::SetUp();
        // mkdtemp writes the chosen name over the six X's in place, so the string must be
        // writable.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "firepit-png-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // With an error_code, remove_all reports failure without throwing, and the base TearDown
        // still runs.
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
    // ASSERT, because the lines below index into pixels.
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
