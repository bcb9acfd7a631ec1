// The game's bundled rooms, music and backdrop: they load without a complaint, carry the
// indices the game refers to, and every name the rooms use is registered.
#include <gtest/gtest.h>

#include <string>

#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "game_fixture.h"
#include "levels/install.h"
#include "progress/install.h"
#include "runtime/background.h"
#include "runtime/graphics_assets.h"

namespace {

using gametest::GameWorld;
using Assets = GameWorld;

TEST_F(Assets, TheMusicTracksLoadAtTheirIndices) {
    rt::audio_reset();
    EXPECT_TRUE(rt::audio_load_assets().empty());
    for (int track :
         {snd_music_level2, snd_music_level3, snd_music_menu, snd_music_level0, snd_music_level1}) {
        EXPECT_TRUE(rt::sound_exists(track)) << track;
        EXPECT_GT(rt::audio_sound_length(track), 2.0) << track;  // a loop, not a blip
    }
}

TEST_F(Assets, TheMenuBackdropIsBackgroundZero) {
    EXPECT_TRUE(rt::assets_load_graphics().empty());
    ASSERT_TRUE(rt::background_exists(bg_menu));
    EXPECT_EQ(rt::background_get_height(bg_menu), 160);
}

TEST_F(Assets, TheRoomOrderLoadsAndEveryNameItUsesIsRegistered) {
    levels_install();    // the level rooms place the levels' objects,
    progress_install();  // the challenge and tutorial rooms the progress's
    rt::rooms_clear();
    std::string error;
    ASSERT_TRUE(rt::rooms_load_assets(error)) << error;
    ASSERT_TRUE(rt::rooms_check(error)) << error;
    const struct {
        int index;
        const char* name;
    } rooms[] = {{rm_start, "romStart"}, {rm_menu, "romMenu"},  {rm_data, "romData"},
                 {rm_level0, "level0"},  {rm_level1, "level1"}, {rm_level2, "level2"}};
    for (const auto& r : rooms) EXPECT_EQ(rt::room_get_name(r.index), r.name);
    for (int r = rm_start; r <= rm_level2; ++r) EXPECT_TRUE(rt::room_exists(r)) << r;
    EXPECT_EQ(rt::room_first(), rm_start);
    EXPECT_EQ(rt::room_next(rm_start), rm_startup);
    const rt::Room* first = rt::room_get(rm_start);
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(first->instances.empty());
    EXPECT_EQ(first->instances.back().object, "objStart");
}

}  // namespace
