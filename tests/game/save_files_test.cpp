// The three files a player may edit (settings.ini, controls.ini and the profile) as the game
// meets them: what the player made of one that is not an ordinary file they can write is left
// as it stands, whichever of the three it is, and the game says its changes are not kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "game/profile.h"
#include "game/window_scale.h"
#include "game_fixture.h"
#include "input/globals.h"

namespace {

using gametest::GameWorld;
using SaveFiles = GameWorld;

const char* const kFiles[] = {"settings.ini", "controls.ini", "profile.ini"};

// A symbolic link to itself in place of each file: the start reads none of them, using the
// defaults, and nothing replaces any of them.
TEST_F(SaveFiles, ALoopOfLinksIsLeftAloneWhicheverFileItIs) {
    for (const char* name : kFiles) std::filesystem::create_symlink(name, folder + "/" + name);
    start();
    step(3);
    scrFullscreen();
    scrGameSaveInt("level1", "best", 12);
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + name));
        EXPECT_EQ(std::filesystem::read_symlink(folder + "/" + name), name);
        EXPECT_TRUE(saw(folder + "/" + name)) << "said nothing";
    }
    EXPECT_EQ(schemes, 1);
    EXPECT_EQ(scheme_name.at(0), "Default");
    EXPECT_EQ(controller()->name, "");
}

// A settings file and a profile the player made read-only keep their bytes, mode and owner
// through the game's saves (as root too, who could write them), and the game says the changes
// are not kept.
TEST_F(SaveFiles, AReadOnlyFileIsLeftAloneAndTheGameSaysSo) {
    const std::string settings = "[graphics]\r\nfullscreen=\"false\"\r\nscale=\"2\"\r\n";
    const std::string profile = "[profile]\r\nname=\"Ada\"\r\n";
    write("settings.ini", settings);
    write("profile.ini", profile);
    for (const char* name : {"settings.ini", "profile.ini"}) {
        ASSERT_EQ(chmod((folder + "/" + name).c_str(), 0444), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat((folder + "/settings.ini").c_str(), &before), 0);
    start();
    step(3);
    EXPECT_EQ(controller()->name, "Ada");
    EXPECT_FALSE(rt::window_get_fullscreen());
    scrFullscreen();
    EXPECT_TRUE(rt::window_get_fullscreen()) << "the change holds for this run";
    scrGameSaveInt("level1", "best", 12);
    EXPECT_EQ(read("settings.ini"), settings);
    EXPECT_EQ(read("profile.ini"), profile);
    struct stat after {};
    ASSERT_EQ(stat((folder + "/settings.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    for (const char* name : {"settings.ini", "profile.ini"}) {
        EXPECT_TRUE(saw("cannot save " + folder + "/" + name + ": it is read-only")) << name;
    }
}

}  // namespace
