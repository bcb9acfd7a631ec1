// Whole online matches of the real program on loopback, as players meet them: one machine hosts
// through its menus, the others join it by address, directly or through the lossy relay; the
// host starts the match and plays the first level; every machine says something in the chat
// and every machine shows every line; the players walk off their girder and into the fire pit,
// and every machine draws the same game over. In some, one joiner's program is killed
// mid-match: the others see it leave at one frame and play on to the game over. No machine
// ever reports a desync.
//
// The shorter cases run with `make test`; the whole table (two, three and four machines, each
// directly and through the relay) runs with `make soak` (FIREPIT_SOAK=1).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "e2e/menu_text.h"
#include "e2e/online.h"

namespace {

using e2e::chat;
using e2e::hold_in_match;
using e2e::host_script;
using e2e::lines_with;
using e2e::Picture;
using e2e::shows_text_over;
using testproc::free_udp_port;

constexpr int chat_font = 2;
constexpr int game_font = 1;

struct Case {
    const char* name;
    int machines;
    bool relay;
    bool kill;  // the last joiner's program is killed mid-match
    bool soak;  // only with `make soak`
};

// The case's name in test lists and messages.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<std::string> players = {"Ann", "Bob", "Cat", "Dee"};
const std::vector<std::string> who = {"a", "b", "c", "d"};

// The relay's faults: a little of everything the internet does to datagrams.
const std::vector<std::string> lossy = {"--seed",    "23",  "--drop",  "0.02", "--dup",
                                        "0.01",      "--reorder", "0.01", "--corrupt",
                                        "0.005",     "--delay",   "2",    "--jitter", "3"};

// The host lets every joiner in by its step 45 (each joiner is let in in its own step 71) and
// starts the match in step 175; the match starts in step 180 on every machine (each holds there
// until it does), and from then on every script counts the match's frames: whatever a busy
// machine or a silent one made the others wait, each key comes at the same frame everywhere and
// each machine draws the same frame at the same step of its script. PLAY puts everyone in the
// level from about frame 100 (host_starts_and_plays); the chat lines go from frame 120 on, one
// machine after another; the machine to be killed is killed once it has drawn frame 210, well
// after its line went out; from frame 240 every player walks left, off the girder and up to the
// wall, then right into the fire pit.
constexpr int start_step = 175;
constexpr int frame_0 = e2e::match_started(start_step);
constexpr int chat_frame = 120;
constexpr int kill_frame = 210;
constexpr int walk_frame = 240;
constexpr int steps = frame_0 + 800;
// Each program plays on 50 frames past its last picture before it ends. A program that ends
// sends its last inputs and its leaving notice once: should the relay lose them, a machine a
// frame or two behind waits the silence limit for them and lets the ended one go at the frame
// its inputs ran out, and its picture of that frame would say so. A machine can end only once
// every other has sent its inputs up to a delay before its last frame, so 50 frames on, every
// machine has drawn the last picture before any of them ends.
constexpr int after_last = 50;

constexpr int at(int frame) {
    return frame_0 + frame;
}

std::string line_of(int i) {
    return "hi from " + players[static_cast<size_t>(i)];
}

class OnlineMatch : public e2e::Machines, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        // Every slot plays on the keyboard's scheme, whichever slot a joiner gets.
        const std::string settings = "[controls]\r\n1=\"1\"\r\n2=\"1\"\r\n3=\"1\"\r\n4=\"1\"\r\n";
        for (int i = 0; i < GetParam().machines; ++i) {
            machine(who[static_cast<size_t>(i)], players[static_cast<size_t>(i)], settings);
        }
    }
    std::string script(int i, int port) const {
        std::string s = i == 0 ? host_script(port, GetParam().machines - 1) +
                                     e2e::host_starts_and_plays(start_step)
                               : e2e::join_and_wait("127.0.0.1", port) +
                                     e2e::joiner_waits_for_the_match(start_step);
        s += chat(at(chat_frame + 15 * i), line_of(i));
        s += hold_in_match(at(walk_frame), "left", 125) +
             hold_in_match(at(walk_frame + 150), "right", 125);
        return s;
    }
    // Every 50 frames once every line was said, and the last.
    static std::vector<int> shots() {
        std::vector<int> s;
        for (int k = at(kill_frame); k < steps; k += 50) s.push_back(k);
        s.push_back(steps - 1);
        return s;
    }
};

TEST_P(OnlineMatch, FromTheMenusToTheGameOverWithChatAndNoDesync) {
    const Case& c = GetParam();
    const int port = free_udp_port();
    std::unique_ptr<e2e::Relay> relay;
    int join_port = port;
    if (c.relay) {
        relay = std::make_unique<e2e::Relay>(port, lossy, 120);
        ASSERT_GT(relay->port(), 0);
        join_port = relay->port();
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (int i = 0; i < c.machines; ++i) {
        pids.push_back(game(who[static_cast<size_t>(i)], script(i, i == 0 ? port : join_port),
                            steps + after_last, shots()));
    }
    const int last = c.machines - 1;
    if (c.kill) {
        // Its line went out 45 frames or more before, and every survivor plays it before the
        // machine leaves: before the walk, unless this test was held up for half a second (the
        // walk and the game over come at the same frames either way).
        ASSERT_TRUE(picture_saved(who[static_cast<size_t>(last)], at(kill_frame), 90));
        kill(pids.back(), SIGKILL);
    }
    const int survivors = c.kill ? last : c.machines;
    wait_all({pids.begin(), pids.begin() + survivors}, (steps + after_last) / 50.0 + 60);
    if (c.kill) end({pids.back()}, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %d machines%s%s, %.1f s\n", c.name, c.machines, c.relay ? " through the relay" : "",
                c.kill ? ", one killed" : "", seconds);

    // The host let every joiner in, and every machine started the match.
    const std::vector<std::string> host = trace("a");
    EXPECT_EQ(lines_with(host, "Issuing slot #").size(), static_cast<size_t>(last));
    for (int i = 0; i < survivors; ++i) {
        SCOPED_TRACE(players[static_cast<size_t>(i)]);
        const std::vector<std::string> t = trace(who[static_cast<size_t>(i)]);
        EXPECT_EQ(lines_with(t, "Flow start!").size(), 1u);
        EXPECT_EQ(lines_with(t, "Desync").size(), 0u) << lines_with(t, "Desync").front();

        // Every chat line on every machine's screen, each after its sender's name.
        std::vector<Picture> pictures;
        for (int s : shots()) pictures.push_back(picture(who[static_cast<size_t>(i)], s));
        const auto shown = [&](const std::string& text) {
            for (const Picture& p : pictures) {
                if (shows_text_over(p, text, chat_font, 2)) return true;
            }
            return false;
        };
        for (int k = 0; k < c.machines; ++k) {
            EXPECT_TRUE(shown(players[static_cast<size_t>(k)] + ":" + line_of(k)))
                << "the line of " << players[static_cast<size_t>(k)];
        }
        EXPECT_FALSE(shown("Eve:" + line_of(0)));
        // The level went on to its game over, which was not yet over in the frame the killed
        // machine drew last.
        EXPECT_FALSE(shows_text_over(picture(who[static_cast<size_t>(i)], at(kill_frame)),
                                     "GAME OVER", game_font, 120, rt::fa_center));
        EXPECT_TRUE(shows_text_over(picture(who[static_cast<size_t>(i)], steps - 1), "GAME OVER",
                                    game_font, 120, rt::fa_center));
    }
    // In lock-step every survivor drew the same frame at each step of its script: once the
    // game is over (while players stand, the backdrop follows each machine's own), the same
    // pictures to the byte, the chat lines and the departure included.
    for (int s : shots()) {
        if (!shows_text_over(picture(who[0], s), "GAME OVER", game_font, 120, rt::fa_center)) {
            continue;
        }
        const std::string first = e2e::read_file(shot(who[0], s));
        for (int i = 1; i < survivors; ++i) {
            EXPECT_TRUE(e2e::read_file(shot(who[static_cast<size_t>(i)], s)) == first)
                << players[static_cast<size_t>(i)] << " and " << players[0] << " in step " << s;
        }
    }
    if (!c.kill) return;

    // The killed machine left every survivor at one frame, and its player's departure was in
    // the chat.
    std::set<std::string> departures;
    for (int i = 0; i < survivors; ++i) {
        const std::vector<std::string> t = trace(who[static_cast<size_t>(i)]);
        const std::vector<std::string> left = lines_with(t, "leaves at frame");
        ASSERT_FALSE(left.empty()) << players[static_cast<size_t>(i)];
        departures.insert(left.front());
        bool said = false;
        for (int s : shots()) {
            said = said || shows_text_over(picture(who[static_cast<size_t>(i)], s),
                                           players[static_cast<size_t>(last)] +
                                               " has left the game.",
                                           chat_font, 2);
        }
        EXPECT_TRUE(said) << players[static_cast<size_t>(i)];
    }
    EXPECT_EQ(departures.size(), 1u) << *departures.begin();
    // It was the killed machine that left (its number as the host gave it).
    const std::vector<std::string> uid = lines_with(trace(who[static_cast<size_t>(last)]), "UID is ");
    ASSERT_EQ(uid.size(), 1u);
    const std::string number = uid[0].substr(7, uid[0].find(',') - 7);
    EXPECT_EQ(departures.begin()->rfind("u" + number + " ", 0), 0u)
        << *departures.begin() << " / " << uid[0];
}

// The long cases exist only in a soak run: `make test` neither lists nor skips them.
std::vector<Case> cases() {
    const std::vector<Case> all = {Case{"TwoDirect", 2, false, false, false},
                                   Case{"ThreeThroughTheRelayOneKilled", 3, true, true, false},
                                   Case{"FourDirectOneKilled", 4, false, true, false},
                                   Case{"TwoThroughTheRelay", 2, true, false, true},
                                   Case{"ThreeDirectOneKilled", 3, false, true, true},
                                   Case{"FourThroughTheRelayOneKilled", 4, true, true, true}};
    const bool soak = std::getenv("FIREPIT_SOAK") != nullptr;
    std::vector<Case> chosen;
    for (const Case& c : all) {
        if (soak || !c.soak) chosen.push_back(c);
    }
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Loopback, OnlineMatch, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
