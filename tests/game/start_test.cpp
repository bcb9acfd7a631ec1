// The start-up: what a first run and a returning player see, the name entry and -profile.
#include "game/start.h"

#include <gtest/gtest.h>

#include "game/controls_file.h"
#include "game/sound_ids.h"
#include "game_fixture.h"
#include "input/globals.h"

namespace {

using gametest::GameWorld;
using StartUp = GameWorld;

// Unwanted characters go first and the cut comes after, so a dropped blank does not use up one of
// the twelve places. Case is kept. The accented letter is two bytes in UTF-8, and both disappear.
TEST(NameEntry, KeepsLettersAndDigitsAndCutsAtTwelve) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"Ab c!9", "Abc9"},
        {"abcdefghijklm", "abcdefghijkl"},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"n\xC3\xA9-1_2", "n12"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(name_entry_filter(c.typed), c.kept) << c.typed;
}

// An incomplete or empty pair does not count, so an earlier complete pair still holds, and without
// one the name is profile.ini.
TEST(ProfileArgument, TheLastPairWins) {
    const struct {
        std::vector<std::string> args;
        const char* file;
    } cases[] = {
        {{"firepit"}, "profile.ini"},
        {{"firepit", "-profile", "a.ini"}, "a.ini"},
        {{"firepit", "-profile", "a.ini", "-profile", "b.ini"}, "b.ini"},
        {{"firepit", "-profile", "a.ini", "-profile"}, "a.ini"},  // a trailing one is ignored
        {{"firepit", "-Profile", "a.ini"}, "profile.ini"},        // exact and case-sensitive
        {{"firepit", "-profile", ""}, "profile.ini"},             // no name: said and ignored
    };
    for (const auto& c : cases) {
        rt::parameters_set(c.args);
        EXPECT_EQ(profile_file_from_parameters(), c.file);
    }
    // The parameters are global to the process, so the plain command line is put back for the
    // tests that follow.
    rt::parameters_set({"firepit"});
}

// Only the controls file is created by a first start; settings and profile stay absent. With no
// name known the alias is empty, and steps without input do not leave the name entry.
TEST_F(StartUp, AFirstRunWritesTheControlsAndAsksForAName) {
    start();
    EXPECT_EQ(read("controls.ini"), controls_default_text());
    EXPECT_EQ(schemes, 5);
    EXPECT_FALSE(exists("settings.ini"));
    EXPECT_FALSE(exists("profile.ini"));
    EXPECT_EQ(g_dp_player_local_alias, "");
    // Every persistent object of the game exists, once.
    EXPECT_EQ(rt::instance_number(obj_obj_dp), 1);
    EXPECT_EQ(rt::instance_number(obj_UberCont), 1);
    EXPECT_EQ(rt::instance_number(obj_MULTIPLAY), 1);
    step(3);
    EXPECT_EQ(rt::room(), rm_start);
}

TEST_F(StartUp, TheNameEntryTakesTwoCharactersOrMoreAndSavesThem) {
    start();
    rt::devices_text("A!");
    step();
    // The filter works on the keyboard text itself, not just on the stored name: the exclamation
    // mark is already gone here.
    EXPECT_EQ(rt::keyboard_string(), "A");
    tap(rt::vk_enter);  // one character: not accepted
    EXPECT_EQ(rt::room(), rm_start);
    EXPECT_FALSE(exists("profile.ini"));

    // This is added to the "A" still in the keyboard text. Without the blank that makes
    // "Abc1234567890123", and the first twelve characters end at the 9.
    rt::devices_text("b c1234567890123");
    step();
    EXPECT_EQ(rt::first<objStart>()->name, "Abc123456789");
    tap(rt::vk_enter);
    EXPECT_EQ(controller()->name, "Abc123456789");
    EXPECT_EQ(g_dp_player_local_alias, "Abc123456789");
    EXPECT_EQ(read("profile.ini"), "[profile]\r\nname=\"Abc123456789\"\r\n");
    // The next room, the studio splash (its first step was the tap's second), and from there
    // the menu with its music.
    EXPECT_EQ(rt::room(), rm_startup);
    // With the step already spent in the tap this makes 206 steps in the splash room; the 207th
    // changes to the menu.
    step(205);
    EXPECT_EQ(rt::room(), rm_startup);
    step();
    EXPECT_EQ(rt::room(), rm_menu);
    ASSERT_TRUE(controller()->music_ref.has_value());
    EXPECT_TRUE(rt::audio_is_playing(snd_music_menu));
}

// A stored name skips both the name entry and the splash: one step after the start the menu is up.
// Character 7 is a selectable one, so it is taken as stored.
TEST_F(StartUp, AProfileWithANameGoesStraightToTheMenu) {
    write("profile.ini", "[profile]\r\nname=\"Zed\"\r\nchar=\"7\"\r\n");
    start();
    EXPECT_EQ(g_dp_player_local_alias, "Zed");
    EXPECT_EQ(controller()->name, "Zed");
    EXPECT_EQ(controller()->char_, 7);
    step();
    EXPECT_EQ(rt::room(), rm_menu);
}

// An empty name counts as none, so the game waits in the name entry. The name then goes to the
// file of the last -profile pair, and neither a.ini nor the usual profile.ini appears.
TEST_F(StartUp, AnEmptyProfileNameAsksAgainAndTheChosenFileKeepsTheName) {
    write("b.ini", "[profile]\r\nname=\"\"\r\n");
    rt::parameters_set({"firepit", "-profile", "a.ini", "-profile", "b.ini"});
    start();
    step();
    EXPECT_EQ(rt::room(), rm_start);
    rt::devices_text("Bo");
    // No step runs between the typing and Enter, so both arrive together; two characters are just
    // enough to be accepted.
    tap(rt::vk_enter);
    EXPECT_EQ(read("b.ini"), "[profile]\r\nname=\"Bo\"\r\n");
    EXPECT_FALSE(exists("a.ini"));
    EXPECT_FALSE(exists("profile.ini"));
}

// Being a number, or even a character in the tables, is not enough: 8 exists but is not in the
// selectable order. Each such value becomes -1, the random choice, with a trace line.
TEST_F(StartUp, AStoredCharacterNoPlayerCanChooseReadsAsRandom) {
    for (const char* stored : {"13", "99", "-5", "abc", "8"}) {
        SCOPED_TRACE(stored);
        write("profile.ini",
              std::string("[profile]\r\nname=\"Zed\"\r\nchar=\"") + stored + "\"\r\n");
        // The profile is read at start-up, so each value needs a new start in a fresh world.
        rt::world_reset();
        lines.clear();
        start();
        EXPECT_EQ(controller()->char_, -1);
        EXPECT_TRUE(saw("[profile] char="));
    }
}

// The key is held for a single step, since tap() would run another one after the game had ended.
TEST_F(StartUp, EscapeOnTheNameEntryEndsTheGame) {
    start();
    rt::devices_key(rt::vk_escape, true);
    step();
    EXPECT_TRUE(rt::world_ended());
}

}  // namespace
