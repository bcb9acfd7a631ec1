// The timed start-up screens: the studio splash's flashes, fire and hand-over to the main
// menu, the notice's three seconds, and the relay to the menu.
#include <algorithm>
#include <cmath>
#include <vector>

#include "frontend/splash.h"
#include "game/sound_ids.h"
#include "runtime/audio.h"
#include "screens_fixture.h"

namespace screenstest {
namespace {

using Splash = ScreenWorld;

int newest_id() {
    int id = 0;
    for (rt::Instance* i : rt::instances_of(rt::all)) id = std::max(id, i->id());
    return id;
}
int flames_newer_than(int id) {
    int n = 0;
    rt::with<OstraFlame>([&](OstraFlame& f) { n += f.id() > id; });
    return n;
}

// White pixels in rows y0..y1 of the last drawn picture.
int white_in_rows(int y0, int y1) {
    const std::uint32_t* px = rt::framebuffer_pixels();
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = 0; x < rt::framebuffer_width(); ++x) {
            n += (px[y * rt::framebuffer_width() + x] & 0xFFFFFFu) == 0xFFFFFFu;
        }
    }
    return n;
}

TEST_F(Splash, FlashesTwiceThenBurnsUnderTheNameAndGoesToTheMenuAtStep207) {
    rt::renderer_set_rasterize(true);
    enter(rm_startup);
    Ostrawen* s = rt::first<Ostrawen>();
    ASSERT_NE(s, nullptr);
    // Step k after the splash was made: the frame drawn, the name's pixels, the flames.
    std::vector<int> lit_steps;
    int first_name_step = -1;
    for (int k = 1; k <= 206; ++k) {
        const int newest = newest_id();
        step();
        ASSERT_EQ(rt::room(), rm_startup) << k;
        s = rt::first<Ostrawen>();
        ASSERT_NE(s, nullptr);
        if (s->image_index == 1) lit_steps.push_back(k);
        const bool named = white_in_rows(120, 137) > 20;
        if (named && first_name_step < 0) first_name_step = k;
        if (k >= 78) {
            EXPECT_TRUE(named) << k;
            EXPECT_TRUE(rt::audio_is_playing(snd_flame)) << k;
            EXPECT_EQ(flames_newer_than(newest), 5) << k;
        } else {
            EXPECT_EQ(rt::instance_number(obj_OstraFlame), 0) << k;
            EXPECT_FALSE(rt::audio_is_playing(snd_flame)) << k;
        }
    }
    std::vector<int> expected;
    for (int k = 30; k <= 38; ++k) expected.push_back(k);
    for (int k = 69; k <= 206; ++k) expected.push_back(k);
    EXPECT_EQ(lit_steps, expected);
    EXPECT_EQ(first_name_step, 78);
    step();  // step 207: the room changes at its end
    EXPECT_EQ(rt::room(), rm_menu);
    EXPECT_EQ(rt::instance_number(obj_OstraFlame), 0);
}

TEST_F(Splash, EveryBurningStepMakesFiveFlamesThatRiseAndBurnOut) {
    enter(rm_startup);
    step(77);
    EXPECT_EQ(rt::instance_number(obj_OstraFlame), 0);
    step();
    ASSERT_EQ(rt::instance_number(obj_OstraFlame), 5);
    const Ostrawen* s = rt::first<Ostrawen>();
    // Made at the splash's spread, then moved once by their own speeds in the same step.
    rt::with<OstraFlame>([&](OstraFlame& f) {
        EXPECT_GE(f.x, s->x - 25 - 2.5);
        EXPECT_LT(f.x, s->x + 25 + 2.5);
        EXPECT_GE(f.y, s->y - 5 - 1.5);
        EXPECT_LT(f.y, s->y + 35);
        EXPECT_GE(f.image_speed, 0.2);
        EXPECT_LT(f.image_speed, 0.4);
    });
    // A flame lives its frames over its speed: at most 6 / 0.2 = 30 steps, so the crowd
    // levels off instead of growing.
    step(60);
    const int settled = rt::instance_number(obj_OstraFlame);
    EXPECT_GT(settled, 5 * 15);
    EXPECT_LE(settled, 5 * 31);
}

TEST_F(Splash, AFlameOnTheCentreLineKeepsItsSidewaysSpeed) {
    start_named("Zed");  // any room: the flames need only its width
    const struct {
        double x, hspeed, expected;
    } cases[] = {{120, 1.5, 1.5}, {150, 1.5, 1.4}, {90, 1.5, 1.6}, {150, -1, -1.1}};
    for (const auto& c : cases) {
        auto* f = rt::instance_get_as<OstraFlame>(rt::instance_create(c.x, 50, obj_OstraFlame));
        ASSERT_NE(f, nullptr);
        f->hspeed = c.hspeed;
        f->vspeed = 0;
        f->on_step();
        // The turn of up to 5 degrees moves hspeed by less than 0.01; the pull by 0.1.
        EXPECT_NEAR(f->hspeed, c.expected, 0.02) << c.x;
        if (c.x == 120) {
            EXPECT_NEAR(std::hypot(+f->hspeed, +f->vspeed), 1.5, 1e-9);
        }
        f->instance_destroy();
    }
}

TEST_F(Splash, TheNoticeShowsForThreeSecondsThenTheNextRoom) {
    enter(rm_notice);
    ASSERT_EQ(rt::instance_number(obj_Disclaimer), 1);
    for (int k = 1; k < 150; ++k) {
        // Keys do nothing on the notice but the controller's Back, not pressed here.
        if (k == 20) rt::devices_key(rt::vk_enter, true);
        if (k == 21) rt::devices_key(rt::vk_enter, false);
        step();
        ASSERT_EQ(rt::room(), rm_notice) << k;
    }
    step();
    EXPECT_EQ(rt::room(), rt::room_next(rm_notice));
}

TEST_F(Splash, BackOnTheNoticeGoesToTheMenuNotTheNextRoom) {
    enter(rm_notice);
    step(10);
    tap(rt::vk_escape);
    EXPECT_EQ(rt::room(), rm_menu);
}

TEST_F(Splash, TheRelayReachesTheMenuInTwoStepsAndLeavesInTheFirstStepThere) {
    enter(rm_notice);
    rt::instance_create(0, 0, obj_MenuFix);
    step();
    EXPECT_EQ(rt::room(), rm_notice);
    step();
    EXPECT_EQ(rt::room(), rm_menu);
    EXPECT_EQ(rt::instance_number(obj_MenuFix), 1);  // persistent: it came along
    step();
    EXPECT_EQ(rt::room(), rm_menu);
    EXPECT_EQ(rt::instance_number(obj_MenuFix), 0);
}

}  // namespace
}  // namespace screenstest
