// Whether the texts of the menus and the tutorial read against what lies behind them, measured
// on the real program's screenshots: every text at 3 to 1 or better (the contrast of relative
// luminances, as for text on the web), and the menu's dark band plainly darker than the backdrop
// it lies on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/picture.h"
#include "e2e/scripted_run.h"

namespace {

using e2e::hold;
using e2e::Picture;
using e2e::tap;

double channel(std::uint32_t c8) {
    const double c = c8 / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(std::uint32_t rgb) {
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) +
           0.0722 * channel(rgb & 0xFF);
}

double ratio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The contrast of the text drawn in `colour` in the rows top..bottom against what lies behind
// it: the pixels of the text's bounding box that are neither the text nor its drop shadow (a
// pixel one or two rows under the text). The worst tenth of those pixels decides, so a stray
// star does not, but a backdrop of the text's own brightness does. 0 when there is no such text.
double text_contrast(const Picture& p, std::uint32_t colour, int top, int bottom) {
    const auto is_text = [&](int x, int y) { return y >= 0 && p.at(x, y) == colour; };
    int x0 = p.width, x1 = -1, y0 = p.height, y1 = -1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (!is_text(x, y)) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return 0;
    const double lt = luminance(colour);
    std::vector<double> behind;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (is_text(x, y) || is_text(x, y - 1) || is_text(x, y - 2)) continue;
            behind.push_back(ratio(lt, luminance(p.at(x, y))));
        }
    }
    if (behind.empty()) return 0;
    std::sort(behind.begin(), behind.end());
    return behind[behind.size() / 10];
}

// The mean luminance of the rows top..bottom, leaving out white text and black shadows.
double backdrop(const Picture& p, int top, int bottom) {
    double sum = 0;
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.at(x, y);
            if (c == 0xFFFFFF || c == 0) continue;
            sum += luminance(c);
            ++n;
        }
    }
    return n ? sum / n : 0;
}

constexpr std::uint32_t white = 0xFFFFFF, grey = 0x808080, black = 0x000000;

class Contrast : public e2e::ScriptedRun {};

TEST_F(Contrast, TheMainPagesTextsReadAndItsBandShows) {
    const e2e::Outcome o = play(tap(30, "down"), 60, {29});
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture on_play = picture(29), on_stats = picture(last);
    EXPECT_GE(text_contrast(on_play, white, 10, 30), 3) << "caption";
    for (int k = 0; k < 5; ++k) {
        EXPECT_GE(text_contrast(on_play, white, 40 + 18 * k, 53 + 18 * k), 3) << "item " << k;
    }
    EXPECT_GE(text_contrast(on_play, white, 136, 152), 3) << "hint";
    // The band on "Play" against the same rows once it has moved on to "Stats".
    const double with_band = backdrop(on_play, 41, 57), without = backdrop(on_stats, 41, 57);
    EXPECT_GE(ratio(with_band, without), 1.3) << with_band << " " << without;
}

TEST_F(Contrast, ALockedLevelsGreyLabelsRead) {
    // Single play, then the next level, which a new profile has not unlocked.
    const e2e::Outcome o = play(tap(10, "enter") + tap(20, "enter") + hold(40, "right"), 90);
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture p = picture(last);
    // The labels under the picture: MODE, PLAY and EXTRAS, grey.
    for (int top = 80; top < 150; top += 18) {
        const double c = text_contrast(p, grey, top, top + 15);
        if (c > 0) EXPECT_GE(c, 3) << "grey label at row " << top;
    }
    EXPECT_GT(text_contrast(p, grey, 80, 150), 0) << "no grey label found";
    EXPECT_GE(text_contrast(p, white, 10, 30), 3) << "caption";
    EXPECT_GE(text_contrast(p, white, 150, 159), 3) << "hint";
}

TEST_F(Contrast, TheTutorialsHintAndCrateCountRead) {
    // Play, then HowTo, the fifth item.
    std::string script = tap(10, "enter");
    for (int i = 0; i < 4; ++i) script += tap(14 + 4 * i, "down");
    script += tap(32, "enter");
    const e2e::Outcome o = play(script, 120);
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture p = picture(last);
    EXPECT_GE(text_contrast(p, black, 2, 24), 3) << "crate count";
    EXPECT_GE(text_contrast(p, black, 60, 80), 3) << "hint";
}

}  // namespace
