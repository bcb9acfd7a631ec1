// The typed ini reads and writes shared by the settings file and the profile.
#include "game/ini_typed.h"

#include <gtest/gtest.h>

#include "game_fixture.h"
#include "runtime/ini.h"

namespace {

using gametest::GameWorld;
using IniTyped = GameWorld;

TEST_F(IniTyped, ReadsFlagsAndWholeNumbersAsThePlatformWrites) {
    write("t.ini",
          "[s]\r\nyes=\"yes\"\r\nTRUE=\"TRUE\"\r\nTrue=\"True\"\r\none=\"1\"\r\nzero=\"0\"\r\n"
          "empty=\"\"\r\nhalf=\"2.5\"\r\nhalf2=\"3.5\"\r\nneg=\"-2.5\"\r\nabc=\"abc\"\r\n"
          "lead=\"12abc\"\r\n");
    rt::ini_open("t.ini");
    // The flag reads pass 1 as the default, so the zeros expected for "yes", "zero" and the empty
    // text show that a key which is present never falls back to the default. Only a missing key
    // does.
    const struct {
        const char* key;
        double flag;
    } flags[] = {{"yes", 0}, {"TRUE", 1}, {"True", 1}, {"one", 1}, {"zero", 0}, {"empty", 0}};
    for (const auto& c : flags) EXPECT_EQ(ini_read_bool("s", c.key, 1), c.flag) << c.key;
    EXPECT_EQ(ini_read_bool("s", "missing", 1), 1);
    EXPECT_EQ(ini_read_bool("s", "missing"), 0);

    // Halves go to the even neighbour: 2.5 reads as 2, 3.5 as 4 and -2.5 as -2. Text counts by its
    // leading number, so "12abc" is 12 and "abc" is 0, not the default 7.
    const struct {
        const char* key;
        double value;
    } ints[] = {{"half", 2}, {"half2", 4}, {"neg", -2}, {"abc", 0}, {"lead", 12}, {"one", 1}};
    for (const auto& c : ints) EXPECT_EQ(ini_read_int("s", c.key, 7), c.value) << c.key;
    EXPECT_EQ(ini_read_int("s", "missing", 7), 7);
    EXPECT_EQ(ini_read_int("s", "missing", "100"), 100);
    rt::ini_close();
}

TEST_F(IniTyped, WritesRoundedWholeNumbersAndTrueOrFalse) {
    rt::ini_open("w.ini");
    ini_write_int("s", "a", 2.5);
    ini_write_int("s", "b", -3.5);
    // Rounds to zero and has to be stored as plain "0", without a minus sign.
    ini_write_int("s", "c", -0.2);
    ini_write_bool("s", "d", 0.6);
    // Exactly 0.5 is still false; a flag must lie above it, as 0.6 does.
    ini_write_bool("s", "e", 0.5);
    rt::ini_close();
    const std::string text = read("w.ini");
    EXPECT_NE(text.find("a=\"2\""), std::string::npos) << text;
    EXPECT_NE(text.find("b=\"-4\""), std::string::npos) << text;
    EXPECT_NE(text.find("c=\"0\""), std::string::npos) << text;
    EXPECT_NE(text.find("d=\"true\""), std::string::npos) << text;
    EXPECT_NE(text.find("e=\"false\""), std::string::npos) << text;
}

TEST(IniNumberText, AcceptsOnlyOnePlainNumber) {
    for (const char* good : {"4", " 4 ", "-2", "+3", "2.5", ".5", "5.", "100"}) {
        EXPECT_TRUE(ini_text_is_number(good)) << good;
    }
    // At least one digit is needed, so "." fails where ".5" and "5." pass.
    for (const char* bad : {"", " ", "abc", "4abc", "1e3", "--1", ".", "1 2", "0x10"}) {
        EXPECT_FALSE(ini_text_is_number(bad)) << bad;
    }
}

}  // namespace
