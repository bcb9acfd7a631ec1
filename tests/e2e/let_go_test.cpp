// A joiner its host lets go, in the real program on loopback: the joiner's program stands still
// (stopped) in a level or on the level select page, long enough for the host to let it go, and
// then goes on. It hears the host's word at once: its match and session end, the error page
// says "Disconnected by host.", Enter leaves it for the main page, and the menus answer every
// key again (Play, then Back).
#include <signal.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/menu_text.h"
#include "e2e/online.h"
#include "net/silence.h"

namespace {

using e2e::caption_y;
using e2e::item_y;
using e2e::shows_text;
using e2e::tap;
using e2e::wait;
using testproc::free_udp_port;

struct Case {
    const char* name;
    int stop_frame;  // the joiner stops once it has drawn this frame of the match
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// As in the host's leaving: the match starts in step 120, the host goes to PLAY on the level
// select page at frames 40, 60 and 80, and the level shows from about frame 100.
constexpr int start_step = 120;
constexpr int frame_0 = e2e::match_started(start_step);

constexpr int at(int frame) {
    return frame_0 + frame;
}

// How long the joiner stands still: the host hears nothing of it for its silence limit, waits
// for the verdict, and lets it go; a margin for a busy test machine.
constexpr double stop_ms = dp_net_silence_limit + dp_net_silence_verdict_wait + 2500;

class LetGo : public e2e::Machines, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        const std::string settings = "[controls]\r\n1=\"1\"\r\n2=\"1\"\r\n";
        machine("a", "Ann", settings);
        machine("b", "Bob", settings);
    }
    static int stop() { return at(GetParam().stop_frame); }
    // The joiner's script holds just after the frame it stops in until its session is over.
    static int gone() { return stop() + 2; }
    static std::vector<int> joiner_shots() {
        return {stop(), gone() + 20, gone() + 35, gone() + 50, gone() + 65};
    }
    static std::string joiner_script(int port) {
        const int g = gone();
        return e2e::join_and_wait("127.0.0.1", port) + e2e::joiner_waits_for_the_match(start_step) +
               wait(g, "The session is over: dropped_by_host") + tap(g + 25, "enter") +
               tap(g + 40, "enter") + tap(g + 55, "escape");
    }
};

TEST_P(LetGo, TheJoinerIsToldAndBackInTheMenus) {
    const int port = free_udp_port();
    // The host plays on alone after it let the joiner go.
    const int host_steps = stop() + 200;
    const pid_t host =
        game("a", e2e::host_script(port) + e2e::host_starts_and_plays(start_step), host_steps, {});
    const int joiner_steps = gone() + 70;
    const pid_t joiner = game("b", joiner_script(port), joiner_steps, joiner_shots());
    ASSERT_TRUE(picture_saved("b", stop(), 60));
    kill(joiner, SIGSTOP);
    // The host's word that the joiner is gone cuts the wait short.
    trace_shows("a", " is gone; it leaves at frame", stop_ms / 1000);
    usleep(500 * 1000);
    kill(joiner, SIGCONT);
    wait_all({joiner}, joiner_steps / 50.0 + 60);
    wait_all({host}, host_steps / 50.0 + 60);

    const std::vector<std::string> lines = trace("b");
    EXPECT_EQ(e2e::lines_with(lines, "Flow start!").size(), 1u);
    EXPECT_EQ(e2e::lines_with(lines, "The session is over: dropped_by_host").size(), 1u);
    EXPECT_TRUE(e2e::lines_with(lines, "Flow.onEnd must be set.").empty());
    const int g = gone();
    e2e::Picture p = picture("b", g + 20);
    EXPECT_TRUE(shows_text(p, "Disconnected by host.", caption_y));
    EXPECT_TRUE(shows_text(p, "Return to menu", item_y(0, 1)));
    // Enter: the main page; Play opens the play page, and Back leads back again.
    EXPECT_TRUE(shows_text(picture("b", g + 35), "VARROWICK", caption_y));
    EXPECT_TRUE(shows_text(picture("b", g + 50), "Play", caption_y));
    EXPECT_TRUE(shows_text(picture("b", g + 65), "VARROWICK", caption_y));
}

INSTANTIATE_TEST_SUITE_P(Loopback, LetGo,
                         ::testing::Values(Case{"InALevel", 160},
                                           Case{"OnTheLevelSelectPage", 30}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
