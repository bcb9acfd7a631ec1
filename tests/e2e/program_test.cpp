// The whole program, run as a process: headless runs, the command line, input scripts.
#include "e2e/program_runner.h"

namespace {

using e2e::Outcome;
using e2e::read_file;
using e2e::run;
using Program = e2e::ProgramTest;

TEST_F(Program, RunsAHundredHeadlessStepsWithoutADisplay) {
    const Outcome o = run({"--headless", "--steps", "100", "--unpaced"}, home);
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(Program, ZeroStepsAndTheGamesOwnOptionsAreFine) {
    const Outcome o =
        run({"-profile", "someone.ini", "--headless", "--steps", "0", "--virtual-clock"}, home);
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(Program, BadOptionsAreRefusedWithAClearMessage) {
    const std::string bad_script = file("bad.txt", "0 down a\n# fine\n3 down nokey\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--headless", "--steps", "abc"},
         "--steps needs a whole number of steps, 0 or more, not \"abc\""},
        {{"--headless", "--steps", "-5"}, "--steps needs a whole number"},
        {{"--headless", "--steps"}, "--steps needs a number of steps"},
        {{"--headless", "--trace"}, "--trace needs a file"},
        {{"--headless", "--screenshot", "x", "a.png"}, "--screenshot needs a step number"},
        {{"--headless", "--input", home + "/missing.txt"},
         "bad input script: cannot read the input script"},
        {{"--input", bad_script}, "--input drives the keyboard of a headless run"},
        {{"--audio", home + "/a.wav"}, "--audio records the sound of a headless run"},
        {{"--headless", "--audio"}, "--audio needs a file"},
        {{"--headless", "--input", bad_script},
         "bad input script: " + bad_script + ":3: unknown key \"nokey\""},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args, home);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << "got: " << o.err;
    }
}

TEST_F(Program, TheSameScriptGivesTheSameTrace) {
    const std::string script =
        file("in.txt", "1 down enter\n2 up enter\n3 text hello\n5 down escape\n");
    const std::string a = home + "/a.trace", b = home + "/b.trace";
    for (const std::string& trace : {a, b}) {
        const Outcome o = run({"--headless", "--input", script, "--steps", "60", "--unpaced",
                               "--virtual-clock", "--trace", trace},
                              home);
        ASSERT_EQ(o.status, 0) << o.err;
    }
    EXPECT_EQ(read_file(a), read_file(b));
}

TEST_F(Program, ScreenshotsAreSavedAtTheirSteps) {
    const std::string a = home + "/a.png", b = home + "/b.png";
    const Outcome o = run({"--headless", "--steps", "5", "--unpaced", "--screenshot", "1", a,
                           "--screenshot", "3", b, "--screenshot", "9", home + "/never.png"},
                          home);
    ASSERT_EQ(o.status, 0) << o.err;
    for (const std::string& png : {a, b}) {
        EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n") << png;
    }
    EXPECT_EQ(read_file(home + "/never.png"), "");
}

TEST_F(Program, AScreenshotThatCannotBeWrittenFailsTheRun) {
    const Outcome o = run({"--headless", "--steps", "2", "--unpaced", "--screenshot", "0",
                           home + "/no/such/folder/a.png"},
                          home);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot write the screenshot"), std::string::npos) << o.err;
}

}  // namespace
