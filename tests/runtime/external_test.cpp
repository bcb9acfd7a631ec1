// External functions: registered stand-ins, and shared libraries found beside the program or
// on the library path; anything else is reported and calls to it give 0.
#include "runtime/external.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/debug.h"

namespace rt {
namespace {

class External : public ::testing::Test {
  protected:
    void SetUp() override {
        external_clear();
        debug_set_sink([this](std::string_view l) { lines.emplace_back(l); });
    }
    void TearDown() override {
        // The sink holds this fixture's pointer, so it is taken off before the fixture and its
        // lines go away.
        debug_set_sink(nullptr);
        external_clear();
    }
    std::vector<std::string> lines;
};

TEST_F(External, AMissingLibraryIsReportedAndItsCallsGiveZero) {
    EXPECT_EQ(external_library_path("nosuchlib.dll"), "");
    const int h = external_define("nosuchlib.dll", "DownloadFile", dll_stdcall, ty_real, 2,
                                  {ty_string, ty_string});
    EXPECT_EQ(h, -1);
    ASSERT_EQ(lines.size(), 1u) << "a non-fatal error, and the program goes on";
    EXPECT_NE(lines[0].find("nosuchlib.dll"), std::string::npos);
    // Both a failed define's -1 and a number that no define here returned go through external_call
    // without harm and give 0.
    EXPECT_EQ(external_call(h, {std::string("http://example.invalid/"), std::string("r.txt")}), 0);
    EXPECT_EQ(external_call(7), 0);
}

TEST_F(External, ARegisteredStandInIsCalledWithTheArguments) {
    std::vector<ExternalValue> got;
    external_register("downloaddll.dll", "DownloadFile", [&](const auto& args) {
        // Copied, since the checks below run after the call has returned.
        got = args;
        return 3.0;
    });
    const int h = external_define("downloaddll.dll", "DownloadFile", dll_stdcall, ty_real, 2,
                                  {ty_string, ty_string});
    ASSERT_GE(h, 0);
    // The argument types are left out this time, and the handle is still the same.
    EXPECT_EQ(external_define("downloaddll.dll", "DownloadFile", dll_stdcall, ty_real, 2), h)
        << "defined anew on every use: one handle";
    EXPECT_EQ(external_call(h, {std::string("u"), 2.5}), 3.0);
    EXPECT_EQ(got, (std::vector<ExternalValue>{std::string("u"), 2.5}));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(external_define("downloaddll.dll", "Other", dll_stdcall, ty_real, 0), -1);
}

// The probe library is built beside this test program as "extprobe.so".
TEST_F(External, ALibraryBesideTheProgramIsLoadedByItsGameName) {
    EXPECT_NE(external_library_path("extprobe.dll"), "");
    const int none = external_define("extprobe.dll", "probe_none", dll_stdcall, ty_real, 0);
    ASSERT_GE(none, 0);
    EXPECT_EQ(external_call(none), 42);
    // Handles are given out in sequence, so none + 1 means a new entry was made and the first was
    // not reused.
    EXPECT_EQ(external_define("extprobe.so", "probe_none", dll_cdecl, ty_real, 0), none + 1)
        << "another name of the library is another function";
    EXPECT_TRUE(lines.empty());
}

TEST_F(External, ArgumentsGoAsDeclared) {
    const int mix = external_define("extprobe.dll", "probe_mix", dll_cdecl, ty_real, 4,
                                    {ty_string, ty_real, ty_string, ty_real});
    ASSERT_GE(mix, 0);
    // The sum is 3 * 1000 + 2.5 * 100 + 2 * 10 + 7, with 3 and 2 the lengths of the strings, so an
    // argument lost or out of place changes the result.
    EXPECT_EQ(external_call(mix, {std::string("abc"), 2.5, std::string("de"), 7.0}), 3277);
    EXPECT_EQ(external_call(mix, {std::string("abc")}), 3000) << "missing ones are 0 and \"\"";
    const int text = external_define("extprobe.dll", "probe_text", dll_cdecl, ty_real, 1,
                                     {ty_string});
    EXPECT_EQ(external_call(text, {12.0}), 1) << "a real given for a string goes as its text";
    EXPECT_EQ(external_call(text, {2.5}), 2);
    EXPECT_TRUE(lines.empty());
}

TEST_F(External, WhatCannotBeCalledIsRefusedAtTheDefine) {
    struct Case {
        const char* what;
        const char* name;
        int restype, argc;
    };
    // Other tests define probe_none and probe_mix with success, so in the last two cases the name
    // is not what is refused.
    for (const Case& c : {Case{"no such function", "probe_nothing", ty_real, 0},
                          Case{"a string result", "probe_none", ty_string, 0},
                          Case{"too many arguments", "probe_mix", ty_real, 5}}) {
        SCOPED_TRACE(c.what);
        // The sink keeps adding to lines, so without this the count of one report would hold for
        // the first case alone.
        lines.clear();
        EXPECT_EQ(external_define("extprobe.dll", c.name, dll_cdecl, c.restype, c.argc), -1);
        EXPECT_EQ(lines.size(), 1u);
    }
}

}  // namespace
}  // namespace rt
