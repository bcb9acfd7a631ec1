// The real window follows the settings: a private X server, the program run with a window, and
// the window's geometry as the server reports it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/png.h"
#include "sdl/screen_grab.h"
#include "sdl/xvfb.h"

namespace {

using firepit_test::grab_screen;
using firepit_test::Xvfb;

constexpr int kScreenW = 1920, kScreenH = 1080;

// The geometry line of the program's window ("480x320+720+380"), or "" while it has none.
std::string geometry() {
    FILE* p = popen("xwininfo -name Firepit 2>/dev/null", "r");
    if (!p) return "";
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    const auto at = out.find("-geometry ");
    if (at == std::string::npos) return "";
    return out.substr(at + 10, out.find('\n', at) - at - 10);
}

class GameWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = Xvfb::started(kScreenW, kScreenH);
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "Xvfb is not available";
        if (std::system("command -v xwininfo > /dev/null") != 0) GTEST_SKIP() << "no xwininfo";
        char dir[] = "/tmp/firepit-e2e-window-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
    }
    void returning_player() {
        std::ofstream(home + "/profile.ini", std::ios::binary) << "[profile]\r\nname=\"Win\"\r\n";
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        if (!home.empty()) std::filesystem::remove_all(home, ec);
    }

    // Starts the program with a window and waits until the server shows it settled.
    std::string run_until(const std::string& settings, const std::string& expected) {
        if (!settings.empty()) std::ofstream(home + "/settings.ini", std::ios::binary) << settings;
        pid = fork();
        if (pid == 0) {
            setenv("FIREPIT_HOME", home.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X and D-Bus libraries' own
            execl(FIREPIT_BINARY, FIREPIT_BINARY, "--steps", "1000", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string g;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < until) {
            g = geometry();
            if (g == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return g;
    }

    static inline std::unique_ptr<Xvfb> server_;
    std::string home;
    pid_t pid = -1;
};

// Full screen is the window manager's to grant, and the private server runs none: only the
// windowed sizes can be seen here.
TEST_F(GameWindow, AWindowedStartTakesTheScaleCentred) {
    returning_player();
    const struct {
        const char* scale;
        const char* geometry;
    } cases[] = {{"2", "480x320+720+380"}, {"1", "240x160+840+460"}};
    for (const auto& c : cases) {
        const std::string settings =
            std::string("[graphics]\r\nfullscreen=\"false\"\r\nscale=\"") + c.scale + "\"\r\n";
        EXPECT_EQ(run_until(settings, c.geometry), c.geometry);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

// The default start (full screen) of a new player on a bare X server: nobody grants full
// screen there, so the window itself covers the display, and the name prompt is drawn whole
// for the size the window really has, in the middle of the screen at the largest whole scale.
TEST_F(GameWindow, AFullScreenStartWithoutAWindowManagerShowsTheWholeNamePrompt) {
    const std::string all = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "+0+0";
    ASSERT_EQ(run_until("", all), all);
    // Scale 6 (1080 / 160): the 240 x 160 picture is 1440 x 960 at (240, 60).
    constexpr int scale = 6, left = (kScreenW - 240 * scale) / 2, top = (kScreenH - 160 * scale) / 2;
    std::vector<std::uint32_t> px;
    int white = 0, min_x = kScreenW, max_x = -1, min_y = kScreenH, max_y = -1;
    // The server may lag the program's first frames a little.
    for (int attempt = 0; attempt < 50 && white == 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        px = grab_screen(0, 0, kScreenW, kScreenH);
        ASSERT_FALSE(px.empty()) << "the screen could not be read";
        for (int y = 0; y < kScreenH; ++y) {
            for (int x = 0; x < kScreenW; ++x) {
                if ((px[static_cast<size_t>(y) * kScreenW + x] & 0xFFFFFFu) != 0xFFFFFFu) continue;
                ++white;
                min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                min_y = std::min(min_y, y), max_y = std::max(max_y, y);
            }
        }
    }
    if (const char* dir = std::getenv("FIREPIT_SHOT_DIR")) {
        std::ofstream(std::string(dir) + "/name_prompt_window.png", std::ios::binary)
            << rt::png_encode(px.data(), kScreenW, kScreenH, true);
    }
    // "What is your name?" in white, whole: every stroke a 6 x 6 block, centred across.
    ASSERT_GT(white, 0) << "no text on the screen";
    EXPECT_EQ(white % (scale * scale), 0);
    EXPECT_GE(min_x, left);
    EXPECT_LT(max_x, left + 240 * scale);
    EXPECT_GE(min_y, top);
    EXPECT_LT(max_y, top + 160 * scale);
    EXPECT_NEAR((min_x + max_x + 1) / 2.0, kScreenW / 2.0, scale);
}

// A machine without a sound device: the sound library's own complaints stay off the terminal,
// and one line of ours says the game runs without sound. ALSA is asked for a device that no
// machine has, so the library speaks here whatever sound the machine has.
TEST_F(GameWindow, WithoutASoundDeviceOneLineSaysTheGameRunsWithoutSound) {
    returning_player();
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid = fork();
    if (pid == 0) {
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        alarm(60);
        setenv("FIREPIT_HOME", home.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        setenv("AUDIODEV", "firepit_no_such_device", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X and D-Bus libraries' own
        execl(FIREPIT_BINARY, FIREPIT_BINARY, "--steps", "20", "--unpaced", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    int ours = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("ALSA lib"), std::string::npos) << "a line not ours: " << line;
        if (line.find("the game runs without sound") != std::string::npos) ++ours;
    }
    EXPECT_EQ(ours, 1) << out;
}

// The main menu draws its picture at every step, 50 a second, and it changes only now and
// then: the window shows only the pictures that are new. A traced run with a window says how
// many it showed as it ends.
TEST_F(GameWindow, AnIdleMenuShowsOnlyItsNewPictures) {
    returning_player();
    std::ofstream(home + "/settings.ini", std::ios::binary)
        << "[graphics]\r\nfullscreen=\"false\"\r\nscale=\"2\"\r\n";
    const std::string trace = home + "/trace.txt";
    constexpr int steps = 150;
    pid = fork();
    if (pid == 0) {
        setenv("FIREPIT_HOME", home.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X and D-Bus libraries' own
        execl(FIREPIT_BINARY, FIREPIT_BINARY, "--steps", std::to_string(steps).c_str(), "--trace",
              trace.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(trace);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string said = "pictures shown: ";
    const size_t at = text.find(said);
    ASSERT_NE(at, std::string::npos) << text;
    const int shown = std::atoi(text.c_str() + at + said.size());
    EXPECT_NE(text.find(" in " + std::to_string(steps) + " steps", at), std::string::npos) << text;
    EXPECT_GE(shown, 1);
    EXPECT_LT(shown, steps / 2) << text;
}

}  // namespace
