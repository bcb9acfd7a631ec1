// The shipped level rooms: they load, hold what a run needs, and offer the places the crate
// and ambush placements look for.
#include "levels/crates.h"
#include "levels/director.h"
#include "levels/enemies.h"
#include "levels/placement.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "levels_fixture.h"

namespace levelstest {
namespace {

class RoomsTest : public LevelWorld, public ::testing::WithParamInterface<int> {};

TEST_P(RoomsTest, RunsAndPlacesCrates) {
    enter(GetParam());
    EXPECT_EQ(rt::room_width(), 260);
    EXPECT_EQ(rt::room_height(), 180);
    EXPECT_EQ(count<Player>(), 1);
    EXPECT_EQ(count<BackCont>(), 1);
    EXPECT_EQ(count<Spawner>(), 1);
    ASSERT_EQ(count<Crate>(), 1);
    step(400);
    EXPECT_GT(count(obj_enemy) + count<ZombieRow>(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, RoomsTest, ::testing::Values(rm_level0, rm_level1, rm_level2));

// The level rooms start their own music; the boss room, a challenge room, and the tutorial keep
// whatever music is playing when they are entered.
struct MusicCase {
    int room;
    int track;  // the track playing once the room has started
};

class RoomMusicTest : public LevelWorld, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(RoomMusicTest, PlaysTheRoomsTrackOrKeepsTheOneBefore) {
    enter(GetParam().room, [](UberCont&) { scrMusic(snd_music_menu); });
    for (int track : {snd_music_level0, snd_music_level1, snd_music_level2, snd_music_level3, snd_music_menu}) {
        EXPECT_EQ(rt::audio_is_playing(track), track == GetParam().track) << "track " << track;
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, RoomMusicTest,
                         ::testing::Values(MusicCase{rm_level0, snd_music_level0}, MusicCase{rm_level1, snd_music_level1},
                                           MusicCase{rm_level2, snd_music_level2}, MusicCase{rm_boss, snd_music_menu},
                                           MusicCase{rm_tutorial, snd_music_menu}));

}  // namespace
}  // namespace levelstest
