// The credits screen: its text, the drift and the scrolling, the band, and the way back.
#include <string>
#include <vector>

#include "frontend/credits.h"
#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/sound_ids.h"
#include "runtime/audio.h"
#include "runtime/strings.h"
#include "screens_fixture.h"

namespace screenstest {
namespace {

// Splits at each '#' and keeps empty pieces, so the result has one entry more than the text has
// '#' signs: "A##B" gives "A", "" and "B", and an empty text gives one empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out(1);
    for (char ch : text) {
        if (ch == '#') {
            out.emplace_back();
        } else {
            out.back() += ch;
        }
    }
    return out;
}

TEST(CreditsText, HasItsThirtyFiveLinesInTheirPlaces) {
    const std::vector<std::string> l = lines_of(credits_text());
    // Fatal on a mismatch, because the checks below index up to l[34].
    ASSERT_EQ(l.size(), 35u);
    const struct {
        int line;  // 1-based, as the lines are counted on screen
        const char* text;
    } fixed[] = {{1, "CREDITS"}, {2, ""},  {3, "Ostrawen"}, {6, ""},  {7, "Music"},
                 {9, ""},        {10, "Graphics"}, {12, ""}, {13, "Animation"}, {15, ""},
                 {16, "This multiplayer mod"}, {18, ""}, {19, ""}, {20, "SPECIAL THANKS"},
                 {33, ""},       {34, ""}, {35, "Everybody else!"}};
    for (const auto& f : fixed) EXPECT_EQ(l[f.line - 1], f.text) << f.line;
    for (int line : {4, 5, 8, 11, 14, 17}) EXPECT_NE(l[line - 1], "") << line;
    // The roles name the project's team, as a team, and no made-up person.
    for (int line : {5, 8, 11, 14, 17}) EXPECT_EQ(l[line - 1], "The Firepit developers") << line;
    EXPECT_EQ(l[3], "The Firepit project");
    for (int line = 21; line <= 32; ++line) EXPECT_NE(l[line - 1], "") << line;
}

class Credits : public ScreenWorld {
  protected:
    // Swaps the menu for the credits screen by hand. The menu goes first, so a MultiMenu found
    // later in a test was created by leaving the credits. The result can be null, so callers that
    // use it assert first.
    CreditsNew* open() {
        start_named("Zed");
        EXPECT_EQ(rt::room(), rm_menu);
        rt::with<MetaMenu>([](MetaMenu& m) { m.instance_destroy(); });
        // A known start for the band, 88 pixels below its resting place at 32.
        if (UberCont* uc = controller()) uc->menuy = 120;
        rt::instance_create(120, 80, obj_CreditsNew);
        return rt::first<CreditsNew>();
    }
};

TEST_F(Credits, TheTextDriftsUpAndUpAndDownScrollIt) {
    CreditsNew* c = open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->myy, 220);
    const struct {
        std::vector<int> keys;
        // Signed change of myy, negative being up. The keys add to the drift: Up gives -0.2 - 0.8
        // = -1, Down gives -0.2 + 1.2 = 1, and both give -0.2 - 0.8 + 1.2 = 0.2, so they do not
        // cancel.
        double per_step;
    } cases[] = {{{}, -0.2}, {{rt::vk_up}, -1}, {{rt::vk_down}, 1}, {{rt::vk_up, rt::vk_down}, 0.2}};
    for (const auto& k : cases) {
        for (int key : k.keys) rt::devices_key(key, true);
        step();  // the keys' first step
        const double y0 = c->myy;
        step(10);
        EXPECT_NEAR(c->myy - y0, 10 * k.per_step, 1e-9) << k.keys.size();
        for (int key : k.keys) rt::devices_key(key, false);
        // Lets the release take effect before the next case presses its keys.
        step();
    }
    // No clamp and no wrap: it keeps drifting up past the top.
    step(2000);
    // 2000 steps of drift cover 400 pixels, from near 220 to near -180.
    EXPECT_LT(c->myy, -150);
}

TEST_F(Credits, TheBandGlidesUpToUnderTheTitleBar) {
    open();
    step();
    // One step leaves a fifth of the distance: 32 + 17.6 = 49.6.
    EXPECT_NEAR(controller()->menuy, 32 + 88 * 0.2, 1e-9);
    step(20);
    EXPECT_NEAR(controller()->menuy, 32, 1e-6);
}

TEST_F(Credits, BackInTheFirstStepReturnsWithCreditsSelected) {
    open();
    rt::devices_key(rt::vk_escape, true);
    step();
    EXPECT_EQ(rt::first<CreditsNew>(), nullptr);
    MultiMenu* m = rt::first<MultiMenu>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->menu_opt[page_main], 3);
    EXPECT_TRUE(rt::audio_is_playing(snd_menu_back));
}

}  // namespace
}  // namespace screenstest
