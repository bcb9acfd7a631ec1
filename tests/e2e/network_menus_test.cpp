// The host, join, connecting and error pages of the real program, driven by input scripts on
// loopback: each page's exact labels, hosting a port into the lobby page (and the port kept),
// a port out of range refused on the error page with nothing kept, and a join to a port that
// never answers: the blinking connecting label, then "Connection timed out." and nothing kept.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/menu_text.h"
#include "e2e/online.h"

namespace {

using e2e::caption_y;
using e2e::erase;
using e2e::item_y;
using e2e::load_png;
using e2e::Picture;
using e2e::read_file;
using e2e::shows_text;
using e2e::tap;
using testproc::free_udp_port;
using testproc::SilentPort;

class NetworkMenus : public e2e::ScriptedRun {
  protected:
    // A selected text field ends in its caret, in either of its two blink states.
    static bool shows_field(const Picture& p, const std::string& text, int y) {
        return shows_text(p, text + "\xC2\xB6", y) || shows_text(p, text + "\xC2\xB5", y);
    }
};

// Main page: Play; then Down to the play page's item and Enter: the page from step 26.
std::string to_play_item(int downs) {
    std::string s = tap(10, "enter");
    for (int i = 0; i < downs; ++i) s += tap(14 + 4 * i, "down");
    return s + tap(26, "enter");
}

TEST_F(NetworkMenus, HostingAPortShowsTheLobbyAndKeepsThePort) {
    const int port = free_udp_port();
    const std::string script = to_play_item(2) + erase(30, 4) + "38 text " + std::to_string(port) +
                               "\n" + tap(40, "down") + tap(44, "enter");
    const e2e::Outcome o = play(script, 60, {29, 42, 58});
    ASSERT_EQ(o.status, 0) << o.err;
    Picture p = picture(29);
    EXPECT_TRUE(shows_text(p, "Host", caption_y));
    EXPECT_TRUE(shows_field(p, "Port: 5394", item_y(0, 2)));
    EXPECT_TRUE(shows_text(p, "Start", item_y(1, 2)));
    p = picture(42);
    EXPECT_TRUE(shows_text(p, "Port: " + std::to_string(port), item_y(0, 2)));
    // The lobby of an online host: the delay (selected), four slots, Start.
    p = picture(58);
    EXPECT_TRUE(shows_text(p, "< Input delay: 60ms >", item_y(0, 6)));
    EXPECT_TRUE(shows_text(p, "P1: You (Keyboard)", item_y(1, 6)));
    for (int k = 2; k <= 4; ++k) {
        EXPECT_TRUE(shows_text(p, "P" + std::to_string(k) + ": Empty", item_y(k, 6))) << k;
    }
    EXPECT_TRUE(shows_text(p, "Start", item_y(5, 6)));
    EXPECT_NE(read_file(home + "/settings.ini")
                  .find("[hostgame]\r\nport=\"" + std::to_string(port) + "\""),
              std::string::npos)
        << read_file(home + "/settings.ini");
}

TEST_F(NetworkMenus, APortOutOfRangeIsRefusedAndNotKept) {
    const std::string script = to_play_item(2) + erase(30, 4) + "38 text -5\n" + tap(40, "down") +
                               tap(44, "enter") + tap(60, "enter");
    const e2e::Outcome o = play(script, 70, {42, 50, 68});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(shows_text(picture(42), "Port: -5", item_y(0, 2)));
    Picture p = picture(50);
    EXPECT_TRUE(shows_text(p, "Port must be 1-65535.", caption_y));
    EXPECT_TRUE(shows_text(p, "Return to menu", item_y(0, 1)));
    // Acknowledged: the host page again, nothing kept.
    EXPECT_TRUE(shows_text(picture(68), "Host", caption_y));
    EXPECT_FALSE(std::filesystem::exists(home + "/settings.ini"));
}

TEST_F(NetworkMenus, AJoinToASilentPortTimesOut) {
    const SilentPort silent;
    const std::string script = to_play_item(3) + tap(30, "down") + erase(32, 4) + "40 text " +
                               std::to_string(silent.port()) + "\n" + tap(42, "down") +
                               tap(46, "enter");
    // Connect in step 46; nothing answers for 7 seconds (350 steps).
    const e2e::Outcome o = play(script, 430, {29, 45, 60, 75, 380, 420});
    ASSERT_EQ(o.status, 0) << o.err;
    Picture p = picture(29);
    EXPECT_TRUE(shows_text(p, "Join", caption_y));
    EXPECT_FALSE(shows_text(p, "Joins", caption_y));  // the comparison tells texts apart
    EXPECT_FALSE(shows_text(p, "Join", caption_y + 1));
    EXPECT_TRUE(shows_field(p, "Address: 127.0.0.1", item_y(0, 3)));
    EXPECT_TRUE(shows_text(p, "Port: 5394", item_y(1, 3)));
    EXPECT_TRUE(shows_text(p, "Connect", item_y(2, 3)));
    p = picture(45);
    EXPECT_TRUE(shows_text(p, "Port: " + std::to_string(silent.port()), item_y(1, 3)));
    // The connecting label, with and without its dashes 300 ms (15 steps) apart.
    const bool dashed = shows_text(picture(60), "- Connecting -", item_y(0, 1));
    EXPECT_TRUE(dashed || shows_text(picture(60), " Connecting ", item_y(0, 1)));
    EXPECT_TRUE(shows_text(picture(75), dashed ? " Connecting " : "- Connecting -", item_y(0, 1)));
    EXPECT_TRUE(shows_text(picture(380), dashed ? "- Connecting -" : " Connecting ", item_y(0, 1)) ||
                shows_text(picture(380), dashed ? " Connecting " : "- Connecting -", item_y(0, 1)));
    p = picture(420);
    EXPECT_TRUE(shows_text(p, "Connection timed out.", caption_y));
    EXPECT_TRUE(shows_text(p, "Return to menu", item_y(0, 1)));
    EXPECT_FALSE(std::filesystem::exists(home + "/settings.ini"));
}

}  // namespace
