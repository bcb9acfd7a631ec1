#include "runtime/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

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

}  // namespace
