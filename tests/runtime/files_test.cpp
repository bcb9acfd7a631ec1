#include "runtime/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/debug.h"

#include "runtime/temp_save_folder.h"

namespace {

using Files = TempSaveFolder;

// Sets or clears an environment variable for one scope.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvGuard() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(Files, SaveFolderComesFromTheEnvironmentAndIsCreated) {
    rt::save_folder_set("");
    {
        EnvGuard home("FIREPIT_HOME", (folder_ + "/own/home").c_str());
        EnvGuard xdg("XDG_CONFIG_HOME", (folder_ + "/xdg").c_str());
        EXPECT_EQ(rt::save_folder(), folder_ + "/own/home");
        EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/own/home"));
    }
    {
        EnvGuard home("FIREPIT_HOME", nullptr);
        EnvGuard xdg("XDG_CONFIG_HOME", (folder_ + "/xdg").c_str());
        EXPECT_EQ(rt::save_folder(), folder_ + "/xdg/firepit");
    }
    {
        EnvGuard home("FIREPIT_HOME", "");
        EnvGuard xdg("XDG_CONFIG_HOME", "relative/ignored");
        EnvGuard user("HOME", folder_.c_str());
        EXPECT_EQ(rt::save_folder(), folder_ + "/.config/firepit");
        EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/.config/firepit"));
    }
    rt::save_folder_set(folder_);
    EXPECT_EQ(rt::save_path("a.ini"), folder_ + "/a.ini");
    EXPECT_EQ(rt::save_path("/elsewhere/b.ini"), "/elsewhere/b.ini");
}

TEST_F(Files, WholeFilesExistRenameDelete) {
    std::string text;
    EXPECT_FALSE(rt::file_exists("a.txt"));
    EXPECT_FALSE(rt::file_read_all("a.txt", text));
    const std::string data("line\r\nwith \0 zero", 17);
    ASSERT_TRUE(rt::file_write_all("a.txt", data));
    EXPECT_TRUE(rt::file_exists("a.txt"));
    ASSERT_TRUE(rt::file_read_all(path("a.txt"), text));  // an absolute name works too
    EXPECT_EQ(text, data);

    ASSERT_TRUE(rt::file_write_all("b.txt", "old"));
    EXPECT_TRUE(rt::file_rename("a.txt", "b.txt"));  // replaces the target
    ASSERT_TRUE(rt::file_read_all("b.txt", text));
    EXPECT_EQ(text, data);
    EXPECT_FALSE(rt::file_exists("a.txt"));
    EXPECT_FALSE(rt::file_rename("a.txt", "c.txt"));
    EXPECT_TRUE(rt::file_delete("b.txt"));
    EXPECT_FALSE(rt::file_delete("b.txt"));
    EXPECT_FALSE(rt::file_exists(""));  // the folder itself is no file
    EXPECT_EQ(listing(), "");
}

TEST_F(Files, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    ASSERT_TRUE(rt::file_write_all("save.ini", "old content"));
    for (int step : {rt::file_fail_open, rt::file_fail_write, rt::file_fail_sync, rt::file_fail_rename}) {
        rt::file_write_fail_at(step);
        EXPECT_FALSE(rt::file_write_all("save.ini", std::string(100000, 'n'))) << step;
        rt::file_write_fail_at(rt::file_fail_none);
        std::string text;
        ASSERT_TRUE(rt::file_read_all("save.ini", text));
        EXPECT_EQ(text, "old content") << step;
        EXPECT_EQ(listing(), "save.ini") << step;
    }
    // A write into a folder that does not exist fails the same way.
    EXPECT_FALSE(rt::file_write_all("missing/x.ini", "x"));
    EXPECT_EQ(listing(), "save.ini");
}

TEST_F(Files, TextFilesWriteWholeAtClose) {
    const int live = rt::file_text_live_count();
    const int f = rt::file_text_open_write("t.txt");
    ASSERT_GE(f, 0);
    rt::file_text_write_string(f, "first");
    rt::file_text_writeln(f);
    rt::file_text_write_real(f, 12.5);
    rt::file_text_write_string(f, " -3 x");
    rt::file_text_writeln(f);
    EXPECT_FALSE(rt::file_exists("t.txt"));  // nothing on disk until the close
    rt::file_text_close(f);
    std::string text;
    ASSERT_TRUE(rt::file_read_all("t.txt", text));
    EXPECT_EQ(text, "first\r\n12.50 -3 x\r\n");

    const int a = rt::file_text_open_append("t.txt");
    rt::file_text_write_string(a, "last");
    rt::file_text_close(a);

    const int r = rt::file_text_open_read("t.txt");
    ASSERT_GE(r, 0);
    EXPECT_EQ(rt::file_text_read_string(r), "first");
    EXPECT_EQ(rt::file_text_read_string(r), "");  // still at the end of that line
    rt::file_text_readln(r);
    EXPECT_DOUBLE_EQ(rt::file_text_read_real(r), 12.5);
    EXPECT_EQ(rt::file_text_read_real(r), -3);
    EXPECT_EQ(rt::file_text_read_real(r), 0);  // "x" is no number: stays
    EXPECT_EQ(rt::file_text_read_string(r), " x");
    rt::file_text_readln(r);
    EXPECT_FALSE(rt::file_text_eof(r));
    EXPECT_EQ(rt::file_text_read_string(r), "last");  // a last line without its end
    rt::file_text_readln(r);
    EXPECT_TRUE(rt::file_text_eof(r));
    rt::file_text_readln(r);
    EXPECT_EQ(rt::file_text_read_string(r), "");
    rt::file_text_close(r);
    EXPECT_EQ(rt::file_text_live_count(), live);
}

TEST_F(Files, TextFileErrors) {
    EXPECT_EQ(rt::file_text_open_read("missing.txt"), -1);
    EXPECT_EQ(rt::file_text_open_write("no/such/folder.txt"), -1);
    EXPECT_TRUE(rt::file_text_eof(-1));
    EXPECT_EQ(rt::file_text_read_string(7), "");
    rt::file_text_write_string(7, "x");
    rt::file_text_close(7);

    // Wrong direction: a read handle takes no writes, a write handle gives no reads.
    ASSERT_TRUE(rt::file_write_all("r.txt", "keep"));
    const int r = rt::file_text_open_read("r.txt");
    rt::file_text_write_string(r, "lost");
    rt::file_text_close(r);
    const int w = rt::file_text_open_write("w.txt");
    EXPECT_EQ(rt::file_text_read_string(w), "");
    // The close cannot put the file in place: the old one stays.
    ASSERT_TRUE(rt::file_write_all("w.txt", "previous"));
    rt::file_text_write_string(w, "new");
    rt::file_write_fail_at(rt::file_fail_rename);
    rt::file_text_close(w);
    rt::file_write_fail_at(rt::file_fail_none);
    std::string text;
    ASSERT_TRUE(rt::file_read_all("r.txt", text));
    EXPECT_EQ(text, "keep");
    ASSERT_TRUE(rt::file_read_all("w.txt", text));
    EXPECT_EQ(text, "previous");
    EXPECT_EQ(listing(), "r.txt w.txt");
}

// Saves through a symbolic link replace the file it names, which keeps the permissions the
// player gave it; the link stays a link.
TEST_F(Files, ASaveWritesThroughALinkAndKeepsTheMode) {
    std::filesystem::create_directory(path("real"));
    ASSERT_TRUE(rt::file_write_all("real/profile.ini", "old"));
    ASSERT_EQ(chmod(path("real/profile.ini").c_str(), 0600), 0);
    std::filesystem::create_symlink("real/profile.ini", path("link.ini"));   // relative
    std::filesystem::create_symlink(path("link.ini"), path("chain.ini"));   // absolute, to a link

    ASSERT_TRUE(rt::file_write_all("chain.ini", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(path("chain.ini")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.ini")));
    std::string text;
    ASSERT_TRUE(rt::file_read_all("real/profile.ini", text));
    EXPECT_EQ(text, "new");
    struct stat st {};
    ASSERT_EQ(stat(path("real/profile.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(listing(), "chain.ini link.ini real");

    // A link to a file not made yet makes it there.
    std::filesystem::create_symlink("real/later.ini", path("later.ini"));
    ASSERT_TRUE(rt::file_write_all("later.ini", "made"));
    ASSERT_TRUE(rt::file_read_all("real/later.ini", text));
    EXPECT_EQ(text, "made");
    EXPECT_TRUE(std::filesystem::is_symlink(path("later.ini")));
}

// A file the player made read-only is theirs to keep as it is: a save leaves its bytes, mode
// and owner alone, fails, and says once that nothing saved to it is kept. The owner's write
// permission decides, so this holds when the game runs as root too, who could write it.
TEST_F(Files, AReadOnlyFileIsLeftAlone) {
    std::filesystem::create_directory(path("real"));
    const struct {
        const char* name;  // saved under this name
        const char* file;  // the file it names
        mode_t mode;
    } cases[] = {
        {"settings.ini", "settings.ini", 0444},
        {"profile.ini", "profile.ini", 0400},
        {"run.ini", "run.ini", 0555},
        {"link.ini", "real/linked.ini", 0440},  // through a link, the target's mode counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rt::file_write_all(c.file, "[mine]\r\n"));
        ASSERT_EQ(chmod(path(c.file).c_str(), c.mode), 0);
        if (std::string(c.name) != c.file) std::filesystem::create_symlink(c.file, path(c.name));
        struct stat before {};
        ASSERT_EQ(stat(path(c.file).c_str(), &before), 0);
        std::vector<std::string> lines;
        rt::debug_set_sink([&lines](std::string_view l) { lines.emplace_back(l); });
        EXPECT_TRUE(rt::file_save_refused(c.name));
        EXPECT_FALSE(rt::file_write_all(c.name, "[changed]\r\n"));
        EXPECT_FALSE(rt::file_write_all(c.name, "[changed again]\r\n"));
        rt::debug_set_sink(nullptr);
        std::string text;
        ASSERT_TRUE(rt::file_read_all(c.name, text));
        EXPECT_EQ(text, "[mine]\r\n");
        struct stat after {};
        ASSERT_EQ(stat(path(c.file).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("cannot save " + path(c.file) + ": it is read-only"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("nothing the game saves to it is kept"), std::string::npos) << lines[0];
        if (std::string(c.name) != c.file) EXPECT_TRUE(std::filesystem::is_symlink(path(c.name)));
    }
    EXPECT_EQ(listing(), "link.ini profile.ini real run.ini settings.ini");

    // A file its owner may write is saved as before, keeping its mode, and its owner where we
    // may give it (as root: a run as root must not leave a file its player cannot save).
    ASSERT_TRUE(rt::file_write_all("open.ini", "old"));
    ASSERT_EQ(chmod(path("open.ini").c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) ASSERT_EQ(chown(path("open.ini").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(rt::file_save_refused("open.ini"));
    ASSERT_TRUE(rt::file_write_all("open.ini", "new"));
    struct stat st {};
    ASSERT_EQ(stat(path("open.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, root ? 65534u : geteuid());
    EXPECT_EQ(st.st_gid, root ? 65534u : getegid());
}

// A temporary file left by a crash, under the very name a later run would pick (a process id
// repeats in containers), never blocks a save: another name is taken, and the leftovers of runs
// that are gone are removed. A fresh one of a live program sharing the folder is left alone.
TEST_F(Files, LeftoverTemporaryFilesNeitherBlockSavesNorStay) {
    const std::string mine = "save.ini.tmp-" + std::to_string(getpid()) + "-";
    const auto leave = [this](const std::string& name) { std::ofstream(path(name)) << "half a file"; };
    rt::file_temp_counter_set(0);
    for (int n = 1; n <= 5; ++n) leave(mine + std::to_string(n));
    leave("save.ini.tmp-999999999-1");  // a process that is gone
    leave("save.ini.tmp-1-1");          // a live one's, fresh
    leave("save.ini.tmp-1-2");          // a live one's, but far too old to be in progress
    const auto hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(path("save.ini.tmp-1-2"), hour_ago);

    ASSERT_TRUE(rt::file_write_all("save.ini", "saved"));
    std::string text;
    ASSERT_TRUE(rt::file_read_all("save.ini", text));
    EXPECT_EQ(text, "saved");
    EXPECT_EQ(listing(), "save.ini save.ini.tmp-1-1");

    // Leftovers that turn up later are not looked for again, but never collide.
    rt::file_temp_counter_set(0);
    for (int n = 1; n <= 5; ++n) leave(mine + std::to_string(n));
    ASSERT_TRUE(rt::file_write_all("save.ini", "saved again"));
    ASSERT_TRUE(rt::file_read_all("save.ini", text));
    EXPECT_EQ(text, "saved again");
    std::filesystem::remove(path("save.ini.tmp-1-1"));
    for (int n = 1; n <= 5; ++n) std::filesystem::remove(path(mine + std::to_string(n)));
    EXPECT_EQ(listing(), "save.ini");
}

// A pipe, a device or a folder where a file should be: reads refuse it at once (never waiting
// for a writer), saves leave it alone, and it is said once, not at every save.
TEST_F(Files, WhatIsNotARegularFileIsRefusedOnce) {
    ASSERT_EQ(mkfifo(path("pipe.ini").c_str(), 0600), 0);
    std::vector<std::string> lines;
    rt::debug_set_sink([&lines](std::string_view l) { lines.emplace_back(l); });
    std::string text, why;
    EXPECT_EQ(rt::file_read(path("pipe.ini"), text, 100, why), rt::FileRead::not_regular);
    EXPECT_EQ(rt::file_read("/dev/zero", text, 100, why), rt::FileRead::not_regular);
    EXPECT_EQ(rt::file_read(folder_, text, 100, why), rt::FileRead::not_regular);
    EXPECT_FALSE(rt::file_read_all("pipe.ini", text));
    EXPECT_FALSE(rt::file_write_all("pipe.ini", "x"));
    EXPECT_FALSE(rt::file_write_all("pipe.ini", "x"));
    EXPECT_FALSE(rt::file_exists("pipe.ini"));
    rt::debug_set_sink(nullptr);
    EXPECT_TRUE(std::filesystem::is_fifo(path("pipe.ini")));
    EXPECT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(listing(), "pipe.ini");
}

// A file is read up to its limit and no further: past it the caller gets the start and knows.
TEST_F(Files, ReadsStopAtTheirLimit) {
    ASSERT_TRUE(rt::file_write_all("big.txt", std::string(1000, 'b')));
    std::string text, why;
    EXPECT_EQ(rt::file_read("big.txt", text, 1000, why), rt::FileRead::ok);
    EXPECT_EQ(text.size(), 1000u);
    EXPECT_EQ(rt::file_read("big.txt", text, 999, why), rt::FileRead::too_large);
    EXPECT_EQ(text.size(), 999u);
    EXPECT_NE(why.find("larger than 999 bytes"), std::string::npos) << why;
    EXPECT_EQ(rt::file_read("none.txt", text, 10, why), rt::FileRead::missing);
}

// A save folder that cannot be made or written to is said once, plainly, however many saves
// follow; each save still fails and keeps nothing half-written.
TEST_F(Files, AnUnwritableSaveFolderIsReportedOnce) {
    ASSERT_TRUE(rt::file_write_all("plain", "a file, where the folder should go"));
    rt::save_folder_set(path("plain/firepit"));
    std::vector<std::string> lines;
    rt::debug_set_sink([&lines](std::string_view l) { lines.emplace_back(l); });
    for (const char* name : {"settings.ini", "controls.ini", "profile.ini", "profile.ini"}) {
        EXPECT_FALSE(rt::file_write_all(name, "x"));
    }
    EXPECT_EQ(rt::file_text_open_write("controls.ini"), -1);
    rt::debug_set_sink(nullptr);
    rt::save_folder_set(folder_);
    ASSERT_EQ(lines.size(), 1u) << lines.back();
    EXPECT_NE(lines[0].find("cannot save files in " + path("plain/firepit")), std::string::npos) << lines[0];
}

}  // namespace
