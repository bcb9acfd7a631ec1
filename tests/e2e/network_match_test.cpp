// Two copies of the real program on loopback, driven only through their menus by input
// scripts: one hosts a port, the other joins it by address or by the name localhost; both
// lobby pages show their exact labels; the host kicks the other; Start takes both to the level
// select page and PLAY into the same level in the same mode; Back on the host ends the match on
// both. And a join to a host of another game version shows "Version missmatch.".
//
// The programs run paced (50 steps a second) so that their steps keep to the same time; each
// check is bounded, and every process is ended.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/menu_text.h"
#include "e2e/picture.h"
#include "e2e/process_pair.h"
#include "e2e/program_runner.h"

namespace {

using e2e::load_png;
using e2e::Picture;
using e2e::read_file;
using e2e::shows_text;

std::string tap(int step, const std::string& key) {
    return std::to_string(step) + " down " + key + "\n" + std::to_string(step + 1) + " up " +
           key + "\n";
}
// In a match a key must stay down across a lock-step frame (two room steps, or more while a
// frame waits for the other machine's input).
std::string hold(int step, const std::string& key) {
    return std::to_string(step) + " down " + key + "\n" + std::to_string(step + 6) + " up " +
           key + "\n";
}
std::string erase(int step, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += tap(step + 2 * i, "backspace");
    return s;
}

int free_port() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

int item_y(int i, int n) {
    return 85 - (n * 18) / 2 + 18 * i;
}
constexpr int caption_y = 12;

// The host: Play, Host, the port typed over 5394, Start: hosting from step 44.
std::string host_script(int port) {
    return tap(10, "enter") + tap(14, "down") + tap(18, "down") + tap(26, "enter") +
           erase(30, 4) + "38 text " + std::to_string(port) + "\n" + tap(40, "down") +
           tap(44, "enter");
}
// The joiner: Play, Join, the address (when given) and the port typed, Connect in step 70.
std::string join_script(const std::string& address, int port) {
    std::string s = tap(10, "enter") + tap(14, "down") + tap(18, "down") + tap(22, "down") +
                    tap(26, "enter");
    if (!address.empty()) s += erase(28, 9) + "48 text " + address + "\n";
    return s + tap(52, "down") + erase(54, 4) + "64 text " + std::to_string(port) + "\n" +
           tap(66, "down") + tap(70, "enter");
}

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

class NetworkMatch : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* who : {"a", "b"}) {
            char dir[] = "/tmp/firepit-net-XXXXXX";
            ASSERT_NE(mkdtemp(dir), nullptr);
            homes[who] = dir;
        }
        std::ofstream(homes["a"] + "/profile.ini", std::ios::binary) << "[profile]\r\nname=\"Ann\"\r\n";
        std::ofstream(homes["b"] + "/profile.ini", std::ios::binary) << "[profile]\r\nname=\"Bob\"\r\n";
    }
    void TearDown() override {
        if (!std::getenv("FIREPIT_KEEP")) {
            for (auto& [who, home] : homes) std::filesystem::remove_all(home);
        }
    }
    // Starts this machine's program on the script, with screenshots at the given steps.
    pid_t game(const std::string& who, const std::string& script, int steps,
               const std::vector<int>& shots) {
        const std::string in = homes[who] + "/in.txt";
        std::ofstream(in, std::ios::binary) << script;
        std::vector<std::string> args = {"--headless", "--virtual-clock", "--input", in,
                                         "--steps", std::to_string(steps)};
        for (int s : shots) args.insert(args.end(), {"--screenshot", std::to_string(s), shot(who, s)});
        const pid_t pid = e2e::start(args, homes[who]);
        usleep(20000);
        return pid;
    }
    std::string shot(const std::string& who, int step) {
        return homes[who] + "/s" + std::to_string(step) + ".png";
    }
    Picture picture(const std::string& who, int step) { return load_png(shot(who, step)); }
    // Every process must end by itself, within `limit` seconds.
    static void wait_all(const std::vector<pid_t>& pids, double limit) {
        for (int s : e2e::wait_all(pids, limit)) EXPECT_EQ(s, 0);
    }
    std::map<std::string, std::string> homes;
};

TEST_F(NetworkMatch, JoinedByNameBothLobbiesShowTheirLabelsAndTheMatchRunsOnBoth) {
    const int port = free_port();
    // The host starts in step 150 (Up from the delay to Start), PLAY in step 270 (Down, Down,
    // Confirm on the level select page), Back in the level in step 340 and on the level select
    // page in step 370, which ends the match on both machines.
    const std::string a = host_script(port) + tap(150, "up") + tap(154, "enter") +
                          hold(230, "down") + hold(250, "down") + hold(270, "enter") +
                          hold(340, "escape") + hold(370, "escape");
    const std::string b = join_script("localhost", port);
    wait_all({game("a", a, 430, {140, 220, 320, 420}), game("b", b, 430, {140, 220, 320, 420})},
            30);

    Picture p = picture("a", 140);
    EXPECT_TRUE(shows_one_of(p, delay_labels(true), item_y(0, 6)));
    EXPECT_TRUE(shows_text(p, "P1: You (Keyboard)", item_y(1, 6)));
    EXPECT_TRUE(shows_remote(p, "P2: Bob", false, item_y(2, 6)));
    EXPECT_FALSE(shows_remote(p, "P2: Rob", false, item_y(2, 6)));
    EXPECT_TRUE(shows_text(p, "P3: Empty", item_y(3, 6)));
    EXPECT_TRUE(shows_text(p, "P4: Empty", item_y(4, 6)));
    EXPECT_TRUE(shows_text(p, "Start", item_y(5, 6)));
    p = picture("b", 140);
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
        p = picture(who, 220);
        EXPECT_TRUE(shows_text(p, "LEVEL SELECT", caption_y));
        EXPECT_TRUE(shows_text(p, "MODE: normal", 102));
        EXPECT_TRUE(shows_text(p, "PLAY", 120));
        // PLAY: the level, the same on both; Back twice: the main page on both.
        EXPECT_FALSE(shows_text(picture(who, 320), "LEVEL SELECT", caption_y));
        EXPECT_TRUE(shows_text(picture(who, 420), "VARROWICK", caption_y));
    }
    // The level's walls and backdrop: the same room on both machines (players, enemies and the
    // fire move, and the two pictures are not of the same lock-step frame).
    const Picture la = picture("a", 320), lb = picture("b", 320);
    int same = 0;
    for (size_t i = 0; i < la.rgb.size() && i < lb.rgb.size(); ++i) same += la.rgb[i] == lb.rgb[i];
    EXPECT_GT(same, static_cast<int>(la.rgb.size() * 3 / 5)) << same << " of " << la.rgb.size();
}

TEST_F(NetworkMatch, TheHostKicksTheJoinerByAddress) {
    const int port = free_port();
    // Down to P2 (selected, "; kick?"), Confirm in step 160.
    const std::string a = host_script(port) + tap(150, "down") + tap(154, "down") + tap(160, "enter");
    wait_all({game("a", a, 200, {158, 190}), game("b", join_script("", port), 200, {140, 190})}, 20);
    EXPECT_TRUE(shows_remote(picture("a", 158), "P2: Bob", true, item_y(2, 6)));
    EXPECT_TRUE(shows_text(picture("b", 140), "P2: You (Gamepad 1)", item_y(2, 5)));
    const Picture p = picture("b", 190);
    EXPECT_TRUE(shows_text(p, "Disconnected by host.", caption_y));
    EXPECT_TRUE(shows_text(p, "Return to menu", item_y(0, 1)));
    EXPECT_TRUE(shows_text(picture("a", 190), "< P2: Empty (occupy?) >", item_y(2, 6)));
}

TEST_F(NetworkMatch, AHostOfAnotherVersionRefusesTheJoin) {
    const int port = free_port();
    const pid_t peer = e2e::start_other(FIREPIT_NETPEER, {"--host", std::to_string(port),
                                                          "--game-version", "1", "--limit-ms",
                                                          "6000", "--paced"});
    usleep(20000);
    wait_all({peer, game("b", join_script("", port), 120, {110})}, 20);
    const Picture p = picture("b", 110);
    EXPECT_TRUE(shows_text(p, "Version missmatch.", caption_y));
    EXPECT_TRUE(shows_text(p, "Return to menu", item_y(0, 1)));
    EXPECT_FALSE(std::filesystem::exists(homes["b"] + "/settings.ini"));
}

}  // namespace
