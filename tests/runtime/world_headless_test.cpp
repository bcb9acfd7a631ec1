// Headless running: the input script, the backend that plays it into the devices, and the
// same script giving the same run bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/headless/headless_backend.h"
#include "runtime/headless/script.h"
#include "runtime/random.h"
#include "world_fixture.h"

namespace world_test {
namespace {

TEST(InputScript, ReadsEventsByStepKeepingTheFileOrderWithinAStep) {
    const char* text =
        "# start the game\r\n"
        "\n"
        "5 up Z\n"
        "3 down enter\n"
        "  3 text  two words \n"
        "3 down 27\n"
        "0 down k65\n";
    rt::InputScript s;
    std::string error;
    ASSERT_TRUE(rt::script_parse(text, "", s, error)) << error;
    ASSERT_EQ(s.events.size(), 5u);
    EXPECT_EQ(s.events[0].step, 0);
    EXPECT_EQ(s.events[0].key, 65);
    EXPECT_EQ(s.events[1].step, 3);
    EXPECT_EQ(s.events[1].kind, rt::ScriptEvent::down);
    EXPECT_EQ(s.events[1].key, 13);
    EXPECT_EQ(s.events[2].kind, rt::ScriptEvent::text);
    EXPECT_EQ(s.events[2].chars, " two words ");
    EXPECT_EQ(s.events[3].key, 27);
    EXPECT_EQ(s.events[4].step, 5);
    EXPECT_EQ(s.events[4].kind, rt::ScriptEvent::up);
    EXPECT_EQ(s.events[4].key, 90);
}

TEST(InputScript, KeyNamesAndCodes) {
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"a", 65},       {"Z", 90},       {"0", 48},         {"9", 57},      {"13", 13},
        {"255", 255},    {"key160", 160}, {"enter", 13},     {"Return", 13}, {"escape", 27},
        {"ESC", 27},     {"space", 32},   {"backspace", 8},  {"tab", 9},     {"left", 37},
        {"up", 38},      {"right", 39},   {"down", 40},      {"shift", 16},  {"lshift", 160},
        {"rshift", 161}, {"control", 17}, {"lcontrol", 162}, {"rctrl", 163}, {"alt", 18},
        {"lalt", 164},   {"ralt", 165},   {"f1", 112},       {"F11", 122},   {"f12", 123},
        {"num5", 101},   {"numpad0", 96}, {"f13", -1},       {"256", -1},    {"page_up", -1},
        {"", -1},        {"k", 75},       {"-3", -1},
        // The rest of the key-name table.
        {"prtscr", 44},  {"sysrq", 44},       {"win", 91},        {"rightwindows", 92},
        {"rsys", 92},    {"scrlck", 145},     {"colon", 186},     {";", 186},
        {"=", 187},      {"less", 188},       {",", 188},         {"_", 189},
        {"more", 190},   {">", 190},          {"?", 191},         {"`", 192},
        {"~", 192},      {"{", 219},          {"|", 220},         {"\\", 220},
        {"}", 221},      {"apostrophe", 222}, {"'", 222},         {"\"", 222},
        {"d0", 48},      {"DIG7", 55},        {"digit9", 57},     {"div", 111},
        {"nummul", 106}, {"*", 106},          {"plus", 107},      {"+", 107},
        {"-", 109},      {"numsub", 109},     {"numperiod", 110}, {"d10", -1},
        {"digit", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::script_key_code(c.name), c.code) << c.name;
}

TEST(InputScript, ABadLineIsRefusedWithItsNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"x down a\n", "in.txt:1: the step must be a whole number"},
        {"\n-1 down a\n", "in.txt:2: the step must be a whole number"},
        {"1 press a\n", "in.txt:1: expected down, up, text, wait, screenshot, end or frames"},
        {"1 down\n", "in.txt:1: \"down\" needs a key"},
        {"# fine\n1 up nokey\n", "in.txt:2: unknown key \"nokey\""},
        {"1 down a b\n", "in.txt:1: one key per line"},
        {"1 down 1\n2 down k1\n", "in.txt:2: unknown key \"k1\""},  // 1: the digit key; k1: any key
        {"4\n", "in.txt:1: expected down, up, text, wait, screenshot, end or frames"},
        {"4 wait\n", "in.txt:1: \"wait\" needs the text of a line to wait for"},
        {"4 wait \n", "in.txt:1: \"wait\" needs the text of a line to wait for"},
        {"4 screenshot\n", "in.txt:1: \"screenshot\" needs a file"},
        {"4 end now\n", "in.txt:1: \"end\" takes nothing after it"},
        {"4 frames 2\n", "in.txt:1: \"frames\" takes nothing after it"},
    };
    for (const auto& c : cases) {
        rt::InputScript s;
        std::string error;
        EXPECT_FALSE(rt::script_parse(c.text, "in.txt", s, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
    std::string error;
    rt::InputScript s;
    EXPECT_FALSE(rt::script_load("/nonexistent/input.txt", s, error));
    EXPECT_NE(error.find("/nonexistent/input.txt"), std::string::npos);
}

TEST(HeadlessBackend, PlaysEachStepsEventsIntoTheDevices) {
    rt::devices_reset();
    rt::InputScript s;
    std::string error;
    ASSERT_TRUE(
        rt::script_parse("1 down z\n1 text héllo\n3 up z\n4 down backspace\n4 up backspace\n"
                         "5 down backspace\n",
                         "", s, error))
        << error;
    auto backend = rt::make_headless_backend(s);
    struct Seen {
        bool held, pressed, released;
        std::string typed;
    };
    std::vector<Seen> seen;
    for (int step = 0; step < 6; ++step) {
        backend->pump();
        rt::devices_latch();
        seen.push_back({rt::keyboard_check('Z'), rt::keyboard_check_pressed('Z'),
                        rt::keyboard_check_released('Z'), rt::keyboard_string()});
        EXPECT_FALSE(backend->close_requested());
    }
    EXPECT_FALSE(seen[0].held);
    EXPECT_TRUE(seen[1].held && seen[1].pressed && !seen[1].released);
    EXPECT_TRUE(seen[2].held && !seen[2].pressed);
    EXPECT_TRUE(!seen[3].held && seen[3].released);
    EXPECT_EQ(seen[1].typed, "héllo");
    EXPECT_EQ(seen[4].typed, "héll");
    EXPECT_EQ(seen[5].typed, "hél");
    rt::devices_reset();
}

// A wait inside a step (the start of a network match, on the real clock) keeps a window
// answering, but it is no step of the script: the script's later events still come at their
// own steps, not all at once during the wait.
TEST(HeadlessBackend, AWaitInsideAStepLeavesTheScriptWhereItIs) {
    rt::devices_reset();
    rt::InputScript s;
    std::string error;
    ASSERT_TRUE(rt::script_parse("1 down z\n2 up z\n", "", s, error)) << error;
    auto backend = rt::make_headless_backend(s);
    rt::clock_use_virtual(false);
    rt::clock_set_wait_pump([&backend] { backend->pump_during_wait(); });
    std::vector<bool> held;
    for (int step = 0; step < 4; ++step) {
        backend->pump();
        rt::wait_ms(30);
        rt::devices_latch();
        held.push_back(rt::keyboard_check('Z'));
    }
    rt::clock_set_wait_pump(nullptr);
    EXPECT_EQ(held, (std::vector<bool>{false, true, false, false}));
    rt::devices_reset();
}

// A run that meets another program: the script holds at each wait until a line of the debug
// output holds its text, and its later steps come as many steps later as it held.
TEST(HeadlessBackend, AWaitHoldsTheScriptUntilItsLineAndLaterStepsComeThatMuchLater) {
    const char* script =
        "2 down z\n"
        "4 wait ready\n"
        "5 up z\n"
        "6 wait ready\n"
        "8 text x\n"
        "9 end\n";
    struct Line {
        int step;  // written in that step, after its input (as the world step writes)
        const char* text;
    };
    const struct {
        const char* what;
        std::vector<Line> lines;
        int up, typed, end;  // the program steps of `up z`, `text x` and `end` (-1: never)
    } cases[] = {
        {"no line: held for ever", {}, -1, -1, -1},
        {"a line of another text first", {{1, "steady"}, {7, "ready?"}}, 9, -1, -1},
        {"one line meets one wait only", {{10, "ready"}}, 12, -1, -1},
        {"each wait met by its own line", {{10, "ready"}, {11, "all ready"}}, 12, 15, 16},
        {"the second line later", {{10, "ready"}, {20, "ready"}}, 12, 23, 24},
        {"lines that came early: no hold", {{0, "ready"}, {1, "ready now"}}, 5, 8, 9},
        {"an early line counts for the first wait only", {{0, "ready"}, {30, "ready"}}, 5, 33, 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::devices_reset();
        rt::InputScript s;
        std::string error;
        ASSERT_TRUE(rt::script_parse(script, "", s, error)) << error;
        auto backend = rt::make_headless_backend(s);
        int up = -1, typed = -1, end = -1;
        for (int step = 0; step < 40 && end < 0; ++step) {
            backend->pump();
            rt::devices_latch();
            if (step >= 2 && up < 0 && !rt::keyboard_check('Z')) up = step;
            if (typed < 0 && rt::keyboard_string() == "x") typed = step;
            if (backend->close_requested()) end = step;
            for (const Line& l : c.lines) {
                if (l.step == step) rt::show_debug_message(l.text);
            }
        }
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(typed, c.typed);
        EXPECT_EQ(end, c.end);
        // A run that ends while the script holds says what it waited for.
        std::vector<std::string> said;
        rt::debug_set_sink([&said](std::string_view l) { said.emplace_back(l); });
        backend.reset();
        rt::debug_set_sink(nullptr);
        EXPECT_EQ(said, c.end < 0 ? std::vector<std::string>{"The input script still waited for "
                                                             "\"ready\" when the run ended."}
                                  : std::vector<std::string>{});
    }
    rt::devices_reset();
}

// Counting frames, the script moves on only in steps that drew a frame (a match that stands
// still between its frames or waits for another machine draws nothing): its keys come at the
// same frames however the steps fell, a wait still holds it, and its last picture and its end
// wait for a step that draws. Begun in the step of a wait, the count starts at that wait's
// line, also when the line came before the script got there.
TEST(HeadlessBackend, CountingFramesTheScriptMovesOnlyWithTheFramesDrawn) {
    char dir[] = "/tmp/firepit-script-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string shot = std::string(dir) + "/s.png";
    const struct {
        const char* what;
        std::string script;
        const char* drawn;  // per program step: 'd' drew a frame, '.' drew nothing
        int go;             // the program step whose debug output says "go" (-1: none)
        int down, up, saved, end;  // program steps (-1: never)
    } cases[] = {
        {"every step draws: steps as before", "1 down z\n2 frames\n3 up z\n4 screenshot " + shot +
         "\n4 end\n", "dddddddddddd", -1, 1, 3, 4, 5},
        {"steps that drew nothing do not count",
         "1 down z\n2 frames\n3 up z\n4 screenshot " + shot + "\n4 end\n", "ddd..d.d..d.d",
         -1, 1, 3, 7, 8},
        {"steps before the line count as ever", "1 down z\n4 frames\n5 up z\n",
         "d...d.d.d", -1, 1, 5, -1, -1},
        {"a wait holds the script while frames are drawn", "0 frames\n2 wait go\n2 down z\n3 up z\n",
         "dddddddddd", 4, 5, 6, -1, -1},
        {"the end waits for its picture", "0 frames\n1 screenshot " + shot + "\n1 end\n",
         "d.....d.", -1, -1, -1, 6, 7},
        // In the step of a wait, counted from the frame its line came in.
        {"held at the wait", "3 wait go\n3 frames\n5 down z\n6 up z\n", "dddddd.d.d.d", 5, 8,
         10, -1, -1},
        {"the line came before the script reached the wait",
         "3 wait go\n3 frames\n5 down z\n6 up z\n", "d.d.d.d.d", 1, 5, 7, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(shot);
        rt::devices_reset();
        rt::InputScript s;
        std::string error;
        ASSERT_TRUE(rt::script_parse(c.script, "", s, error)) << error;
        auto backend = rt::make_headless_backend(s);
        int down = -1, up = -1, saved = -1, end = -1;
        for (int step = 0; step < static_cast<int>(std::strlen(c.drawn)) && end < 0; ++step) {
            backend->pump();
            rt::devices_latch();
            if (down < 0 && rt::keyboard_check('Z')) down = step;
            if (down >= 0 && up < 0 && !rt::keyboard_check('Z')) up = step;
            if (backend->close_requested()) end = step;
            if (step == c.go) rt::show_debug_message("go");
            if (c.drawn[step] == 'd') {
                rt::draw_begin_room(0, 0);
                rt::draw_end_frame();
            }
            backend->present(rt::framebuffer_pixels(), rt::framebuffer_width(),
                             rt::framebuffer_height());
            if (saved < 0 && std::filesystem::exists(shot)) saved = step;
        }
        EXPECT_EQ(down, c.down);
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(end, c.end);
        EXPECT_FALSE(backend->failed());
    }
    rt::devices_reset();
    std::filesystem::remove_all(dir);
}

// A picture the script asks for is saved after the drawing of its step as the script counts
// it; one that cannot be written fails the run, and the run goes on.
TEST(HeadlessBackend, TheScriptsScreenshotsComeAtItsOwnSteps) {
    char dir[] = "/tmp/firepit-script-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string shot = std::string(dir) + "/s.png";
    rt::InputScript s;
    std::string error;
    ASSERT_TRUE(rt::script_parse("1 wait go\n2 screenshot " + shot +
                                     "\n2 screenshot /nonexistent/folder/s.png\n",
                                 "", s, error))
        << error;
    auto backend = rt::make_headless_backend(s);
    int saved = -1;
    for (int step = 0; step < 10; ++step) {
        backend->pump();
        if (step == 4) rt::show_debug_message("go");
        backend->present(rt::framebuffer_pixels(), rt::framebuffer_width(), rt::framebuffer_height());
        if (saved < 0 && std::filesystem::exists(shot)) saved = step;
    }
    // Held from step 1 until the line in step 4: script step 2 is program step 6.
    EXPECT_EQ(saved, 6);
    EXPECT_TRUE(backend->failed());
    std::filesystem::remove_all(dir);
}

// A small game: space throws a ball in a random direction; balls bounce off the walls and
// one another's paths; typed text changes their speed.
enum { obj_thrower = 1, obj_ball = 2, obj_wall = 3 };

struct Ball : rt::Instance {
    void bounce(rt::Instance&) { move_bounce_solid(true); }
};
struct Thrower : rt::Instance {
    void on_key_press(int key) override {
        if (key != rt::vk_space) return;
        Ball* b = rt::create<Ball>(120, 80);
        const double dir = rt::random(360);
        b->motion_set(dir, 1 + rt::keyboard_string().size());
        b->gravity = 0.1;
    }
};

class Determinism : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Thrower>({.index = obj_thrower, .name = "Thrower"});
        rt::object_register<Ball>({.index = obj_ball, .name = "Ball", .sprite = spr_ball8})
            .collision(obj_wall, &Ball::bounce);
        rt::object_register<rt::Instance>(
            {.index = obj_wall, .name = "Wall", .solid = true, .sprite = spr_block16});
    }
    // The bits of every instance's position after each step.
    std::vector<std::uint64_t> run(const rt::InputScript& script) {
        rt::world_reset();
        rt::devices_reset();
        rt::random_set_seed(77);
        rt::Room r;
        r.index = 0;
        r.name = "rm_box";
        r.instances.push_back({"Thrower", 0, 0, ""});
        for (int x = 0; x < 240; x += 16) {
            r.instances.push_back({"Wall", static_cast<double>(x), 0, ""});
            r.instances.push_back({"Wall", static_cast<double>(x), 144, ""});
        }
        for (int y = 16; y < 144; y += 16) {
            r.instances.push_back({"Wall", 0, static_cast<double>(y), ""});
            r.instances.push_back({"Wall", 224, static_cast<double>(y), ""});
        }
        rt::room_add(r);
        std::string error;
        EXPECT_TRUE(rt::world_start(error)) << error;
        auto backend = rt::make_headless_backend(script);
        std::vector<std::uint64_t> trace;
        for (int step = 0; step < 300; ++step) {
            backend->pump();
            rt::devices_latch();
            rt::world_step();
            std::uint64_t h = 1469598103934665603ull;
            for (rt::Instance* p : rt::instances_of(rt::all)) {
                for (double v : {static_cast<double>(p->x), static_cast<double>(p->y)}) {
                    std::uint64_t bits;
                    std::memcpy(&bits, &v, sizeof bits);
                    h = (h ^ bits) * 1099511628211ull;
                }
            }
            trace.push_back(h);
        }
        return trace;
    }
};

TEST_F(Determinism, TheSameScriptGivesTheSameRunBitForBit) {
    rt::InputScript script;
    std::string error;
    ASSERT_TRUE(
        rt::script_parse("2 down space\n3 up space\n10 text ab\n20 down space\n40 up space\n"
                         "41 down space\n42 up space\n43 down space\n",
                         "", script, error));
    const auto first = run(script);
    const auto second = run(script);
    EXPECT_EQ(first, second);
    EXPECT_EQ(rt::instance_number(obj_ball), 4);
    rt::InputScript other = script;
    other.events.pop_back();
    EXPECT_NE(run(other), first);
}

}  // namespace
}  // namespace world_test
