#include "lockstep/helpers.h"
#include "lockstep/launch_path.h"

#include <gtest/gtest.h>

#include "runtime/real.h"
#include "runtime/system.h"

namespace {

TEST(Cycle, WrapsIntoTheRange) {
    rt::math_set_epsilon(0.00001);  // as the library's start-up leaves it
    struct Case { double v, lo, hi, want; };
    const Case cases[] = {
        {5, 0, 5, 0}, {-1, 0, 5, 4}, {7, 0, 5, 2}, {-0.5, 0, 3, 2.5}, {2, 0, 5, 2},
        {3, 3, 3, 3},  // an empty range gives lo, not NaN
        {12, 10, 13, 12}, {9, 10, 13, 12},
        {-0.000001, 0, 5, -0.000001},  // within the epsilon below lo: left as it is
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(cycle(c.v, c.lo, c.hi), c.want) << c.v << " in " << c.lo << ".." << c.hi;
    }
}

TEST(LaunchPath, IdsAndClipboardLines) {
    struct Case {
        std::vector<std::string> args;
        int id;
        std::string clipboard;  // "" when untouched
    };
    const Case cases[] = {
        {{"game"}, 0, ""},
        {{"game", "-id2"}, 2, ""},
        {{"game", "-id2", "-id5"}, 5, ""},
        {{"game", "-profile", "my-idea.ini"}, 0, ""},      // contains "-id" but is no id
        {{"game", "-idle"}, 0, ""},
        {{"game", "x-id5"}, 0, ""},  // the id must lead
        {{"Runner.exe", "-game", "a b"}, 0, "Runner.exe -game \"a b\" -id1"},
        {{"Runner.exe", "-id2", "x"}, 2, "Runner.exe x -id3"},
        {{"Runner.exe", "x", "Runner.exe", "x"}, 0, "Runner.exe x -id1"},  // doubled list
        {{"Runner.exe", "-idea", "-id"}, 0, "Runner.exe -idea -id -id1"},
    };
    for (const Case& c : cases) {
        rt::clipboard_set_text("");
        rt::parameters_set(c.args);
        EXPECT_EQ(dp_copy_path(), c.id) << c.args.back();
        EXPECT_EQ(rt::clipboard_get_text(), c.clipboard) << c.args.back();
    }
    rt::parameters_set({});
}

}  // namespace
