/*
 * Checks where debug messages and errors go: to the sink, to the trace file, and for fatal errors
 * on to the exit hook. The fixture replaces the sink and the hook with recorders, so a test reads
 * back what was reported in order.
 */
#include "runtime/debug.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Captures debug lines and fatal exits for one test, and puts the defaults back after it.
class DebugCapture : public ::testing::Test {
protected:
    void SetUp() override {
        rt::debug_set_sink([this](std::string_view line) { lines.emplace_back(line); });
        // Recording the status instead of ending the process lets a fatal error return to the
        // test.
        rt::debug_set_exit_hook([this](int status) { exits.push_back(status); });
    }
    void TearDown() override {
        // The sink and hook capture this fixture, so they must be replaced before it is destroyed.
        rt::debug_set_trace_file("");
        rt::debug_set_sink({});
        rt::debug_set_exit_hook({});
    }
    std::vector<std::string> lines;
    std::vector<int> exits;
};

TEST_F(DebugCapture, NonFatalErrorWritesALineAndReturns) {
    rt::show_error("something odd", false);
    rt::show_debug_message("note");
    EXPECT_EQ(lines, (std::vector<std::string>{"something odd", "note"}));
    EXPECT_TRUE(exits.empty());
}

TEST_F(DebugCapture, FatalErrorWritesTheLineThenExitsWithOne) {
    rt::show_error("cannot go on", true);
    EXPECT_EQ(lines, (std::vector<std::string>{"cannot go on"}));
    EXPECT_EQ(exits, (std::vector<int>{1}));
}

TEST_F(DebugCapture, TraceFileIsAppendedLineByLine) {
    // Process id and test name keep test runs side by side out of each other's directory.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
        ("fp_debug_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "trace.txt").string();
    { std::ofstream(path) << "earlier\n"; }

    rt::debug_set_trace_file(path);
    rt::show_debug_message("first");
    rt::show_error("second", false);
    // Flushed per line: readable before the file is closed.
    std::stringstream read;
    read << std::ifstream(path).rdbuf();
    EXPECT_EQ(read.str(), "earlier\nfirst\nsecond\n");
    EXPECT_EQ(lines.size(), 2u);

    // The parent directory does not exist, so opening fails, and that is reported as a third line
    // in the sink.
    rt::debug_set_trace_file((dir / "missing" / "trace.txt").string());
    // Stops here on a mismatch, since back() needs a line to read.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines.back().find("cannot open the trace file"), std::string::npos);
    rt::debug_set_trace_file("");
    std::filesystem::remove_all(dir);
}

}  // namespace
