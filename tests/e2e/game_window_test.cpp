// The real window follows the settings: a private X server, the program run with a window, and
// the window's geometry as the server reports it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sdl/xvfb.h"

namespace {

using firepit_test::Xvfb;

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
        server_ = Xvfb::started(1920, 1080);
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "Xvfb is not available";
        if (std::system("command -v xwininfo > /dev/null") != 0) GTEST_SKIP() << "no xwininfo";
        char dir[] = "/tmp/firepit-e2e-window-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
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
        std::ofstream(home + "/settings.ini", std::ios::binary) << settings;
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

}  // namespace
