// Keys as a desktop delivers them, to the real program in a window: a private X server, the
// program started windowed at scale 1 (its picture pixel for pixel in the middle of the
// screen), key events sent through the server by xdotool, and what the server then shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "e2e/menu_text.h"
#include "e2e/picture.h"
#include "e2e/program_runner.h"
#include "sdl/screen_grab.h"
#include "sdl/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Picture;
using firepit_test::Xvfb;

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kLeft = (kScreenW - 240) / 2, kTop = (kScreenH - 160) / 2;
// How long the program may take to show its main page once started.
constexpr int kStartMs = 20000;

// Pages reached with keys held long enough for any menu to see them (about 40 ms, two lock-step
// frames), each followed by a pause for the page to come.
const std::string kSlow = "--delay 80";
// How long a page may take to open: a sanitized program on a busy machine (every core taken)
// has been seen to take over 4 s, and a key pressed before its page is up may be lost.
constexpr int kPageMs = 15000;

class WindowKeys : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = Xvfb::started(kScreenW, kScreenH); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "Xvfb is not available";
        if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "no xdotool";
        char dir[] = "/tmp/firepit-e2e-keys-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
    }
    void TearDown() override {
        end();
        std::error_code ec;
        if (!home.empty()) std::filesystem::remove_all(home, ec);
    }

    // A returning player's program in a window, once its main page shows.
    void start() {
        std::ofstream(home + "/profile.ini", std::ios::binary) << "[profile]\r\nname=\"Zed\"\r\n";
        std::ofstream(home + "/settings.ini", std::ios::binary)
            << "[graphics]\r\nfullscreen=\"false\"\r\nscale=\"1\"\r\n";
        pid = fork();
        if (pid == 0) {
            alarm(60);  // kept across exec: a run the test lost sight of ends anyway
            testproc::drop_output(1);
            setenv("FIREPIT_HOME", home.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X and D-Bus libraries' own
            execl(FIREPIT_BINARY, FIREPIT_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        // A sanitized program's start (its window, its assets) takes seconds on a busy machine.
        ASSERT_TRUE(shows("VARROWICK", e2e::caption_y, kStartMs)) << "no main page";
        // A menu ignores keys in its first two steps: two new pictures after the first show
        // that it takes them. (The background scrolls a pixel every few steps.)
        Picture last = picture();
        int pictures = 0;
        ASSERT_TRUE(comes_to(
            [&] {
                Picture now = picture();
                if (now.rgb != last.rgb) ++pictures;
                last = std::move(now);
                return pictures >= 2;
            },
            kPageMs))
            << "the main page stands still";
    }
    void end() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // What the window shows now.
    static Picture picture() {
        Picture p;
        const std::vector<std::uint32_t> px = firepit_test::grab_screen(kLeft, kTop, 240, 160);
        if (px.empty()) return p;
        p.width = 240;
        p.height = 160;
        for (std::uint32_t c : px)
            p.rgb.push_back((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
        return p;
    }
    // Return on a page captioned `from` leads to the page captioned `to`. A key that comes
    // while the program is held up (a busy machine) is now and then never seen: while the
    // page it was meant for still shows a few seconds later, it is pressed again.
    static bool confirm(const std::string& from, const std::string& to) {
        for (int tries = 0; tries < 3; ++tries) {
            xdotool("key " + kSlow + " Return");
            if (shows(to, e2e::caption_y)) return true;
            if (!shows(from, e2e::caption_y, 0)) break;
        }
        return shows(to, e2e::caption_y, kPageMs);
    }
    // Whether the window comes to show the menu text at row y within a few seconds.
    static bool shows(const std::string& text, int y, int ms = 4000) {
        return comes_to([&] { return e2e::shows_text(picture(), text, y); }, ms);
    }
    static bool comes_to(const std::function<bool()>& met, int ms = 4000) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (!met()) {
            if (Clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // xdotool's words, to the window under the pointer (the middle of the screen).
    static void xdotool(const std::string& words) {
        ASSERT_EQ(std::system(("xdotool " + words).c_str()), 0) << words;
    }

    // The program's exit status once it ends within the time, or -1.
    int ended_within(int ms) {
        int status = 0;
        const bool ended = comes_to([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
        if (!ended) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    static inline std::unique_ptr<Xvfb> server_;
    std::string home;
    pid_t pid = -1;
};

// Alt goes down, F4 down and up, Alt up, all within a millisecond: every page ends the game,
// and the window mode stays as it was, in the window and in the settings.
TEST_F(WindowKeys, AQuickAltF4EndsTheGameOnEveryPageAndLeavesTheWindowAlone) {
    const struct {
        const char* page;
        const char* keys;  // from the main page
        const char* caption;
    } cases[] = {
        {"the main page", "", "VARROWICK"},
        {"options", "Down Down Return", "OPTIONS"},
        {"level select, inside a match", "", "LEVEL SELECT"},  // Play, Single
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        start();
        if (HasFatalFailure()) return;
        if (*c.keys) xdotool("key " + kSlow + " " + c.keys);
        if (std::string(c.caption) == "LEVEL SELECT") {
            ASSERT_TRUE(confirm("VARROWICK", "Play"));
            ASSERT_TRUE(confirm("Play", "LEVEL SELECT"));
        }
        ASSERT_TRUE(shows(c.caption, e2e::caption_y, kPageMs));
        xdotool(
            "keydown --delay 0 alt keydown --delay 0 F4 keyup --delay 0 F4 keyup --delay 0 "
            "alt");
        EXPECT_EQ(ended_within(3000), 0) << "the game ran on";
        end();
        const std::string settings = e2e::read_file(home + "/settings.ini");
        EXPECT_EQ(settings.find("fullscreen=\"true\""), std::string::npos) << settings;
    }
}

// The extras page inside a single-player match: eight taps of Right, each held about 10 ms
// (so its press and release often fall in two steps of the match with no frame between) and
// a tenth of a second apart, move the value eight times.
TEST_F(WindowKeys, QuickTapsOnAPageInsideAMatchCountEveryOne) {
    start();
    if (HasFatalFailure()) return;
    // Play, Single; once the level select shows (a loaded machine may take a while to open
    // it), down to EXTRAS, Confirm.
    ASSERT_TRUE(confirm("VARROWICK", "Play"));
    ASSERT_TRUE(confirm("Play", "LEVEL SELECT"));
    xdotool("key " + kSlow + " Down Down Down Return");
    constexpr int row = 67;  // the first of two items
    ASSERT_TRUE(shows("< SELF SWITCH: 1 >", row));
    std::string taps;
    for (int i = 0; i < 8; ++i)
        taps += " keydown --delay 0 Right sleep 0.01 keyup --delay 0 Right sleep 0.1";
    xdotool(taps);
    const bool counted = shows("< SELF SWITCH: 9 >", row);
    int value = -1;
    const Picture p = picture();
    for (int v = 0; v <= 10 && !counted; ++v) {
        if (e2e::shows_text(p, "< SELF SWITCH: " + std::to_string(v) + " >", row)) value = v;
    }
    EXPECT_TRUE(counted) << "the value moved " << value - 1 << " times";
}

}  // namespace
