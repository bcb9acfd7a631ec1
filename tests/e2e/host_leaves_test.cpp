// A joiner whose host goes, in the real program on loopback: the host quits while the joiner is
// in a level, quits while both are on the level select page, or its program is killed in a
// level. Each time the joiner's match ends: it is back in the menus outside a match, the error
// page says why, Enter leaves it for the main page, and the menus answer every key again (Play,
// then Back).
#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/menu_text.h"
#include "e2e/online.h"

namespace {

using e2e::caption_y;
using e2e::item_y;
using e2e::shows_text;
using e2e::tap;
using e2e::wait;
using testproc::free_udp_port;

struct Case {
    const char* name;
    int leave_frame;  // the host quits (or is killed) once it has drawn this frame of the match
    bool kill;
    const char* key;     // what the joiner's debug output says ended its session
    const char* notice;  // what its error page says
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The host lets the joiner in by its step 45 and starts the match in step 120; from step 125
// on both scripts count the match's frames. The host goes Down, Down and Confirms PLAY at frames
// 40, 60 and 80 (the level shows from about frame 100) unless it leaves before.
constexpr int start_step = 120;
constexpr int frame_0 = e2e::match_started(start_step);

constexpr int at(int frame) {
    return frame_0 + frame;
}

class HostLeaves : public e2e::Machines, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        const std::string settings = "[controls]\r\n1=\"1\"\r\n2=\"1\"\r\n";
        machine("a", "Ann", settings);
        machine("b", "Bob", settings);
    }
    // The joiner: once its session is over (met in step `gone`, a frame before the host
    // leaves), the error page; Enter; the main page; Enter to Play; Escape back to the main page.
    static int gone() { return at(GetParam().leave_frame - 10); }
    static std::vector<int> joiner_shots() {
        return {gone() + 20, gone() + 35, gone() + 50, gone() + 65};
    }
    static std::string joiner_script(int port) {
        const int g = gone();
        return e2e::join_and_wait("127.0.0.1", port) + e2e::joiner_waits_for_the_match(start_step) +
               wait(g, std::string("The session is over: ") + GetParam().key) +
               tap(g + 25, "enter") + tap(g + 40, "enter") + tap(g + 55, "escape");
    }
};

TEST_P(HostLeaves, TheJoinerIsBackInTheMenusAndToldWhy) {
    const Case& c = GetParam();
    const int port = free_udp_port();
    const int leave = at(c.leave_frame);
    // A host to be killed runs on; one that quits ends its run in the frame it leaves.
    const int host_steps = c.kill ? at(c.leave_frame + 600) : leave + 1;
    const pid_t host = game("a", e2e::host_script(port) + e2e::host_starts_and_plays(start_step),
                            host_steps, {leave});
    const int joiner_steps = gone() + 70;
    const pid_t joiner = game("b", joiner_script(port), joiner_steps, joiner_shots());
    if (c.kill) {
        ASSERT_TRUE(picture_saved("a", leave, 60));
        kill(host, SIGKILL);
        end({host}, 0);
    } else {
        wait_all({host}, host_steps / 50.0 + 30);
    }
    wait_all({joiner}, joiner_steps / 50.0 + 60);

    EXPECT_EQ(e2e::lines_with(trace("b"), "Flow start!").size(), 1u);
    const int g = gone();
    e2e::Picture p = picture("b", g + 20);
    EXPECT_TRUE(shows_text(p, c.notice, caption_y));
    const auto [left, right] = e2e::white_extent(p, caption_y, caption_y + 14);
    EXPECT_GT(left, 0) << "the notice fits on the screen";
    EXPECT_LT(right, 239) << "the notice fits on the screen";
    EXPECT_TRUE(shows_text(p, "Return to menu", item_y(0, 1)));
    // Enter: the main page; Play opens the play page, and Back leads back again.
    EXPECT_TRUE(shows_text(picture("b", g + 35), "VARROWICK", caption_y));
    EXPECT_TRUE(shows_text(picture("b", g + 50), "Play", caption_y));
    EXPECT_TRUE(shows_text(picture("b", g + 65), "VARROWICK", caption_y));
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, HostLeaves,
    ::testing::Values(
        Case{"QuitsInALevel", 160, false, "host_left", "The host has left."},
        Case{"QuitsOnTheLevelSelectPage", 30, false, "host_left", "The host has left."},
        Case{"IsKilledInALevel", 160, true, "connection_timeout", "Connection timed out."}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
