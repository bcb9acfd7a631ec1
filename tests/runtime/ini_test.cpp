#include "runtime/ini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/debug.h"
#include "runtime/files.h"
#include "runtime/temp_save_folder.h"

namespace {

class Ini : public TempSaveFolder {
protected:
    void TearDown() override {
        if (rt::ini_is_open()) rt::ini_close();
        rt::debug_set_sink(nullptr);
        TempSaveFolder::TearDown();
    }
    std::string read(const std::string& name) {
        std::string text;
        EXPECT_TRUE(rt::file_read_all(name, text));
        return text;
    }
    void capture() {
        rt::debug_set_sink([this](std::string_view line) { lines_.emplace_back(line); });
    }
    std::vector<std::string> lines_;
};

TEST_F(Ini, WrittenBytesAndReadBack) {
    rt::ini_open("s.ini");
    rt::ini_write_string("player", "name", "Ann \"the\" Fox");
    rt::ini_write_real("player", "score", 25.8);
    rt::ini_write_real("player", "wins", 3);
    rt::ini_write_string("audio", "volume", "");
    const std::string text = rt::ini_close();
    const std::string want =
        "[player]\r\nname=\"Ann \"the\" Fox\"\r\nscore=\"25.80\"\r\nwins=\"3\"\r\n"
        "[audio]\r\nvolume=\"\"\r\n";
    EXPECT_EQ(text, want);
    EXPECT_EQ(read("s.ini"), want);

    rt::ini_open("s.ini");
    EXPECT_EQ(rt::ini_read_string("player", "name", "?"), "Ann \"the\" Fox");
    EXPECT_DOUBLE_EQ(rt::ini_read_real("player", "score", 0), 25.8);
    EXPECT_EQ(rt::ini_read_real("player", "wins", 0), 3);
    EXPECT_EQ(rt::ini_read_string("audio", "volume", "?"), "");
    EXPECT_TRUE(rt::ini_key_exists("audio", "volume"));
    EXPECT_EQ(rt::ini_read_real("audio", "missing", -7), -7);
    rt::ini_close();
}

TEST_F(Ini, ReadingRules) {
    ASSERT_TRUE(rt::file_write_all("r.ini",
        "ignored=before any section\n"
        "; a comment\r\n"
        "# another\n"
        "[0]\n"
        "name=Default\n"
        "left = Left|-gamepad1x  \r\n"
        "quoted = \"  spaced  \" ; trailing\n"
        "inner=\"a\"b\"\n"
        "this line is junk\n"
        "=no key\n"
        "name=second wins nothing\n"
        "Name=upper\n"
        "num=12.5abc\n"
        "[ spaced ]\n"
        "k=v"));  // no line end at the very end
    rt::ini_open("r.ini");
    struct Case { const char* section; const char* key; const char* want; };
    const Case cases[] = {
        {"0", "name", "Default"},         {"0", "Name", "upper"},
        {"0", "left", "Left|-gamepad1x"}, {"0", "quoted", "  spaced  "},
        {"0", "inner", "a\"b"},           {"0", "ignored", "-"},
        {"0", "NAME", "-"},               {"spaced", "k", "v"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::ini_read_string(c.section, c.key, "-"), c.want) << c.section << "/" << c.key;
    }
    EXPECT_EQ(rt::ini_read_real("0", "num", 0), 12.5);
    EXPECT_EQ(rt::ini_read_real("0", "name", 9), 0);  // exists, not a number
    EXPECT_FALSE(rt::ini_section_exists("Spaced"));
    EXPECT_FALSE(rt::ini_key_exists("0", "this line is junk"));
    rt::ini_close();
}

TEST_F(Ini, DamagedFilesReadAsFarAsTheyAreSound) {
    std::string huge(4 << 20, 'x');
    std::string text = "[a]\r\nk1=\"one\"\r\n";
    text += "bad=\"unterminated\r\n";
    text += "[broken\r\nlost=1\r\n";            // a header without its end: its keys are dropped
    text += "[b]\r\n" + huge + "\r\n";           // a huge junk line
    text += "big=" + huge + "\r\n";              // and a huge value, which is sound
    text += std::string("\x01\xFF\xFE=\x80\r\n", 7);
    text += "k2=two\r\n";
    text += std::string("k3=cut", 6) + std::string(64, '\0') + "k4=after\r\n";
    ASSERT_TRUE(rt::file_write_all("d.ini", text));
    capture();
    rt::ini_open("d.ini");
    EXPECT_EQ(rt::ini_read_string("a", "k1", "-"), "one");
    EXPECT_EQ(rt::ini_read_string("a", "bad", "-"), "-");
    EXPECT_EQ(rt::ini_read_string("a", "lost", "-"), "-");
    EXPECT_FALSE(rt::ini_section_exists("broken"));
    EXPECT_EQ(rt::ini_read_string("b", "big", "-").size(), huge.size());
    EXPECT_EQ(rt::ini_read_string("b", "k2", "-"), "two");
    EXPECT_EQ(rt::ini_read_string("b", "k3", "-"), "cut");
    EXPECT_EQ(rt::ini_read_string("b", "k4", "-"), "-");  // past the NUL bytes
    rt::ini_close();
    EXPECT_EQ(read("d.ini"), text);  // read only: left as it was
    bool told = false;
    for (const std::string& l : lines_) told = told || l.find("d.ini") != std::string::npos;
    EXPECT_TRUE(told) << "a damaged file leaves a trace line";

    // Binary junk without a NUL byte: every line of it is looked at, and nothing breaks.
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>(i * 7919 % 255 + 1);
    ASSERT_TRUE(rt::file_write_all("j.ini", junk));
    rt::ini_open("j.ini");
    rt::ini_close();
}

TEST_F(Ini, OpeningAnotherClosesAndWritesBack) {
    rt::ini_open("a.ini");
    rt::ini_write_string("s", "k", "v");
    rt::ini_open("b.ini");  // closes a.ini, writing it
    EXPECT_EQ(read("a.ini"), "[s]\r\nk=\"v\"\r\n");
    EXPECT_TRUE(rt::ini_is_open());
    EXPECT_EQ(rt::ini_read_string("s", "k", "-"), "-");
    rt::ini_close();
    EXPECT_FALSE(rt::ini_is_open());
    EXPECT_FALSE(rt::file_exists("b.ini"));  // never changed: never written
    EXPECT_EQ(listing(), "a.ini");
}

TEST_F(Ini, UnchangedFilesAreNotRewritten) {
    const std::string raw = "[0]\r\nname=Default\r\nleft=Left";
    ASSERT_TRUE(rt::file_write_all("c.ini", raw));
    rt::ini_open("c.ini");
    rt::ini_write_string("0", "name", "Default");  // the same value: no change
    rt::ini_key_delete("0", "missing");
    rt::ini_section_delete("missing");
    rt::ini_close();
    EXPECT_EQ(read("c.ini"), raw);
}

TEST_F(Ini, OrderIsKeptAndNewEntriesAppended) {
    ASSERT_TRUE(rt::file_write_all("o.ini", "[b]\nz=1\ny=2\n[a]\nx=3\n[gone]\nq=1\n"));
    rt::ini_open("o.ini");
    rt::ini_write_string("b", "new", "4");
    rt::ini_write_string("b", "z", "5");
    rt::ini_write_string("c", "w", "6");
    rt::ini_key_delete("b", "y");
    rt::ini_section_delete("gone");
    EXPECT_FALSE(rt::ini_key_exists("b", "y"));
    rt::ini_close();
    EXPECT_EQ(read("o.ini"),
              "[b]\r\nz=\"5\"\r\nnew=\"4\"\r\n[a]\r\nx=\"3\"\r\n[c]\r\nw=\"6\"\r\n");
}

TEST_F(Ini, WrittenTextCannotInjectLines) {
    rt::ini_open("i.ini");
    rt::ini_write_string("s", "k", "x\r\n[evil]\r\nk2=\"1\"");
    rt::ini_write_string("s", "a=b", "refused");
    rt::ini_write_string("s", "[x", "refused");
    rt::ini_write_string("s", " pad", "refused");
    rt::ini_write_string("s]", "k", "refused");
    rt::ini_write_string("s", "", "refused");
    rt::ini_write_string("s", std::string("n\0l", 3), std::string("v\0w", 3));
    rt::ini_close();
    EXPECT_EQ(read("i.ini"), "[s]\r\nk=\"x[evil]k2=\"1\"\"\r\nnl=\"vw\"\r\n");
    rt::ini_open("i.ini");
    EXPECT_FALSE(rt::ini_section_exists("evil"));
    EXPECT_EQ(rt::ini_read_string("s", "k", "-"), "x[evil]k2=\"1\"");
    rt::ini_close();
}

TEST_F(Ini, AFailedSaveKeepsThePreviousFile) {
    ASSERT_TRUE(rt::file_write_all("p.ini", "[s]\r\nk=\"old\"\r\n"));
    rt::ini_open("p.ini");
    rt::ini_write_string("s", "k", "new");
    rt::file_write_fail_at(rt::file_fail_rename);
    rt::ini_close();
    rt::file_write_fail_at(rt::file_fail_none);
    EXPECT_EQ(read("p.ini"), "[s]\r\nk=\"old\"\r\n");
    EXPECT_EQ(listing(), "p.ini");
}

TEST_F(Ini, AnUnreadableFileIsNeverOverwritten) {
    std::filesystem::create_directory(path("dir.ini"));
    rt::ini_open("dir.ini");
    rt::ini_write_string("s", "k", "v");
    rt::ini_close();
    EXPECT_TRUE(std::filesystem::is_directory(path("dir.ini")));
    EXPECT_EQ(listing(), "dir.ini");
}

TEST_F(Ini, NothingOpenGivesDefaults) {
    EXPECT_FALSE(rt::ini_is_open());
    EXPECT_EQ(rt::ini_read_string("s", "k", "d"), "d");
    EXPECT_EQ(rt::ini_read_real("s", "k", 4), 4);
    rt::ini_write_string("s", "k", "v");
    EXPECT_FALSE(rt::ini_section_exists("s"));
    EXPECT_EQ(rt::ini_close(), "");
    EXPECT_EQ(listing(), "");
}

// CR LF, LF and CR alone all end a line: a file saved by any editor reads the same.
TEST_F(Ini, EveryKindOfLineEndReadsAlike) {
    for (const char* end : {"\r\n", "\n", "\r", "\n\r"}) {
        const std::string e = end;
        ASSERT_TRUE(rt::file_write_all("e.ini", "[profile]" + e + "name=\"Zed\"" + e + "; note" + e + "char=2" + e +
                                                    e + "[level0]" + e + "best=7"));
        capture();
        rt::ini_open("e.ini");
        EXPECT_EQ(rt::ini_read_string("profile", "name", "-"), "Zed") << "line end " << int(end[0]);
        EXPECT_EQ(rt::ini_read_real("profile", "char", -1), 2);
        EXPECT_EQ(rt::ini_read_real("level0", "best", -1), 7);
        rt::ini_close();
        EXPECT_TRUE(lines_.empty()) << "not damaged: " << lines_.front();
        lines_.clear();
    }
}

// Comments are the player's: a save keeps them where they stood.
TEST_F(Ini, ASaveKeepsTheComments) {
    ASSERT_TRUE(rt::file_write_all("c.ini", "; my settings\n[graphics]\n# small window\nscale=2\n[audio]\nmusic=50\n"));
    rt::ini_open("c.ini");
    rt::ini_write_string("graphics", "fullscreen", "false");
    rt::ini_close();
    EXPECT_EQ(read("c.ini"),
              "; my settings\r\n[graphics]\r\n# small window\r\nscale=\"2\"\r\nfullscreen=\"false\"\r\n"
              "[audio]\r\nmusic=\"50\"\r\n");
    EXPECT_EQ(listing(), "c.ini") << "nothing was damaged";
}

// A file that read only in part: before its first rewrite it is kept whole beside it, under a
// name that says so and is never reused; the rewrite holds what was sound and the change. The
// damage is said once per file, however often the file is opened.
TEST_F(Ini, ADamagedFileIsKeptWholeBeforeItsFirstRewrite) {
    // A line that starts with NUL bytes, a broken header with its key, a key given twice.
    const std::string damaged = "[profile]\r\n" + std::string(2, '\0') +
                                "name=\"Zed\"\r\nchar=\"2\"\r\n[broken\r\nkey=1\r\n"
                                "[level0]\r\nbest=\"7\"\r\nbest=\"9\"\r\n";
    ASSERT_TRUE(rt::file_write_all("profile.ini", damaged));
    capture();
    for (int open = 0; open < 3; ++open) {  // read at start, read again: nothing is written
        rt::ini_open("profile.ini");
        EXPECT_EQ(rt::ini_read_string("profile", "name", "-"), "-");
        EXPECT_EQ(rt::ini_read_string("profile", "char", "-"), "2");
        EXPECT_EQ(rt::ini_read_string("level0", "best", "-"), "7");
        rt::ini_close();
    }
    EXPECT_EQ(listing(), "profile.ini");
    rt::ini_open("profile.ini");
    rt::ini_write_string("profile", "name", "Ann");
    rt::ini_close();
    EXPECT_EQ(listing(), "profile.ini profile.ini.damaged-1");
    EXPECT_EQ(read("profile.ini.damaged-1"), damaged);
    EXPECT_EQ(read("profile.ini"), "[profile]\r\nchar=\"2\"\r\nname=\"Ann\"\r\n[level0]\r\nbest=\"7\"\r\n");
    int damage_lines = 0, kept_lines = 0;
    for (const std::string& l : lines_) {
        damage_lines += l.find("is damaged") != std::string::npos;
        kept_lines += l.find("kept whole as " + path("profile.ini.damaged-1")) != std::string::npos;
    }
    EXPECT_EQ(damage_lines, 1);
    EXPECT_EQ(kept_lines, 1);

    // Sound now: further saves keep no copies. Damaged again later: a second copy, the first
    // one untouched.
    rt::ini_open("profile.ini");
    rt::ini_write_string("profile", "char", "3");
    rt::ini_close();
    EXPECT_EQ(listing(), "profile.ini profile.ini.damaged-1");
    const std::string again = read("profile.ini") + "junk\r\n";
    ASSERT_TRUE(rt::file_write_all("profile.ini", again));
    rt::ini_open("profile.ini");
    rt::ini_write_string("profile", "char", "4");
    rt::ini_close();
    EXPECT_EQ(listing(), "profile.ini profile.ini.damaged-1 profile.ini.damaged-2");
    EXPECT_EQ(read("profile.ini.damaged-1"), damaged);
    EXPECT_EQ(read("profile.ini.damaged-2"), again);
}

// A damaged file whose copy cannot be kept is not rewritten: nothing of it is lost.
TEST_F(Ini, NoCopyNoRewrite) {
    const std::string damaged = "[s]\r\nk=\"v\"\r\njunk\r\n";
    ASSERT_TRUE(rt::file_write_all("d.ini", damaged));
    for (int n = 1; n < 1000; ++n) std::filesystem::create_directory(path("d.ini.damaged-" + std::to_string(n)));
    rt::ini_open("d.ini");
    rt::ini_write_string("s", "k", "new");
    rt::ini_close();
    EXPECT_EQ(read("d.ini"), damaged);
}

// Far past any size of ours: the start is read as a damaged file. A save keeps the whole file
// aside, once, and writes what the game can use of it: the keys it asked for or wrote while the
// file was open, now or earlier in the run. So the file reads whole afterwards: later saves keep
// no further copies and write a few bytes, not the file's size again.
TEST_F(Ini, AnOversizeFileKeepsWhatTheGameAskedForAndOneCopy) {
    // Unquoted values and LF line ends: written back as they stand, they would come out larger.
    std::string big = "; my settings\n[graphics]\nscale=2\nfullscreen=false\n[audio]\nmusic=50\nsounds=70\n[pad]\n";
    while (big.size() <= (17u << 20)) big += "k" + std::to_string(big.size()) + "=" + std::string(100, 'p') + "\n";
    ASSERT_TRUE(rt::file_write_all("big.ini", big));
    capture();
    rt::ini_open("big.ini");  // the start-up reads
    EXPECT_EQ(rt::ini_read_string("graphics", "scale", "-"), "2");
    EXPECT_EQ(rt::ini_read_real("graphics", "fullscreen", -1), 0);
    EXPECT_FALSE(rt::ini_key_exists("graphics", "missing"));
    rt::ini_close();
    EXPECT_EQ(listing(), "big.ini") << "reading writes nothing";
    rt::ini_open("big.ini");  // a change
    rt::ini_write_string("audio", "music", "60");
    rt::ini_close();
    EXPECT_EQ(listing(), "big.ini big.ini.damaged-1");
    EXPECT_TRUE(read("big.ini.damaged-1") == big);  // compared whole, so a failure prints no 17 MB
    const std::string small = "[graphics]\r\nscale=\"2\"\r\nfullscreen=\"false\"\r\n[audio]\r\nmusic=\"60\"\r\n";
    EXPECT_EQ(read("big.ini").size(), small.size());
    EXPECT_EQ(read("big.ini").substr(0, 200), small);

    rt::ini_open("big.ini");  // sound now
    EXPECT_EQ(rt::ini_read_string("graphics", "scale", "-"), "2");
    rt::ini_write_string("audio", "sounds", "80");
    rt::ini_close();
    EXPECT_EQ(listing(), "big.ini big.ini.damaged-1");
    EXPECT_EQ(read("big.ini"), small + "sounds=\"80\"\r\n");
    int said = 0;
    for (const std::string& l : lines_) said += l.find("is larger than") != std::string::npos;
    EXPECT_EQ(said, 1);
}

// A file just within the size a file is read whole at: a change that would carry it past that
// size is not saved (it would read back cut, as a damaged file), and says so.
TEST_F(Ini, ASaveThatWouldPassTheSizeLimitIsRefused) {
    std::string near = "[s]\n";
    while (near.size() < (16u << 20) - 200) near += "k" + std::to_string(near.size()) + "=" + std::string(100, 'p') + "\n";
    ASSERT_TRUE(rt::file_write_all("near.ini", near));
    capture();
    rt::ini_open("near.ini");
    rt::ini_write_string("s", "k", "v");
    rt::ini_close();
    EXPECT_EQ(listing(), "near.ini");
    EXPECT_TRUE(read("near.ini") == near);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("the change is not saved"), std::string::npos) << lines_[0];
}

// A file made read-only, damaged or not, is left as it is, with no copy kept beside it; the
// change is said not to be saved.
TEST_F(Ini, AReadOnlyFileIsNotSaved) {
    for (const std::string text : {"[s]\r\nk=\"v\"\r\n", "[s]\r\nk=\"v\"\r\njunk\r\n"}) {
        ASSERT_TRUE(rt::file_write_all("ro.ini", text));
        ASSERT_EQ(chmod(path("ro.ini").c_str(), 0444), 0);
        lines_.clear();
        capture();
        rt::ini_open("ro.ini");
        rt::ini_write_string("s", "k", "new");
        rt::ini_close();
        EXPECT_EQ(read("ro.ini"), text);
        EXPECT_EQ(listing(), "ro.ini");
        bool said = false;
        for (const std::string& l : lines_) said |= l.find("read-only") != std::string::npos;
        EXPECT_TRUE(said);
        ASSERT_EQ(chmod(path("ro.ini").c_str(), 0644), 0);
        rt::save_folder_set(folder_);  // a new run: said again
    }
}

// Many sections and keys: every lookup finds the right entry, and a save writes them all back
// in the file's order (the speed of this is measured in the benchmarks).
TEST_F(Ini, ManySectionsKeepTheirOrder) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "[s" + std::to_string(19999 - i) + "]\r\nk=\"" + std::to_string(i) + "\"\r\n";
    ASSERT_TRUE(rt::file_write_all("m.ini", text));
    rt::ini_open("m.ini");
    for (int i = 0; i < 20000; i += 997) EXPECT_EQ(rt::ini_read_real("s" + std::to_string(19999 - i), "k", -1), i);
    rt::ini_section_delete("s5");
    rt::ini_write_string("s19999", "k2", "x");
    rt::ini_write_string("new", "k", "y");
    rt::ini_close();
    std::string want;
    for (int i = 0; i < 20000; ++i) {
        if (19999 - i == 5) continue;
        want += "[s" + std::to_string(19999 - i) + "]\r\nk=\"" + std::to_string(i) + "\"\r\n";
        if (i == 0) want += "k2=\"x\"\r\n";
    }
    want += "[new]\r\nk=\"y\"\r\n";
    EXPECT_EQ(read("m.ini"), want);
}

// A pipe in a file's place: opening does not wait for a writer, nothing is read and nothing is
// saved over it; said once.
TEST_F(Ini, APipeInPlaceOfTheFileIsLeftAlone) {
    ASSERT_EQ(mkfifo(path("p.ini").c_str(), 0600), 0);
    capture();
    for (int i = 0; i < 2; ++i) {
        rt::ini_open("p.ini");
        EXPECT_FALSE(rt::ini_section_exists("s"));
        rt::ini_write_string("s", "k", "v");
        rt::ini_close();
    }
    EXPECT_TRUE(std::filesystem::is_fifo(path("p.ini")));
    EXPECT_EQ(lines_.size(), 1u);
}

}  // namespace
