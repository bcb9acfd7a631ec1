// The whole program, run as a process: headless runs, the command line, input scripts.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace {

using e2e::Outcome;
using e2e::read_file;
using e2e::run;
using Program = e2e::ProgramTest;

// The runner takes DISPLAY and WAYLAND_DISPLAY out of the child's environment, so status 0 here
// means the headless run opened no window on the tester's own desktop.
TEST_F(Program, RunsAHundredHeadlessStepsWithoutADisplay) {
    const Outcome o = run({"--headless", "--steps", "100", "--unpaced"}, home);
    EXPECT_EQ(o.status, 0) << o.err;
}

// Zero is the lowest count --steps takes, and -profile is the one option here with a single dash.
// It names a file that this test never creates.
TEST_F(Program, ZeroStepsAndTheGamesOwnOptionsAreFine) {
    const Outcome o =
        run({"-profile", "someone.ini", "--headless", "--steps", "0", "--virtual-clock"}, home);
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(Program, HelpPrintsTheUsage) {
    const Outcome o = run({"--help"}, home);
    // The usage asked for goes to standard output, which is why the searches below read o.out; the
    // usage that follows a mistake is looked for in o.err.
    EXPECT_EQ(o.status, 0) << o.err;
    // Every option of the README's table, and the game's own parameter.
    for (const char* option : {"--headless", "--input FILE", "--steps N", "--unpaced", "--virtual-clock",
                               "--trace FILE", "--screenshot STEP FILE", "--audio FILE", "-profile FILE"}) {
        // The option and its placeholder must appear exactly as spelled here, with a single space
        // between them, so a change to the layout of the usage text has to be made here too.
        EXPECT_NE(o.out.find(option), std::string::npos) << option << " missing from:\n" << o.out;
    }
    // Every kind of line of the README's input scripts.
    for (const char* kind : {"STEP down|up KEY", "STEP text CHARS", "STEP wait TEXT",
                             "STEP screenshot FILE", "STEP end", "STEP frames"}) {
        EXPECT_NE(o.out.find(kind), std::string::npos) << kind << " missing from:\n" << o.out;
    }
}

TEST_F(Program, BadOptionsAreRefusedWithAClearMessage) {
    const std::string bad_script = file("bad.txt", "0 down a\n# fine\n3 down nokey\n");
    // Nothing ever opens the other end of this pipe, so a plain blocking open of it would hang.
    // The runner's alarm would then end the program with 128 + SIGALRM = 142 instead of the 2
    // expected below.
    ASSERT_EQ(mkfifo((home + "/fifo").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        // Only a part of standard error has to match, so some rows give the full wording and
        // others just its start.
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
        // An unknown option, and a value left out before the next option.
        {{"--headless", "--stepz", "5"}, "unknown option --stepz"},
        {{"--headless", "--screenshot", "5", "--headless"}, "--screenshot needs a file after the step"},
        {{"--headless", "--trace", "--unpaced"}, "--trace needs a file"},
        {{"--headless", "--screenshot", "0", ""}, "--screenshot needs a file after the step"},
        {{"--headless", "--input", ""}, "--input needs a file"},
        // What is not a regular file, or is far too large, is refused, not waited on for ever.
        {{"--headless", "--input", home + "/fifo"}, "not a regular file"},
        {{"--headless", "--input", "/dev/zero"}, "not a regular file"},
        {{"--headless", "--input", home}, "not a regular file"},
        {{"--headless", "--trace", home + "/fifo"}, "a named pipe that no program reads from"},
    };
    // Each row starts its own process in the same save folder. The checks are EXPECTs, so one
    // wrong row does not hide the rows after it.
    for (const auto& c : cases) {
        const Outcome o = run(c.args, home);
        // Status 2 is for a command line or script that is refused; a run that starts and then
        // fails to write its screenshot ends with 1.
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << "got: " << o.err;
    }
    // A mistake in the options comes with the usage.
    const Outcome o = run({"--fullscreen"}, home);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("usage: firepit"), std::string::npos) << o.err;
}

TEST_F(Program, AnInputScriptPastItsSizeIsRefused) {
    const std::string big = home + "/big.txt";
    {
        // The inner block closes the stream, so the whole file is on disk before the program reads
        // it.
        std::ofstream out(big, std::ios::binary);
        // 1023 characters and the newline make 1024 bytes a line, so 17 * 1024 lines are exactly
        // 17 MiB. As every line is a comment, the size is the only reason to refuse the script.
        const std::string line(1023, '#');
        for (int i = 0; i < 17 * 1024; ++i) out << line << '\n';  // 17 MiB of comments
    }
    const Outcome o = run({"--headless", "--input", big, "--steps", "1"}, home);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("is larger than"), std::string::npos) << o.err;
}

TEST_F(Program, TheSameScriptGivesTheSameTrace) {
    const std::string script =
        file("in.txt", "1 down enter\n2 up enter\n3 text hello\n5 down escape\n");
    const std::string a = home + "/a.trace", b = home + "/b.trace";
    // The two command lines differ only in the trace's name, and both runs use the same save
    // folder.
    for (const std::string& trace : {a, b}) {
        const Outcome o = run({"--headless", "--input", script, "--steps", "60", "--unpaced",
                               "--virtual-clock", "--trace", trace},
                              home);
        ASSERT_EQ(o.status, 0) << o.err;
    }
    EXPECT_EQ(read_file(a), read_file(b));
}

// The first frame's line, once a run: with the real clock it says when, on the clock every
// program here reads (the start-up benchmark times start-up by it); with the virtual clock it
// holds nothing that could differ between two runs.
TEST_F(Program, TheTraceSaysOnceWhenTheFirstFrameIsOut) {
    // steady_clock counts from the same start in every process on the machine, so these readings
    // can be compared with the time the program writes.
    const auto now = [] {
        return std::chrono::duration<double>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    for (const bool virtual_clock : {true, false}) {
        SCOPED_TRACE(virtual_clock ? "virtual clock" : "real clock");
        const std::string trace = home + (virtual_clock ? "/virtual.trace" : "/real.trace");
        std::vector<std::string> args{"--headless", "--steps", "3", "--unpaced", "--trace", trace};
        if (virtual_clock) args.push_back("--virtual-clock");
        const double before = now();
        const Outcome o = run(args, home);
        const double after = now();
        ASSERT_EQ(o.status, 0) << o.err;
        const std::string text = read_file(trace);
        std::vector<std::string> first;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test.
            if (l.rfind("first frame", 0) == 0) first.push_back(l);
        }
        // This has to stop the test on failure, because first[0] is read below.
        ASSERT_EQ(first.size(), 1u) << text;
        if (virtual_clock) {
            EXPECT_EQ(first[0], "first frame presented");
            continue;
        }
        const std::string head = "first frame presented at ", tail = " s on the monotonic clock";
        ASSERT_EQ(first[0].rfind(head, 0), 0u) << first[0];
        ASSERT_TRUE(first[0].ends_with(tail)) << first[0];
        // What stands between head and tail, both 25 characters long: for a time of 12.5 the line
        // has 54 characters, and 54 - 25 - 25 leaves the 4 of the number.
        const std::string number =
            first[0].substr(head.size(), first[0].size() - head.size() - tail.size());
        // stod would accept a sign or an exponent and silently ignore trailing text, so other
        // characters are ruled out first.
        ASSERT_EQ(number.find_first_not_of("0123456789."), std::string::npos) << first[0];
        const double at = std::stod(number);
        // The time must lie between the readings taken around the whole process; the microsecond
        // on either side allows for rounding in the printed number.
        EXPECT_GE(at, before - 1e-6);
        EXPECT_LE(at, after + 1e-6);
    }
}

TEST_F(Program, ScreenshotsAreSavedAtTheirSteps) {
    const std::string a = home + "/a.png", b = home + "/b.png";
    // Step 9 lies past the 5 steps of the run: its screenshot is never taken, and that is no
    // error.
    const Outcome o = run({"--headless", "--steps", "5", "--unpaced", "--screenshot", "1", a,
                           "--screenshot", "3", b, "--screenshot", "9", home + "/never.png"},
                          home);
    ASSERT_EQ(o.status, 0) << o.err;
    for (const std::string& png : {a, b}) {
        // The eight bytes every PNG file starts with; the picture itself is not decoded here.
        EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n") << png;
    }
    // read_file gives an empty string for a file that does not exist.
    EXPECT_EQ(read_file(home + "/never.png"), "");
}

TEST_F(Program, AScreenshotThatCannotBeWrittenFailsTheRun) {
    const Outcome o = run({"--headless", "--steps", "2", "--unpaced", "--screenshot", "0",
                           home + "/no/such/folder/a.png"},
                          home);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot write the screenshot"), std::string::npos) << o.err;
}

// `make play` on a machine with no display says so before it installs or builds anything, in
// the program's own words; with --headless it goes on to build (not run here).
TEST_F(Program, MakePlayWithoutADisplaySaysSoBeforeBuilding) {
    // The folder is only named here, not created, so finding it at the end would mean that make
    // had begun to build.
    const std::string build = home + "/build";
    // Clearing the MAKE variables keeps a make that runs these tests from passing its flags down,
    // and clearing SDL_VIDEODRIVER keeps a preset video driver from standing in for the display.
    // This command does not go through the runner and its alarm, so timeout sets the limit.
    const std::string command = std::string("cd '") + FIREPIT_SOURCE_DIR +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u MAKEFLAGS "
                                "-u MAKELEVEL -u MFLAGS timeout 60 make -s play JOBS=1 BUILD='" +
                                build + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // pclose waits for the shell and gives its wait status, which is nonzero for a failed exit and
    // for a death by signal alike.
    const int status = pclose(p);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("firepit: cannot open the window: no display"), std::string::npos) << out;
    EXPECT_NE(out.find("run with --headless"), std::string::npos) << out;
    struct stat st{};
    EXPECT_NE(stat(build.c_str(), &st), 0) << "make play built before saying there is no display";
}

}  // namespace
