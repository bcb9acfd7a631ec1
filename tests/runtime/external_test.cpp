// External functions: only registered stand-ins can be defined; anything else is reported and
// calls to it give 0.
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
        debug_set_sink(nullptr);
        external_clear();
    }
    std::vector<std::string> lines;
};

TEST_F(External, AMissingLibraryIsReportedAndItsCallsGiveZero) {
    const int h = external_define("downloaddll.dll", "DownloadFile", dll_stdcall, ty_real, 2,
                                  {ty_string, ty_string});
    EXPECT_EQ(h, -1);
    ASSERT_EQ(lines.size(), 1u) << "a non-fatal error, and the program goes on";
    EXPECT_NE(lines[0].find("downloaddll.dll"), std::string::npos);
    EXPECT_EQ(external_call(h, {std::string("http://example.invalid/"), std::string("r.txt")}), 0);
    EXPECT_EQ(external_call(7), 0);
}

TEST_F(External, ARegisteredStandInIsCalledWithTheArguments) {
    std::vector<ExternalValue> got;
    external_register("downloaddll.dll", "DownloadFile", [&](const auto& args) {
        got = args;
        return 3.0;
    });
    const int h = external_define("downloaddll.dll", "DownloadFile", dll_stdcall, ty_real, 2,
                                  {ty_string, ty_string});
    ASSERT_GE(h, 0);
    EXPECT_EQ(external_define("downloaddll.dll", "DownloadFile", dll_stdcall, ty_real, 2), h)
        << "defined anew on every use: one handle";
    EXPECT_EQ(external_call(h, {std::string("u"), 2.5}), 3.0);
    EXPECT_EQ(got, (std::vector<ExternalValue>{std::string("u"), 2.5}));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(external_define("downloaddll.dll", "Other", dll_stdcall, ty_real, 0), -1);
}

}  // namespace
}  // namespace rt
