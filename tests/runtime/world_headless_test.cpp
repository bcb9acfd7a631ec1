// Headless running: the input script, the backend that plays it into the devices, and the
// same script giving the same run bit for bit.
#include <gtest/gtest.h>

#include <cstring>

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
        {"1 press a\n", "in.txt:1: expected down, up or text"},
        {"1 down\n", "in.txt:1: \"down\" needs a key"},
        {"# fine\n1 up nokey\n", "in.txt:2: unknown key \"nokey\""},
        {"1 down a b\n", "in.txt:1: one key per line"},
        {"1 down 1\n2 down k1\n", "in.txt:2: unknown key \"k1\""},  // 1: the digit key; k1: any key
        {"4\n", "in.txt:1: expected down, up or text"},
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
