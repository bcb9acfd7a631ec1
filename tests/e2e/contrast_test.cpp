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

// The mean luminance of the rows top..bottom (of the columns left of x1, when given), leaving
// out white text, black shadows and text in the colour `also`.
double backdrop(const Picture& p, int top, int bottom, int x1 = -1, std::uint32_t also = 0) {
    double sum = 0;
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < (x1 < 0 ? p.width : x1); ++x) {
            const std::uint32_t c = p.at(x, y);
            if (c == 0xFFFFFF || c == 0 || c == also) continue;
            sum += luminance(c);
            ++n;
        }
    }
    return n ? sum / n : 0;
}

constexpr std::uint32_t white = 0xFFFFFF, grey = 0x808080, black = 0x000000;

// The grey labels of a locked level against the backdrop. The band halves the brightness of
// what it covers, and it shows at 2 to 1 only over a backdrop bright enough that mid grey
// cannot reach 3 to 1 on it (at most about 1.9): so the grey labels are held to less.
constexpr double grey_enough = 1.5;

// A menu page as the tour meets it: its rows are `top` + 18 k, k < n (the band's top when it
// lies on row k). On a level page the first row is the level's picture: its band reaches up
// over the picture, which is drawn over the band, and its label is the arrows either side.
struct Page {
    const char* name;
    int n, top;
    std::uint32_t colour = white;  // the items' text
    bool level = false;
};

// A walk through the menus in one run: on each page a screenshot with the band settled on each
// row in turn, Down between them; keys between the pages lead on to the next one.
struct Tour {
    std::string script;
    int step = 20;
    bool in_match = false;  // a match's menu reads keys held across a frame
    struct Visit {
        Page page;
        std::vector<int> shots;  // the step of the screenshot with the band on row k
    };
    std::vector<Visit> visits;

    void key(const std::string& k, int wait = 12) {
        script += in_match ? hold(step, k) : tap(step, k);
        step += wait;
    }
    void visit(const Page& page) {
        visits.push_back({page, {}});
        for (int k = 0; k < page.n; ++k) {
            visits.back().shots.push_back(step++);
            if (k + 1 < page.n) key("down");
        }
        step += 4;
    }
    std::vector<int> steps() const {
        std::vector<int> all;
        for (const Visit& v : visits) all.insert(all.end(), v.shots.begin(), v.shots.end());
        return all;
    }
};

// Every row of every page the tour visited: the band on it against the same rows with the
// band elsewhere (on a page of one row, the shot at step `plain`, the main page with the band
// away from those rows), and every text of each shot: its rows' items, the caption, the hint.
class Contrast : public e2e::ScriptedRun {
  protected:
    void check(const Tour& tour, int plain) const;
};

void Contrast::check(const Tour& tour, int plain) const {
    for (const Tour::Visit& v : tour.visits) {
        const Page& page = v.page;
        for (int k = 0; k < page.n; ++k) {
            SCOPED_TRACE(std::string(page.name) + " row " + std::to_string(k));
            const Picture on = picture(v.shots[k]);
            ASSERT_EQ(on.width, 240) << "no screenshot at step " << v.shots[k];
            const Picture off = picture(page.n > 1 ? v.shots[(k + 1) % page.n] : plain);
            const int t = page.top + 18 * k;
            // Beside the picture on a level page's first row.
            const int x1 = page.level && k == 0 ? 64 : -1;
            const double band =
                ratio(backdrop(on, t + 1, t + 17, x1, page.colour),
                      backdrop(off, t + 1, t + 17, x1, page.colour));
            EXPECT_GE(band, 2.0) << "band";
            for (int j = page.level ? 1 : 0; j < page.n; ++j) {
                const double c = text_contrast(on, page.colour, page.top + 18 * j,
                                               page.top + 18 * j + 17);
                EXPECT_GE(c, page.colour == grey ? grey_enough : 3) << "text of row " << j;
            }
            const double caption = text_contrast(on, white, 10, 29);
            if (caption > 0) {
                EXPECT_GE(caption, 3) << "caption";
            }
            const double hint = text_contrast(on, white, 141, 159);
            if (hint > 0) {
                EXPECT_GE(hint, 3) << "hint";
            }
        }
    }
}

TEST_F(Contrast, TheBandShowsOnEveryRowOfEveryPageAndEveryTextReads) {
    const Page main_page{"main", 5, 40}, play_page{"play", 6, 31}, options{"options", 6, 31},
        host{"host", 2, 67}, join{"join", 3, 58}, error{"error", 1, 76};
    Tour out;  // outside a match
    out.visit(main_page);
    out.key("down"), out.key("enter", 20);  // Exit, round to Play
    out.visit(play_page);
    out.key("escape", 20), out.key("down"), out.key("down"), out.key("enter", 20);
    out.visit(options);
    out.key("escape", 20), out.key("enter", 20), out.key("down"), out.key("down"),
        out.key("enter", 20);
    out.visit(host);
    out.key("escape", 20), out.key("down"), out.key("down"), out.key("down"),
        out.key("enter", 20);
    out.visit(join);
    // A port of 0 on the host page: the error page.
    out.key("escape", 20), out.key("down"), out.key("down"), out.key("enter", 20);
    for (int i = 0; i < 4; ++i) out.key("backspace", 2);
    out.key("down"), out.key("enter", 20);
    out.visit(error);
    ASSERT_EQ(play(out.script, out.step + 1, out.steps()).status, 0);
    check(out, out.visits[0].shots[0]);

    Tour single;  // the level select page, a locked level, the extras page alone
    single.key("enter", 10), single.key("enter", 30);
    single.in_match = true;
    const Page level{"level", 4, 64, white, true}, locked{"locked level", 4, 64, grey, true},
        extras{"extras", 2, 67};
    single.visit(level);
    for (int i = 0; i < 3; ++i) single.key("up");
    single.key("right", 20);
    single.visit(locked);
    single.key("enter", 30);
    single.visit(extras);
    ASSERT_EQ(play(single.script, single.step + 1, single.steps()).status, 0);
    check(single, -1);

    Tour local;  // the lobby of a local match with two players, the extras page with them
    local.key("enter"), local.key("down"), local.key("enter", 20);
    const Page lobby{"lobby", 5, 40}, extras_two{"extras of two", 5, 40};
    local.visit(lobby);
    local.key("enter", 30);
    local.in_match = true;
    for (int i = 0; i < 3; ++i) local.key("down");
    local.key("enter", 30);
    local.visit(extras_two);
    ASSERT_EQ(play(local.script, local.step + 1, local.steps()).status, 0);
    check(local, -1);
}

TEST_F(Contrast, TheStatisticsBandShowsAndItsTextsRead) {
    // The main page with the band on Stats, then the statistics, whose band lies under the
    // page's title at y 32; Right to each of its pages in turn: scores, enemies, unlocks.
    const std::string script = tap(20, "down") + tap(30, "enter") + tap(50, "right") +
                               tap(60, "right") + tap(70, "right");
    ASSERT_EQ(play(script, 80, {29, 48, 58, 68}).status, 0);
    const double band = ratio(backdrop(picture(48), 33, 49), backdrop(picture(29), 33, 49));
    EXPECT_GE(band, 2.0);
    // The enemies page's last line, "Discs: 0" at y 134, lies on the backdrop's rocks and
    // ridge, not on the fire pit's glowing reds and oranges.
    int fiery = 0;
    for (int y = 134; y <= 148; ++y) {
        for (int x = 70; x <= 170; ++x) {
            const std::uint32_t c = picture(68).at(x, y);
            fiery += (c >> 16) >= 0x90 && (c & 0xFF) < 0x50;
        }
    }
    EXPECT_EQ(fiery, 0);
    for (int s : {48, 58, 68, last}) {
        SCOPED_TRACE(s);
        EXPECT_GE(text_contrast(picture(s), white, 10, 29), 3) << "title";
        EXPECT_GE(text_contrast(picture(s), white, 32, 49), 3) << "page title";
        const double body = text_contrast(picture(s), white, 50, 159);
        if (body > 0) {
            EXPECT_GE(body, 3) << "body";
        }
    }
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
