// The profile store: what odd and hand-edited profiles load as, what one key's save leaves in
// the file, the lifetime totals' write, the best-score query and the unlock count.
#include "game/profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game_fixture.h"
#include "runtime/ini.h"
#include "runtime/strings.h"

namespace {

using gametest::GameWorld;

// Checks both directions between the text of profile.ini and the live UberCont record. For
// reading, a test writes the file, starts the program and compares the record's fields and the
// captured debug lines. For writing, it changes the record or calls a save function, then compares
// the file's text or reads keys back. The file has to be in place before start(), because the
// record is filled from it there. A test that starts the program a second time calls
// rt::world_reset() first, so that nothing of the previous run's world carries over.
class Profile : public GameWorld {
  protected:
    // Starts the program on a profile holding these lines (a name is added before them).
    UberCont& load(const std::string& lines) {
        // The given lines follow directly after the name, so keys placed before any new section
        // header still belong to [profile]. The table's char="7" case depends on this.
        write("profile.ini", "[profile]\r\nname=\"Zed\"\r\n" + lines);
        rt::world_reset();
        // Emptied between runs so that a repair reported for an earlier profile cannot satisfy or
        // spoil the next check. `this->` is needed because the parameter hides the fixture's
        // captured lines.
        this->lines.clear();
        start();
        return *controller();
    }
};

// Each row is loaded in a fresh run and looks at one field. Out-of-range values are pulled to the
// nearest limit and reported, as levelmax 7 becoming 2 and -3 becoming 0. Rounding and unreadable
// text are silent: best 12.6 loads as 13 and "abc" as 0.
TEST_F(Profile, OddContentsLoadAsTheGameCanUseThem) {
    const struct {
        const char* file;  // lines after [profile] name
        // Picks the one field the row is about, so a single loop can check plain members and
        // indexed ones alike.
        std::function<double(const UberCont&)> field;
        double loaded;
        bool traced;  // the repair is said in the debug output
    } cases[] = {
        // Areas and modes.
        {"[general]\r\nlevelmax=\"7\"\r\n", [](auto& c) { return c.levelmax; }, 2, true},
        {"[general]\r\nlevelmax=\"-3\"\r\n", [](auto& c) { return c.levelmax; }, 0, true},
        {"[general]\r\nlevelmax=\"1\"\r\n", [](auto& c) { return c.levelmax; }, 1, false},
        {"[level1]\r\nmodemax=\"0\"\r\n", [](auto& c) { return c.modemax.get(1); }, 1, true},
        {"[level2]\r\nmodemax=\"200\"\r\n", [](auto& c) { return c.modemax.get(2); }, 3, true},
        {"[level0]\r\nmodemax=\"3\"\r\n", [](auto& c) { return c.modemax.get(0); }, 3, false},
        {"", [](auto& c) { return c.modemax.get(2); }, 1, false},
        // Flags: "true" or "1" in any case; a missing key gives the start value.
        {"[char]\r\n3=\"TRUE\"\r\n", [](auto& c) { return c.gotchar.get(3); }, 1, false},
        {"[char]\r\n3=\"yes\"\r\n", [](auto& c) { return c.gotchar.get(3); }, 0, false},
        {"[char]\r\n2=\"0\"\r\n", [](auto& c) { return c.gotchar.get(2); }, 0, false},
        {"", [](auto& c) { return c.gotchar.get(2); }, 1, false},
        {"", [](auto& c) { return c.gotchar.get(7); }, 0, false},
        {"[char]\r\n8=\"true\"\r\n", [](auto& c) { return c.gotchar.get(8); }, 0, false},
        {"[weapon]\r\n12=\"true\"\r\n", [](auto& c) { return c.gotwep.get(12); }, 1, false},
        {"[weapon]\r\n11=\"false\"\r\n", [](auto& c) { return c.gotwep.get(11); }, 0, false},
        {"", [](auto& c) { return c.gotwep.get(6); }, 1, false},
        {"[general]\r\nofficial=\"1\"\r\n", [](auto& c) { return c.official; }, 1, false},
        // Counts and scores: whole numbers, halves to even, never below 0 or past 2^32 - 1.
        {"[level1]\r\nbest=\"12.6\"\r\n", [](auto& c) { return c.best.get(1); }, 13, false},
        {"[level1]\r\nbest=\"abc\"\r\n", [](auto& c) { return c.best.get(1); }, 0, false},
        {"[level0]\r\nbestS=\"2.5\"\r\n", [](auto& c) { return c.bestS.get(0); }, 2, false},
        {"[level2]\r\nbestA=\"-4\"\r\n", [](auto& c) { return c.bestA.get(2); }, 0, true},
        {"[level1]\r\nplays=\"-1\"\r\n", [](auto& c) { return c.plays.get(1); }, 0, true},
        {"[general]\r\ncrates=\"3000000000\"\r\n", [](auto& c) { return c.crates; }, 3e9, false},
        {"[general]\r\ncrates=\"99999999999\"\r\n", [](auto& c) { return c.crates; },
         4294967295.0, true},
        {"[general]\r\nkills=\"-20\"\r\n", [](auto& c) { return c.kills; }, 0, true},
        {"[general]\r\nmins=\"1e999\"\r\n", [](auto& c) { return c.mins; }, 1, false},
        {"[kills]\r\n4=\"-1\"\r\n", [](auto& c) { return c.kill.get(4); }, 0, true},
        {"[deaths]\r\n8=\"17\"\r\n", [](auto& c) { return c.death.get(8); }, 17, false},
        // The selected character: -1 or a selectable id.
        {"char=\"7\"\r\n", [](auto& c) { return c.char_; }, 7, false},
        {"char=\"-2\"\r\n", [](auto& c) { return c.char_; }, -1, true},
        {"char=\"13\"\r\n", [](auto& c) { return c.char_; }, -1, true},
        {"", [](auto& c) { return c.char_; }, -1, false},
        // What a run sets afresh.
        {"[general]\r\nlevelmax=\"2\"\r\n", [](auto& c) { return c.lastlevel; }, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const UberCont& uc = load(c.file);
        EXPECT_EQ(c.field(uc), c.loaded);
        // Compared for equality, so it works both ways: a repaired value must be reported, and an
        // acceptable or missing one must produce neither message.
        EXPECT_EQ(saw("out of range") || saw("no character a player can choose"), c.traced);
    }
}

// Sets many keys over several sections at once, which shows that they land in their own fields
// without disturbing each other.
TEST_F(Profile, AWholeProfileLoadsIntoTheRecord) {
    // The text opens with char because load() has already begun the [profile] section.
    const UberCont& c = load(
        "char=\"5\"\r\n"
        "[general]\r\ncrates=\"321\"\r\nkills=\"40\"\r\ndeaths=\"12\"\r\nmins=\"9\"\r\n"
        "levelmax=\"2\"\r\nofficial=\"true\"\r\n"
        "[kills]\r\n1=\"10\"\r\n6=\"2\"\r\n[deaths]\r\n3=\"4\"\r\n7=\"1\"\r\n"
        "[level1]\r\nmodemax=\"2\"\r\nplays=\"8\"\r\nbest=\"70\"\r\nbestS=\"21\"\r\nbestA=\"5\"\r\n"
        "[char]\r\n12=\"true\"\r\n[weapon]\r\n14=\"true\"\r\n4=\"true\"\r\n");
    EXPECT_EQ(c.name, "Zed");
    // The name loaded from the profile must also become the local player's name in the lock-step
    // library.
    EXPECT_EQ(g_dp_player_local_alias, "Zed");
    EXPECT_EQ(c.char_, 5);
    EXPECT_EQ(c.crates, 321);
    EXPECT_EQ(c.kills, 40);
    EXPECT_EQ(c.deaths, 12);
    EXPECT_EQ(c.mins, 9);
    EXPECT_EQ(c.levelmax, 2);
    EXPECT_EQ(c.official, 1);
    EXPECT_EQ(c.kill.get(1), 10);
    EXPECT_EQ(c.kill.get(6), 2);
    EXPECT_EQ(c.death.get(3), 4);
    EXPECT_EQ(c.death.get(7), 1);
    EXPECT_EQ(c.modemax.get(1), 2);
    EXPECT_EQ(c.plays.get(1), 8);
    EXPECT_EQ(c.best.get(1), 70);
    EXPECT_EQ(c.bestS.get(1), 21);
    EXPECT_EQ(c.bestA.get(1), 5);
    EXPECT_EQ(c.gotchar.get(12), 1);
    EXPECT_EQ(c.gotwep.get(14), 1);
    // 8 from the start, areas 2, one mode, a character and two weapons.
    EXPECT_EQ(c.unlocks, 14);
    // The count stored in the record at load must agree with one computed afresh from its flags.
    EXPECT_EQ(unlock_count(c), 14);
}

// Stored names are reduced to letters and digits, then to 12 characters; one with fewer than two
// left counts as no name. For the escape-sequence case, dropping ESC, brackets, the semicolon and
// BEL leaves "2J0pwnedBob", 11 characters, so nothing more is cut.
TEST_F(Profile, ANameIsWhatTheNameEntryWouldHaveTaken) {
    // A name of 1,048,576 characters, to show that neither the record nor the debug output takes
    // over its full length.
    const std::string huge(1 << 20, 'x');
    const struct {
        std::string stored;
        std::string name;  // "" asks for the name again
    } cases[] = {
        {"Ada", "Ada"},
        {"Abc123456789", "Abc123456789"},
        {"Abc1234567890XYZ", "Abc123456789"},
        {huge, "xxxxxxxxxxxx"},
        {"\x1b[2J\x1b]0;pwned\x07" "Bob", "2J0pwnedBob"},
        {"a b!c", "abc"},
        {"!", ""},
        {"Q", ""},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters label the case, or a failure would print the whole huge
        // name.
        SCOPED_TRACE(c.stored.substr(0, 20));
        write("profile.ini", "[profile]\r\nname=\"" + c.stored + "\"\r\n");
        rt::world_reset();
        lines.clear();
        start();
        // The room change takes effect in a step, so the room can only be checked after one.
        step();
        EXPECT_EQ(controller()->name, c.name);
        EXPECT_EQ(g_dp_player_local_alias, c.name);
        // An empty result keeps the player in the start room to enter a name; a usable one leads
        // on to the menu.
        EXPECT_EQ(rt::room(), c.name.empty() ? rm_start : rm_menu);
        // The name is reported exactly when loading altered it. "Ada" passes silently, while "Q"
        // is reported because it became empty.
        EXPECT_EQ(saw("[profile] name="), c.name != c.stored);
        for (const std::string& l : lines) {
            EXPECT_LT(l.size(), 300u) << "one bad value, one short line";
            EXPECT_EQ(l.find('\x1b'), std::string::npos) << "no escape sequence reaches the output";
        }
    }
    // Loading writes nothing: the file keeps what it held.
    EXPECT_EQ(read("profile.ini"), "[profile]\r\nname=\"Q\"\r\n");
}

// Existing keys are replaced where they stand, unknown keys and sections survive, and a section
// that does not exist yet is added at the end.
TEST_F(Profile, OneKeysSaveKeepsEveryOtherLine) {
    const std::string before =
        "[profile]\r\nname=\"Zed\"\r\nmood=\"sunny\"\r\n"
        "[level0]\r\nplays=\"3\"\r\nnote=\"hand written\"\r\n"
        "[extra]\r\nwhatever=\"1\"\r\n";
    write("profile.ini", before);
    start();
    // Integers are stored as whole numbers, so 4.4 replaces the old "3" with "4".
    scrGameSaveInt("level0", "plays", 4.4);
    // Flags are stored as words: 0.7 becomes "true", in a [weapon] section the file did not have.
    scrGameSaveBool("weapon", "4", 0.7);
    scrGameSaveString("profile", "name", "Zed2");
    EXPECT_EQ(read("profile.ini"),
              "[profile]\r\nname=\"Zed2\"\r\nmood=\"sunny\"\r\n"
              "[level0]\r\nplays=\"4\"\r\nnote=\"hand written\"\r\n"
              "[extra]\r\nwhatever=\"1\"\r\n"
              "[weapon]\r\n4=\"true\"\r\n");
}

// Compares the complete file, so it fixes the order of the keys as well as their values. The four
// general totals follow the existing levelmax line, then come the new [kills] and [deaths]
// sections.
TEST_F(Profile, TheTotalsAreWrittenTogetherAsTheRecordHoldsThem) {
    write("profile.ini", "[profile]\r\nname=\"Zed\"\r\n[general]\r\nlevelmax=\"1\"\r\n");
    start();
    UberCont& c = *controller();
    c.crates = 12;
    // A fractional total is rounded on its way to the file, giving "30"; the record itself is not
    // what is compared here.
    c.kills = 30.4;
    c.deaths = 2;
    c.mins = 7;
    for (int i = 1; i <= 6; ++i) c.kill.set(i, i * 10);
    for (int i = 1; i <= 8; ++i) c.death.set(i, i);
    c.levelmax = 2;  // not a total: stays as the file has it
    profile_totals_write();
    std::string want = "[profile]\r\nname=\"Zed\"\r\n[general]\r\nlevelmax=\"1\"\r\n"
                       "crates=\"12\"\r\nkills=\"30\"\r\ndeaths=\"2\"\r\nmins=\"7\"\r\n[kills]\r\n";
    // Six kill counters and eight death counters are written, both numbered from 1.
    for (int i = 1; i <= 6; ++i) want += rt::string(i) + "=\"" + rt::string(i * 10) + "\"\r\n";
    want += "[deaths]\r\n";
    for (int i = 1; i <= 8; ++i) want += rt::string(i) + "=\"" + rt::string(i) + "\"\r\n";
    EXPECT_EQ(read("profile.ini"), want);
}

// Follows one kill count through three exits: 5 is saved on leaving a level offline, 9 is held
// back on leaving online, and 9 is saved when the program ends offline.
TEST_F(Profile, TheTotalsAreKeptWhenALevelIsLeftAndWhenTheGameEnds) {
    start_named("Ann");
    UberCont& c = *controller();
    // Leaving a level room by any way keeps what was counted in it.
    rt::room_goto(rm_level0);
    step();
    c.kills = 5;
    c.death.set(8, 2);
    // Counting alone must not touch the file; the write belongs to leaving the room.
    EXPECT_EQ(read("profile.ini").find("kills"), std::string::npos);
    rt::room_goto(rm_menu);
    step();
    ASSERT_EQ(rt::room(), rm_menu);
    rt::ini_open(g_game_save_ini);
    // The empty default makes a missing key fail the comparison instead of passing as some number.
    EXPECT_EQ(rt::ini_read_string("general", "kills", ""), "5");
    EXPECT_EQ(rt::ini_read_string("deaths", "8", ""), "2");
    rt::ini_close();

    // Online the totals hold every peer's counts: leaving writes nothing.
    rt::room_goto(rm_level1);
    step();
    c.kills = 9;
    // Set only after the level has been entered, so that leaving it is the part that happens
    // online.
    g_dp_net_is_online = true;
    rt::room_goto(rm_menu);
    step(2);
    // Offline again before the program ends, since the last part expects that end to write the
    // totals.
    g_dp_net_is_online = false;
    EXPECT_NE(read("profile.ini").find("kills=\"5\""), std::string::npos);

    // The end of the program keeps the minutes and kills counted since.
    c.mins = 4;
    rt::game_end();
    step();
    ASSERT_TRUE(rt::world_ended());
    rt::ini_open(g_game_save_ini);
    EXPECT_EQ(rt::ini_read_string("general", "kills", ""), "9");
    EXPECT_EQ(rt::ini_read_string("general", "mins", ""), "4");
    rt::ini_close();
}

// Both halves leave a nonzero kill count in the record, so there is something to save, and then
// require that ending the program creates no file.
TEST_F(Profile, NothingIsKeptWithoutANameOrFromTheDataReset) {
    // No profile and no name yet: the end of the program leaves no file.
    start();
    controller()->kills = 3;
    rt::game_end();
    step();
    EXPECT_FALSE(exists("profile.ini"));

    // The data reset room: the profile it takes away must not come back.
    rt::world_reset();
    start_named("Ann");
    rt::room_goto(rm_data);
    step();
    // The test deletes the file itself while the reset room is current. If the program's end wrote
    // the totals, the file would reappear and the last check would fail.
    std::filesystem::remove(folder + "/profile.ini");
    controller()->kills = 3;
    rt::game_end();
    step();
    EXPECT_FALSE(exists("profile.ini"));
}

// Mode 2 reads best, 3 reads bestS and 4 reads bestA; modes 1 and 5 give 0 even though level 1 has
// a best of 44.
TEST_F(Profile, LevelScoreIsTheBestOfTheMode) {
    start();
    UberCont& c = *controller();
    c.best.set(0, 11);
    c.bestS.set(0, 22);
    c.bestA.set(0, 33);
    c.best.set(1, 44);
    EXPECT_EQ(scrLevelScore(0, 2), 11);
    EXPECT_EQ(scrLevelScore(0, 3), 22);
    // Fractions are dropped, not rounded: 0.9 and 4.7 mean level 0, mode 4, which holds 33.
    // Rounding would ask for level 1, mode 5, and get 0.
    EXPECT_EQ(scrLevelScore(0.9, 4.7), 33);
    EXPECT_EQ(scrLevelScore(1, 2), 44);
    EXPECT_EQ(scrLevelScore(1, 5), 0);
    EXPECT_EQ(scrLevelScore(1, 1), 0);
}

TEST_F(Profile, TheUnlockCountFollowsTheFlags) {
    start();
    UberCont& c = *controller();
    // The start value comes from three characters and five weapons. The first area and each
    // level's first mode add nothing.
    EXPECT_EQ(unlock_count(c), 8);
    // Deliberately sets flags beyond the ids that count, so the total shows which are ignored.
    for (int id = 0; id <= 16; ++id) c.gotchar.set(id, 1);
    for (int id = 0; id <= 15; ++id) c.gotwep.set(id, 1);
    c.levelmax = 2;
    for (int i = 0; i <= 2; ++i) c.modemax.set(i, 3);
    // Areas give 2 and the modes 3 x 2 = 6, which leaves 23 for characters and weapons.
    EXPECT_EQ(unlock_count(c), 31) << "weapons 12 and 15 and unlisted characters do not count";
}

// Several steps pass without a name, so a write made by any of them, and not just by the start,
// would be noticed.
TEST_F(Profile, WithoutAProfileNothingIsWrittenUntilANameIsTaken) {
    start();
    step(5);
    EXPECT_EQ(rt::room(), rm_start);
    EXPECT_FALSE(exists("profile.ini"));
    // The starting unlocks are counted even when there was no file to load.
    EXPECT_EQ(controller()->unlocks, 8);
}

}  // namespace
