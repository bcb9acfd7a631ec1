// Two copies of the real program on loopback, driven only through their menus by input
// scripts: one hosts a port, the other joins it by address or by the name localhost; both
// lobby pages show their exact labels; the host kicks the other; Start takes both to the level
// select page and PLAY into the same level in the same mode; Back on the host ends the match on
// both. And a join to a host of another game version shows "Version missmatch.".
//
// The programs run paced (50 steps a second) so that their steps keep to the same time, and
// their scripts count from the moments both see (the joiner let in, the match's start), so it
// does not matter which started first; each check is bounded, and every process is ended.
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/menu_text.h"
#include "e2e/online.h"

namespace {

using e2e::host_script;
using e2e::join_script;
using e2e::load_png;
using e2e::Picture;
using e2e::read_file;
using e2e::shows_text;
using e2e::tap;
using testproc::free_udp_port;

using e2e::caption_y;
using e2e::item_y;
// A lobby line for a player of the other machine: its alias, then in brackets the trip times
// this test cannot know, and on the host "; kick?" while the line is selected.
bool shows_remote(const Picture& p, const std::string& head, bool kick, int y) {
    return e2e::shows_text_framed(p, head + " (", kick ? "ms; kick?)" : "ms)", y) ||
           e2e::shows_text_framed(p, head + " (", kick ? "; kick?)" : "max)", y) ||
           e2e::shows_text_framed(p, head + " (", kick ? "links; kick?)" : "links)", y);
}
std::vector<std::string> delay_labels(bool selected) {
    std::vector<std::string> out;
    for (int f = 1; f <= 12; ++f) {
        for (const char* warn : {"", "[!]"}) {
            const std::string l = "Input delay: " + std::to_string(20 * f) + "ms" + warn;
            out.push_back(selected ? "< " + l + " >" : l);
        }
    }
    return out;
}
bool shows_one_of(const Picture& p, const std::vector<std::string>& texts, int y) {
    for (const std::string& t : texts) {
        if (shows_text(p, t, y)) return true;
    }
    return false;
}

class NetworkMatch : public e2e::Machines {
  protected:
    void SetUp() override {
        machine("a", "Ann");
        machine("b", "Bob");
    }
};

TEST_F(NetworkMatch, JoinedByNameBothLobbiesShowTheirLabelsAndTheMatchRunsOnBoth) {
    const int port = free_udp_port();
    // Bob is let in in the host's step 45 and in his own step 71. The host starts in step 123
    // (Up from the delay to Start), the match in step 128 on both, whose scripts count its
    // frames from then on: PLAY in frame 80 (Down, Down, Confirm on the level select page), Back
    // in the level in frame 150 and on the level select page in frame 180, which ends the match
    // on both machines; the menus count steps again.
    const int start = 123;
    const int m = e2e::match_started(start);
    const std::string a = host_script(port) + e2e::host_starts_and_plays(start) +
                          e2e::hold_in_match(m + 150, "escape") +
                          e2e::hold_in_match(m + 180, "escape");
    const std::string b =
        e2e::join_and_wait("localhost", port) + e2e::joiner_waits_for_the_match(start);
    const int lobby_a = 113, lobby_b = 126;  // 68 and 55 steps after the joiner was let in
    const int level_select = m + 30, level = m + 130, main_page = m + 270;
    wait_all({game("a", a, m + 280, {lobby_a, level_select, level, main_page}),
              game("b", b, m + 280, {lobby_b, level_select, level, main_page})},
             40);

    Picture p = picture("a", lobby_a);
    EXPECT_TRUE(shows_one_of(p, delay_labels(true), item_y(0, 6)));
    EXPECT_TRUE(shows_text(p, "P1: You (Keyboard)", item_y(1, 6)));
    EXPECT_TRUE(shows_remote(p, "P2: Bob", false, item_y(2, 6)));
    EXPECT_FALSE(shows_remote(p, "P2: Rob", false, item_y(2, 6)));
    EXPECT_TRUE(shows_text(p, "P3: Empty", item_y(3, 6)));
    EXPECT_TRUE(shows_text(p, "P4: Empty", item_y(4, 6)));
    EXPECT_TRUE(shows_text(p, "Start", item_y(5, 6)));
    p = picture("b", lobby_b);
    EXPECT_TRUE(shows_one_of(p, delay_labels(false), item_y(0, 5)));
    EXPECT_TRUE(shows_remote(p, "P1: Ann", false, item_y(1, 5)));
    EXPECT_TRUE(shows_text(p, "P2: You (Gamepad 1)", item_y(2, 5)));
    EXPECT_TRUE(shows_text(p, "P3: Empty", item_y(3, 5)));
    EXPECT_TRUE(shows_text(p, "P4: Empty", item_y(4, 5)));
    // The join by name was kept once the lobby was entered.
    EXPECT_NE(read_file(homes["b"] + "/settings.ini")
                  .find("[joingame]\r\nurl=\"localhost\"\r\nport=\"" + std::to_string(port) + "\""),
              std::string::npos);

    // Start: both on the level select page, on the first level in normal mode.
    for (const char* who : {"a", "b"}) {
        SCOPED_TRACE(who);
        p = picture(who, level_select);
        EXPECT_TRUE(shows_text(p, "LEVEL SELECT", caption_y));
        EXPECT_TRUE(shows_text(p, "MODE: normal", 82));
        EXPECT_TRUE(shows_text(p, "PLAY", 100));
        // PLAY: the level, the same on both; Back twice: the main page on both.
        EXPECT_FALSE(shows_text(picture(who, level), "LEVEL SELECT", caption_y));
        EXPECT_TRUE(shows_text(picture(who, main_page), "VARROWICK", caption_y));
    }
    // Both drew the same frame of the level: its walls, players and enemies alike; only the
    // backdrop differs, which follows each machine's own player.
    const Picture la = picture("a", level), lb = picture("b", level);
    int same = 0;
    for (size_t i = 0; i < la.rgb.size() && i < lb.rgb.size(); ++i) same += la.rgb[i] == lb.rgb[i];
    EXPECT_GT(same, static_cast<int>(la.rgb.size() * 4 / 5)) << same << " of " << la.rgb.size();
}

TEST_F(NetworkMatch, TheHostKicksTheJoinerByAddress) {
    const int port = free_udp_port();
    // Bob is let in in the host's step 45 and in his own step 71; he sees himself in the lobby
    // 68 steps later. The host goes Down to P2 (selected, "; kick?") and Confirms 155 steps after
    // letting him in, so a joiner whose steps fell well behind the host's on a busy machine has
    // still drawn his lobby by then. Bob's picture of the kick is taken 50 steps after his link
    // to the host (u1) closed, however late that came in his own steps.
    const std::string a = host_script(port) + tap(190, "down") + tap(194, "down") + tap(200, "enter");
    const std::string b = e2e::join_and_wait("", port) + e2e::wait(140, "Closing [u1 ");
    wait_all({game("a", a, 240, {198, 230}), game("b", b, 200, {139, 190})}, 20);
    EXPECT_TRUE(shows_remote(picture("a", 198), "P2: Bob", true, item_y(2, 6)));
    EXPECT_TRUE(shows_text(picture("b", 139), "P2: You (Gamepad 1)", item_y(2, 5)));
    const Picture p = picture("b", 190);
    EXPECT_TRUE(shows_text(p, "Disconnected by host.", caption_y));
    EXPECT_TRUE(shows_text(p, "Return to menu", item_y(0, 1)));
    EXPECT_TRUE(shows_text(picture("a", 230), "< P2: Empty (occupy?) >", item_y(2, 6)));
}

TEST_F(NetworkMatch, AHostOfAnotherVersionRefusesTheJoin) {
    const int port = free_udp_port();
    // The host stays until the joiner has shown the refusal, however late that comes on a busy
    // machine (its own limit only bounds a run gone wrong, beyond the joiner's).
    const pid_t peer = other(FIREPIT_NETPEER, {"--host", std::to_string(port), "--game-version",
                                               "1", "--limit-ms", "120000", "--paced"});
    // The picture 40 steps after the refusal closed the link, however long the answer took on
    // a busy machine.
    wait_all({game("b", join_script("", port) + e2e::wait(71, "Closing ["), 120, {110})}, 20);
    EXPECT_EQ(end({peer}, 0), std::vector<int>{128 + SIGKILL}) << "the host ended before the test";
    const Picture p = picture("b", 110);
    EXPECT_TRUE(shows_text(p, "Version missmatch.", caption_y));
    EXPECT_TRUE(shows_text(p, "Return to menu", item_y(0, 1)));
    EXPECT_FALSE(std::filesystem::exists(homes["b"] + "/settings.ini"));
}

}  // namespace
