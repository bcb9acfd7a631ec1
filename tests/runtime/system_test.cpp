/*
 * Checks the program's parameters, the clipboard and the platform number. Parameters and clipboard
 * are global state, so their tests empty them at the end for whatever runs next.
 */
#include "runtime/system.h"

#include <gtest/gtest.h>

namespace {

TEST(System, ParametersByIndexFromTheProgramPath) {
    rt::parameters_set({"/opt/firepit/firepit", "-profile", "two words"});
    EXPECT_EQ(rt::parameter_count(), 3);
    EXPECT_EQ(rt::parameter_string(0), "/opt/firepit/firepit");
    EXPECT_EQ(rt::parameter_string(2), "two words");
    // An index outside the list gives empty text; with no parameters that includes index 0.
    EXPECT_EQ(rt::parameter_string(3), "");
    EXPECT_EQ(rt::parameter_string(-1), "");
    rt::parameters_set({});
    EXPECT_EQ(rt::parameter_count(), 0);
    EXPECT_EQ(rt::parameter_string(0), "");
}

struct FakeClipboard : rt::ClipboardBackend {
    std::string text = "from the desktop";
    void set(const std::string& t) override { text = t; }
    std::string get() override { return text; }
};

TEST(System, ClipboardInMemoryUntilABackendTakesOver) {
    rt::clipboard_set_text("");
    EXPECT_FALSE(rt::clipboard_has_text());
    rt::clipboard_set_text("héllo");
    EXPECT_TRUE(rt::clipboard_has_text());
    EXPECT_EQ(rt::clipboard_get_text(), "héllo");

    FakeClipboard backend;
    // The backend is a local passed by pointer, so it has to be taken out again before the test
    // returns.
    rt::clipboard_set_backend(&backend);
    EXPECT_EQ(rt::clipboard_get_text(), "from the desktop");
    rt::clipboard_set_text("copied");
    EXPECT_EQ(backend.text, "copied");
    rt::clipboard_set_backend(nullptr);
    // The text set before the backend came is still in memory, untouched by "copied".
    EXPECT_EQ(rt::clipboard_get_text(), "héllo");
    rt::clipboard_set_text("");
}

TEST(System, OsIsLinux) { EXPECT_EQ(rt::os_type(), 6); }

}  // namespace
