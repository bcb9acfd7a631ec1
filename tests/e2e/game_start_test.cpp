// The real program from a clean save folder: a first run that asks a name, writes the control
// schemes and the profile and reaches the main menu; a returning player; -profile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs the program headless on the virtual clock with a save folder of its own.
Outcome run(std::vector<std::string> args, const std::string& home) {
    args.insert(args.begin(), {"--headless", "--unpaced", "--virtual-clock"});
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

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The screenshots are PNGs of stored (uncompressed) blocks: enough of a reader for them.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const { return rgb.at(static_cast<size_t>(y) * width + x); }
};
std::uint32_t be32(const std::string& s, size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) |
           (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}
Picture load_png(const std::string& path) {
    const std::string png = slurp(path);
    Picture p;
    std::string idat;
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const std::uint32_t len = be32(png, pos);
        const std::string type = png.substr(pos + 4, 4);
        if (type == "IHDR") {
            p.width = static_cast<int>(be32(png, pos + 8));
            p.height = static_cast<int>(be32(png, pos + 12));
        } else if (type == "IDAT") {
            idat += png.substr(pos + 8, len);
        }
        pos += 12 + len;
    }
    std::string raw;
    for (size_t z = 2; z + 5 <= idat.size();) {
        const bool last = idat[z] & 1;
        const size_t n = std::uint8_t(idat[z + 1]) | (std::uint8_t(idat[z + 2]) << 8);
        raw += idat.substr(z + 5, n);
        z += 5 + n;
        if (last) break;
    }
    const size_t stride = 1 + 4 * static_cast<size_t>(p.width);
    if (raw.size() != stride * p.height) return {};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const size_t q = y * stride + 1 + 4 * x;
            p.rgb.push_back((std::uint32_t(std::uint8_t(raw[q])) << 16) |
                            (std::uint32_t(std::uint8_t(raw[q + 1])) << 8) |
                            std::uint8_t(raw[q + 2]));
        }
    }
    return p;
}
int count_white(const Picture& p) {
    int n = 0;
    for (std::uint32_t c : p.rgb) n += c == 0xFFFFFF;
    return n;
}

constexpr const char* default_controls_start = "[0]\r\nname=Default\r\nleft=Left|-gamepad1x\r\n";
constexpr const char* default_controls_end = "confirm=gamepad2b1\r\nback=gamepad2b8";

class GameStart : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/firepit-e2e-start-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = home + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(home + "/" + name);
    }
    std::string home;
};

TEST_F(GameStart, AFirstRunAsksANameAndReachesTheMenu) {
    // The name as typed, with a blank and punctuation the entry drops, then Enter; Alt+F4 ends
    // the run on the menu.
    const std::string script = file("in.txt",
                                    "2 text Te st!\n"
                                    "3 text er\n"
                                    "5 down enter\n"
                                    "6 up enter\n"
                                    "40 down alt\n"
                                    "41 down f4\n");
    const Outcome o = run({"--input", script, "--steps", "500", "--screenshot", "4",
                           home + "/name.png", "--screenshot", "30", home + "/menu.png"},
                          home);
    ASSERT_EQ(o.status, 0) << o.err;

    const std::string controls = slurp(home + "/controls.ini");
    EXPECT_EQ(controls.size(), 726u);
    EXPECT_EQ(controls.rfind(default_controls_start, 0), 0u);
    EXPECT_EQ(controls.substr(controls.size() - std::string(default_controls_end).size()),
              default_controls_end);
    EXPECT_EQ(slurp(home + "/profile.ini"), "[profile]\r\nname=\"Tester\"\r\n");
    // Nothing was changed, so the settings are not written.
    EXPECT_FALSE(exists("settings.ini"));
    for (const auto& e : std::filesystem::directory_iterator(home)) {
        EXPECT_EQ(e.path().extension() == ".tmp", false) << e.path();
    }

    // The name entry shows its white text; the menu shows its backdrop, not the prompt.
    const Picture name = load_png(home + "/name.png");
    const Picture menu = load_png(home + "/menu.png");
    ASSERT_EQ(name.width, 240);
    ASSERT_EQ(menu.width, 240);
    EXPECT_GT(count_white(name), 50);
    EXPECT_EQ(count_white(menu), 0);
    EXPECT_EQ(menu.at(120, 40), 0x1C0D2Au);  // the dusk sky
    EXPECT_EQ(menu.at(3, 159), 0x140810u);   // the rocks along the bottom
}

TEST_F(GameStart, AReturningPlayerGoesStraightToTheMenu) {
    file("profile.ini", "[profile]\r\nname=\"Zed\"\r\n");
    file("controls.ini", "[0]\r\nname=Mine\r\n");
    const Outcome o = run({"--steps", "10", "--screenshot", "2", home + "/menu.png"}, home);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(count_white(load_png(home + "/menu.png")), 0);
    EXPECT_EQ(slurp(home + "/controls.ini"), "[0]\r\nname=Mine\r\n");
    EXPECT_EQ(slurp(home + "/profile.ini"), "[profile]\r\nname=\"Zed\"\r\n");
}

TEST_F(GameStart, TheLastProfileArgumentChoosesTheFile) {
    const std::string script = file("in.txt", "2 text Bo\n4 down enter\n5 up enter\n");
    const Outcome o =
        run({"-profile", "a.ini", "--input", script, "-profile", "b.ini", "--steps", "20"}, home);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(slurp(home + "/b.ini"), "[profile]\r\nname=\"Bo\"\r\n");
    EXPECT_FALSE(exists("a.ini"));
    EXPECT_FALSE(exists("profile.ini"));
}

TEST_F(GameStart, HandEditedSettingsAreReportedAndTheGameStarts) {
    file("settings.ini",
         "[graphics]\r\nscale=\"huge\"\r\nfullscreen=\"maybe\"\r\n[audio]\r\nmusic=\"-3\"\r\n");
    file("controls.ini", "[0]\r\nname=Broken\r\nshoot=X|(((\r\n");
    const Outcome o = run({"--steps", "20"}, home);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("settings.ini: [graphics] scale=\"huge\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("settings.ini: [graphics] fullscreen=\"maybe\""), std::string::npos);
    EXPECT_NE(o.err.find("settings.ini: [audio] music=\"-3\""), std::string::npos);
    EXPECT_NE(o.err.find("controls.ini: [0] shoot="), std::string::npos);
}

}  // namespace
