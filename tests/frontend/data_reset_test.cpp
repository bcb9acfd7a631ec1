// The data reset: three seconds of the picture, then the profile is set aside as its ".old"
// backup and the game restarts into the first-run name entry; a backup that cannot be made
// keeps the profile and says so.
#include <filesystem>

#include "frontend/data_reset.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "screens_fixture.h"

namespace screenstest {
namespace {

using DataReset = ScreenWorld;

const std::string zed = "[profile]\r\nname=\"Zed\"\r\n";

TEST_F(DataReset, AfterThreeSecondsOnlyTheBackupIsLeftAndTheGameAsksForAName) {
    write("settings.ini", "[audio]\r\nsounds=\"80\"\r\n");
    enter(rm_data);
    for (int k = 1; k < 150; ++k) {
        // No key reaches past the screen: Back and Confirm change nothing here.
        if (k == 10 || k == 60) rt::devices_key(rt::vk_escape, true);
        if (k == 11 || k == 61) rt::devices_key(rt::vk_escape, false);
        if (k == 30) rt::devices_key(rt::vk_enter, true);
        if (k == 31) rt::devices_key(rt::vk_enter, false);
        step();
        ASSERT_EQ(rt::room(), rm_data) << k;
        ASSERT_TRUE(exists("profile.ini")) << k;
    }
    scrSound(snd_crate);
    ASSERT_TRUE(rt::audio_is_playing(snd_music_menu));
    step();  // step 150: the reset, and the restart at the end of the step
    EXPECT_FALSE(exists("profile.ini"));
    EXPECT_EQ(read("profile.ini.old"), zed);
    EXPECT_FALSE(rt::audio_is_playing(snd_crate));
    EXPECT_EQ(read("settings.ini"), "[audio]\r\nsounds=\"80\"\r\n");
    // The restarted game finds no profile: it stays in the first room for the name.
    step(3);
    EXPECT_EQ(rt::room(), rm_start);
    EXPECT_EQ(g_dp_player_local_alias, "");
    EXPECT_EQ(rt::instance_number(obj_UberCont), 1);
}

TEST_F(DataReset, TheProfileChosenOnTheCommandLineIsTheOneSetAside) {
    rt::parameters_set({"firepit", "-profile", "other.ini"});
    write("profile.ini", "[profile]\r\nname=\"Ann\"\r\n");
    write("other.ini", zed);
    start();
    step();
    rt::room_goto(rm_data);
    step(151);
    EXPECT_FALSE(exists("other.ini"));
    EXPECT_EQ(read("other.ini.old"), zed);
    EXPECT_EQ(read("profile.ini"), "[profile]\r\nname=\"Ann\"\r\n");
    EXPECT_FALSE(exists("profile.ini.old"));
}

TEST_F(DataReset, ASecondResetKeepsOnlyTheNewestBackup) {
    write("profile.ini.old", "[profile]\r\nname=\"Old\"\r\n");
    enter(rm_data);
    step(150);
    EXPECT_EQ(read("profile.ini.old"), zed);
    EXPECT_FALSE(exists("profile.ini"));
}

TEST_F(DataReset, WithoutAProfileTheGameRestartsAllTheSame) {
    enter(rm_data);
    std::filesystem::remove(folder + "/profile.ini");
    step(150);
    step(3);
    EXPECT_EQ(rt::room(), rm_start);
    EXPECT_FALSE(exists("profile.ini.old"));
}

// The backup's name taken by a folder with something in it: the rename cannot replace it.
TEST_F(DataReset, ABackupThatCannotBeMadeKeepsTheProfileAndSaysSo) {
    std::filesystem::create_directory(folder + "/profile.ini.old");
    write("profile.ini.old/keep", "x");
    enter(rm_data);
    step(150);
    EXPECT_EQ(read("profile.ini"), zed);
    EXPECT_TRUE(saw("The data reset kept the profile: cannot rename"));
    DataCleaning* d = rt::first<DataCleaning>();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->kept, "");
    // The message stays for three seconds (set by alarm 0, alarm 1 counts down in its step
    // already), then the menu, with the profile as it was.
    step(148);
    EXPECT_EQ(rt::room(), rm_data);
    step();
    EXPECT_EQ(rt::room(), rm_menu);
    EXPECT_EQ(read("profile.ini"), zed);
    EXPECT_EQ(controller()->name, "Zed");
}

TEST_F(DataReset, ThePictureFadesStillThenShakesAndSwells) {
    enter(rm_data);
    DataCleaning* d = rt::first<DataCleaning>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, 120);
    EXPECT_EQ(d->y, 80);
    step(40);
    EXPECT_NEAR(d->alpha, 1.0, 1e-9);
    step(5);  // step 45: alpha at 0.5, still nothing moves
    EXPECT_NEAR(d->alpha, 0.5, 1e-9);
    EXPECT_EQ(d->move, 0);
    EXPECT_EQ(d->x, 120);
    EXPECT_EQ(d->y, 80);
    step();
    EXPECT_EQ(d->move, 1);
    step(103);  // step 149
    EXPECT_EQ(d->move, 104);
    EXPECT_NEAR(d->alpha, 0.5, 1e-9);
}

}  // namespace
}  // namespace screenstest
