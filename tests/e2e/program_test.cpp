// The whole program, run as a process: headless runs, the command line, input scripts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs the program with a fresh save folder and no display; collects standard error.
Outcome run(const std::vector<std::string>& args, const std::string& home) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        setenv("FIREPIT_HOME", home.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(FIREPIT_BINARY));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FIREPIT_BINARY, argv.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    Outcome out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0)
        out.err.append(buf, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/firepit-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + home + "'").c_str()); }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = home + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string home;
};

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

}  // namespace
