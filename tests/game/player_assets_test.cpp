// The pictures and sounds the players, weapons and projectiles need are bundled, with the
// frames and masks their behaviour counts on.
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "players_fixture.h"

namespace playertest {
namespace {

using PlayerAssets = PlayerWorld;

// A player changes between these sprites while it moves. With one origin and one mask for all of
// them, a change of picture can't shift its collision edges into a wall.
TEST_F(PlayerAssets, EveryCharacterSpriteSharesOneMaskNarrowerThanTheWalk) {
    // Sprite 1 is the yardstick: the 16 characters with four pictures each, 64 lookups in all, are
    // compared with it. The character tables are read from index 1.
    const rt::Sprite* first = rt::sprite_get(1);
    ASSERT_NE(first, nullptr);
    for (int c = 1; c <= 16; ++c) {
        for (double s : {g_char_idle[c], g_char_walk[c], g_char_jump[c], g_char_win[c]}) {
            const rt::Sprite* sp = rt::sprite_get(static_cast<int>(s));
            // Has to stop the test, since the checks after it read through the pointer.
            ASSERT_NE(sp, nullptr) << "character " << c;
            EXPECT_EQ(sp->width, 16);
            EXPECT_EQ(sp->height, 16);
            EXPECT_GE(sp->frames.size(), 4u);
            EXPECT_EQ(sp->xorigin, first->xorigin);
            EXPECT_EQ(sp->yorigin, first->yorigin);
            EXPECT_EQ(sp->bbox_left, first->bbox_left);
            EXPECT_EQ(sp->bbox_right, first->bbox_right);
            EXPECT_EQ(sp->bbox_top, first->bbox_top);
            EXPECT_EQ(sp->bbox_bottom, first->bbox_bottom);
        }
    }
    // Both edges belong to the box, hence the + 1: edges at 4 and 11, for example, would make a
    // mask 8 wide.
    EXPECT_LE(first->bbox_right - first->bbox_left + 1, 8);
}

TEST_F(PlayerAssets, ProjectileAndEffectSprites) {
    struct Case {
        // The frame counts are lower bounds, so a sprite may gain frames without failing here, but
        // may not lose the ones listed.
        int sprite;
        int min_frames;
    };
    const Case cases[] = {
        {spr_bullet, 1},
        {spr_bigbullet, 1},
        {spr_shotbullet, 1},
        {spr_flame1, 4},
        {spr_flame2, 4},
        {spr_disc, 2},
        {spr_slash, 1},
        {spr_slashstripe, 1},
        {spr_rocket, 1},
        {spr_nade, 1},
        {spr_mine, 2},
        {spr_explo, 3},
        {spr_explowall, 1},
        {spr_laser, 1},
        {spr_smoke, 1},
        {spr_dust, 2},
        {spr_shell, 1},
        {spr_katana_mark, 1},
        {spr_flamethrower_tank, 1},
        {spr_gun_katana, 10},
        {spr_gun_disc, 10},
    };
    for (const Case& c : cases) {
        EXPECT_GE(rt::sprite_get_number(c.sprite), c.min_frames) << c.sprite;
    }
    // An exact width, unlike the bounds above: 5 is the middle only as long as the sprite is 10
    // wide.
    EXPECT_EQ(rt::sprite_get_width(spr_explowall), 10);  // its explosion goes off at +5, +5
}

TEST_F(PlayerAssets, EverySoundOfPlayersAndWeapons) {
    rt::audio_load_assets();
    for (int s : {snd_hit,        snd_shoot,    snd_death,       snd_explosion, snd_stripe,
                  snd_slash,      snd_bigshot,  snd_mine_armed,  snd_rocket,    snd_shotgun,
                  snd_shell,      snd_disc_hit, snd_disc_bounce, snd_disc_fire, snd_flame,
                  snd_burn,       snd_jump,     snd_nade,        snd_mine_laid, snd_laser_charge,
                  snd_laser_shot, snd_napalm}) {
        EXPECT_TRUE(rt::sound_exists(s)) << s;
        // An id that exists but has no playing time fails here.
        EXPECT_GT(rt::audio_sound_length(s), 0) << s;
    }
}

}  // namespace
}  // namespace playertest
