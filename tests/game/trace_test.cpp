// The shared trace helpers.
#include "game/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/debug.h"

namespace {

// The blank also follows the last argument, and a call without arguments still gives one empty
// line. Whole numbers print bare, while 2.5 gets two decimals.
TEST(TraceHelpers, EveryArgumentIsFollowedByOneBlank) {
    std::vector<std::string> lines;
    rt::debug_set_sink([&](std::string_view l) { lines.emplace_back(l); });
    trace();
    trace("x");
    trace("a", 1, 2.5);
    traceline("only");
    // The sink refers to the local vector, so it has to be removed before the test returns.
    rt::debug_set_sink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"", "x ", "a 1 2.50 ", "only "}));
}

// The condition holds only above 0.5, so exactly 0.5 picks the last value. With three arguments
// tracecall returns the second; with one or none it returns nothing.
TEST(TraceHelpers, TernAndTracecall) {
    EXPECT_EQ(tern(0.5, 1, 2), 2);
    EXPECT_EQ(tern(0.6, 1, 2), 1);
    EXPECT_EQ(tern(1, std::string("a"), "b"), "a");
    EXPECT_EQ(tracecall(7, 8, 9), 8);
    static_assert(std::is_void_v<decltype(tracecall(7))>);
    static_assert(std::is_void_v<decltype(tracecall())>);
}

TEST(TraceHelpers, QuotedTextsAreCutAtSixtyCharacters) {
    const std::string sixty(60, 'a');
    EXPECT_EQ(trace_quote(""), "\"\"");
    EXPECT_EQ(trace_quote(sixty), "\"" + sixty + "\"");
    EXPECT_EQ(trace_quote(sixty + "b"), "\"" + sixty + "\"...");
    // Characters, not bytes: a two-byte letter is never split.
    std::string wide;
    // That is 61 letters in 122 bytes; keeping 60 letters leaves 120 bytes, where a cut at 60
    // bytes would leave only 30 letters.
    for (int i = 0; i < 61; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(trace_quote(wide), "\"" + wide.substr(0, 120) + "\"...");
    // Control characters cannot reach the terminal.
    EXPECT_EQ(trace_quote("\x1b[2Jx\ty\x7f"), "\"?[2Jx?y?\"");
}

}  // namespace
