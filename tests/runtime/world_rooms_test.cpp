// Rooms: the room file format, room changes with persistent instances, program start, end
// and restart, and the view and background state a room sets.
#include <gtest/gtest.h>

#include "runtime/audio.h"
#include "runtime/buffer.h"
#include "runtime/debug.h"
#include "runtime/surface.h"
#include "world_fixture.h"

namespace world_test {
namespace {

// One text covers the format. Its first two lines end in CRLF and the rest in LF, so both endings
// must parse. The legend line for '=' comes after the grid that uses it, so a grid character can
// be resolved only when the later lines have been read. The first grid row closes with a bar and
// the second does not: the closing bar is optional and is no cell.
TEST(RoomFormat, ReadsEverySettingAndPlacesInFileOrder) {
    const char* text =
        "# a test room\r\n"
        "room 3 rm_arena\r\n"
        "size 320 200\n"
        "speed 100\n"
        "code arena_start\n"
        "view 0 x=8 y=4 w=240 h=160\n"
        "background 1 picture=2 hspeed=-0.5 htiled=1 x=3\n"
        "legend # Wall\n"
        "instance Controller 0 0 ctl_code\n"
        "grid 16 8\n"
        "|#..#|\n"
        "| =\n"
        "legend = Platform\n"
        "instance Player 120.5 80\n";
    rt::Room r;
    std::string error;
    ASSERT_TRUE(rt::room_parse(text, "rooms/arena.room", r, error)) << error;
    EXPECT_EQ(r.index, 3);
    EXPECT_EQ(r.name, "rm_arena");
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 200);
    EXPECT_EQ(r.speed, 100);
    EXPECT_EQ(r.code, "arena_start");
    // Nothing in the text says visible or enabled: the view line alone turns views on for the room
    // and shows view 0, and the background line alone shows layer 1. Their neighbours without a
    // line stay off.
    EXPECT_TRUE(r.views_enabled);
    EXPECT_TRUE(r.views[0].visible);
    EXPECT_EQ(r.views[0].x, 8);
    EXPECT_EQ(r.views[0].y, 4);
    EXPECT_FALSE(r.views[1].visible);
    EXPECT_EQ(r.backgrounds[1].picture, 2);
    EXPECT_EQ(r.backgrounds[1].hspeed, -0.5);
    EXPECT_TRUE(r.backgrounds[1].htiled);
    EXPECT_TRUE(r.backgrounds[1].visible);
    EXPECT_EQ(r.backgrounds[1].x, 3);
    EXPECT_FALSE(r.backgrounds[0].visible);
    std::vector<std::string> placed;
    // Joins each placement into one string, so a single comparison checks object, position,
    // creation code and order. The cast drops fractions: the Player's 120.5 reads 120 here.
    for (const auto& p : r.instances) {
        placed.push_back(p.object + " " + std::to_string(static_cast<int>(p.x)) + "," +
                         std::to_string(static_cast<int>(p.y)) +
                         (p.code.empty() ? "" : " " + p.code));
    }
    // Grid cells are 16 by 8. '#' in columns 0 and 3 of row 0 gives x 0 and 3 * 16 = 48; '=' in
    // column 1 of row 1 gives 16,8. The grid's instances come row by row, after the Controller
    // line above the grid and before the Player line below it.
    EXPECT_EQ(placed, (std::vector<std::string>{"Controller 0,0 ctl_code", "Wall 0,0", "Wall 48,0",
                                                "Platform 16,8", "Player 120,80"}));
}

TEST(RoomFormat, ErrorsNameTheFileAndTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"size 10 10\n", "r.room:1: a room file starts with \"room INDEX NAME\""},
        {"", "r.room:1: a room file starts"},
        {"room x rm\n", "r.room:1: the room index must be a whole number"},
        {"room 1 rm\nsize 0 10\n", "r.room:2: expected \"size WIDTH HEIGHT\""},
        {"room 1 rm\nspeed fast\n", "r.room:2: expected \"speed"},
        {"room 1 rm\nview 8 x=0\n", "r.room:2: the view number must be 0 to 7"},
        {"room 1 rm\nview 0 z=1\n", "r.room:2: unknown setting \"z\""},
        {"room 1 rm\nbackground 0 x=1 x=2\n", "r.room:2: \"x\" is given twice"},
        {"room 1 rm\nbackground 0 hspeed=fast\n", "r.room:2: hspeed must be a number"},
        {"room 1 rm\n|##\n", "r.room:2: a grid row outside a grid"},
        {"room 1 rm\ngrid 16\n|#.\n", "r.room:3: '#' is not in the legend"},
        {"room 1 rm\nlegend ## Wall\n", "r.room:2: expected \"legend CHARACTER OBJECT\""},
        {"room 1 rm\nlegend # A\nlegend # B\n", "r.room:3: '#' is in the legend twice"},
        {"room 1 rm\ninstance Player 1\n", "r.room:2: expected \"instance OBJECT X Y [CODE]\""},
        {"room 1 rm\nteleport 1 2\n", "r.room:2: unknown line \"teleport\""},
        {"room 1 rm\nroom 2 rm2\n", "r.room:2: a second \"room\" line"},
    };
    for (const auto& c : cases) {
        rt::Room r;
        std::string error;
        EXPECT_FALSE(rt::room_parse(c.text, "r.room", r, error)) << c.text;
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the expected text. An entry may stop early, as the one for speed does, but
        // it still pins the file name and the line.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
}

TEST(RoomFormat, TheBundledRoomsLoad) {
    // Emptied first, so that room 0 can come from nowhere but the assets loaded next.
    rt::rooms_clear();
    std::string error;
    ASSERT_TRUE(rt::rooms_load_assets(error)) << error;
    EXPECT_TRUE(rt::room_exists(0));
}

// The index each object is registered under. Mortal, Late and Spawned share the class Logged, so
// the index is what tells them apart.
enum { obj_keeper = 1, obj_mortal = 2, obj_late = 3, obj_spawned = 4, obj_starter = 5 };

// Writes one log line for each of its events, which is how the tests see the order the world runs
// them in. The label is the registered name, not the class, so one class serves several objects. A
// derived class that overrides an event has to call the Logged version to keep the line.
struct Logged : rt::Instance {
    std::string name;
    void on_create() override { note("create " + label()); }
    void on_destroy() override { note("destroy " + label()); }
    void on_room_start() override { note("room_start " + label()); }
    void on_room_end() override { note("room_end " + label()); }
    void on_game_start() override { note("game_start " + label()); }
    void on_game_end() override { note("game_end " + label()); }
    virtual std::string label() const { return rt::object_get_name(object_index()); }
};
// Makes a Late at every room start; Late is not persistent.
struct Keeper : Logged {
    // The base call comes first so that "room_start Keeper" stands before "create Late" in the
    // log. The Late is made while the Room Start events are going round, and must still get its
    // own in the same round, after the instances that were there before it.
    void on_room_start() override {
        Logged::on_room_start();
        rt::instance_create(0, 0, obj_late);
    }
};
struct Starter : Logged {
    void on_create() override {
        Logged::on_create();
        rt::room_goto(1);  // made while the room is built: waits for the next step's end
    }
};

class Rooms : public WorldTest {
  protected:
    // Only Keeper is persistent. Room 0 leaves speed and view at their defaults, room 1 sets size,
    // speed, room code and creation code, and room 2 has no instances but a view and a moving
    // background. No room is entered until start() is called, so a test can add or replace rooms
    // first.
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Keeper>({.index = obj_keeper, .name = "Keeper", .persistent = true});
        rt::object_register<Logged>({.index = obj_mortal, .name = "Mortal"});
        rt::object_register<Logged>({.index = obj_late, .name = "Late"});
        rt::object_register<Logged>({.index = obj_spawned, .name = "Spawned"});
        rt::object_register<Starter>({.index = obj_starter, .name = "Starter"});
        // std::to_string writes a double with six decimals, so the Keeper placed at x 1 logs "code
        // 1.000000". This also shows that the position is set before the creation code runs.
        rt::instance_code_register("keeper_code",
                                   [](rt::Instance& i) { note("code " + std::to_string(i.x)); });
        rt::instance_code_register("spawned_code", [](rt::Instance& i) {
            note("code spawned");
            // Overwrites the placed x of 5. The room change test reads 42 back, so the placed
            // position must not be applied again after the creation code.
            i.x = 42;
        });
        rt::room_code_register("second_code", [] { note("room code"); });
        add_room(0, "rm_first",
                 "room 0 rm_first\ninstance Keeper 1 0 keeper_code\ninstance Mortal 0 0\n");
        add_room(1, "rm_second",
                 "room 1 rm_second\nsize 480 320\nspeed 100\ncode second_code\n"
                 "instance Spawned 5 5 spawned_code\ninstance Mortal 0 0\n");
        add_room(2, "rm_third",
                 "room 2 rm_third\nview 0 x=30 y=20 w=240 h=160\n"
                 "background 0 picture=1 hspeed=2 vspeed=-1\n");
    }
    // The number and the name passed in are not read: both come from the "room" line of the text,
    // so callers may leave the name empty. A room added under an index already taken replaces the
    // old one, which some tests below rely on.
    void add_room(int, const char*, const char* text) {
        rt::Room r;
        std::string error;
        ASSERT_TRUE(rt::room_parse(text, "test", r, error)) << error;
        rt::room_add(r);
    }
    // Checks the rooms before the start, so a wrong object or code name in a test's room shows as
    // that message.
    void start() {
        std::string error;
        ASSERT_TRUE(rt::rooms_check(error)) << error;
        ASSERT_TRUE(rt::world_start(error)) << error;
    }
};

TEST_F(Rooms, ProgramStartBuildsTheFirstRoomWithGameStartBeforeRoomStart) {
    start();
    // Each instance gets Create and then its own creation code before the next one is made. Late
    // has no Game Start: it is created in Keeper's Room Start, when the Game Start events are
    // already over.
    EXPECT_EQ(log(), (std::vector<std::string>{"create Keeper", "code 1.000000", "create Mortal",
                                               "game_start Keeper", "game_start Mortal",
                                               "room_start Keeper", "create Late",
                                               "room_start Mortal", "room_start Late"}));
    EXPECT_EQ(rt::room(), 0);
    EXPECT_EQ(rt::room_speed, 50);
}

TEST_F(Rooms, ARoomChangeKeepsPersistentInstancesAndRunsItsSequence) {
    start();
    const int keeper = rt::instance_find(obj_keeper, 0);
    rt::room_goto(1);
    // Cleared after the request, not before it: if room_goto changed the room at once, its lines
    // would be lost here and the comparison would fail.
    log().clear();
    step();
    // Mortal and Late get Room End but no Destroy as they are dropped, and Keeper gets no second
    // Create. The room code runs when the placed instances exist and before any Room Start.
    // Keeper, the oldest, leads both rounds.
    EXPECT_EQ(log(),
              (std::vector<std::string>{
                  "room_end Keeper", "room_end Mortal", "room_end Late", "create Spawned",
                  "code spawned", "create Mortal", "room code", "room_start Keeper", "create Late",
                  "room_start Spawned", "room_start Mortal", "room_start Late"}));
    EXPECT_EQ(rt::room(), 1);
    EXPECT_EQ(rt::room_width(), 480);
    EXPECT_EQ(rt::room_speed, 100);
    EXPECT_EQ(rt::instance_find(rt::all, 0), keeper);  // same id, still first
    EXPECT_EQ(rt::instance_number(rt::all), 4);
    EXPECT_EQ(rt::instance_get(rt::instance_find(obj_spawned, 0))->x, 42);
}

TEST_F(Rooms, RoomRestartEntersTheSameRoomAgain) {
    start();
    rt::room_restart();
    log().clear();
    step();
    EXPECT_EQ(rt::room(), 0);
    // The room places a Keeper again beside the persistent one; each makes a Late.
    EXPECT_EQ(rt::instance_number(obj_keeper), 2);
    // Mortal and the old Late are not persistent and go with the room, so the one Mortal and both
    // Lates counted here are new.
    EXPECT_EQ(rt::instance_number(obj_mortal), 1);
    EXPECT_EQ(rt::instance_number(obj_late), 2);
    EXPECT_EQ(log().front(), "room_end Keeper");
}

TEST_F(Rooms, TheLastRequestWinsAndAMissingRoomIsIgnoredWithATraceLine) {
    start();
    std::vector<std::string> lines;
    rt::debug_set_sink([&](std::string_view l) { lines.emplace_back(l); });
    rt::room_goto(1);
    rt::room_goto(2);
    // There is no room 9, so this request must leave the one for room 2 standing and write the
    // single trace line.
    rt::room_goto(9);
    // The sink refers to a local of this test, so it is taken off before any return can leave it
    // behind.
    rt::debug_set_sink(nullptr);
    step();
    EXPECT_EQ(rt::room(), 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no room 9"), std::string::npos);
    EXPECT_EQ(rt::room_first(), 0);
    EXPECT_EQ(rt::room_next(0), 1);
    EXPECT_EQ(rt::room_next(2), -1);
    EXPECT_EQ(rt::room_previous(1), 0);
    EXPECT_EQ(rt::room_find("rm_second"), 1);
    EXPECT_EQ(rt::room_find("nowhere"), -1);
    EXPECT_EQ(rt::room_get_name(2), "rm_third");
}

TEST_F(Rooms, GameEndOverridesARoomChangeAndRunsOnlyGameEnd) {
    start();
    rt::game_end();
    // Asked for after the end and still loses: unlike two room requests, the later call does not
    // win here.
    rt::room_goto(1);
    log().clear();
    step();
    EXPECT_TRUE(rt::world_ended());
    EXPECT_EQ(rt::room(), 0);
    EXPECT_EQ(log(),
              (std::vector<std::string>{"game_end Keeper", "game_end Mortal", "game_end Late"}));
    log().clear();
    step();  // an ended world steps no more
    EXPECT_TRUE(log().empty());
}

TEST_F(Rooms, TheLastStepOfARunEndsTheGameWhateverWasRequested) {
    start();
    rt::game_restart();
    rt::world_stop_after_step();
    log().clear();
    step();
    EXPECT_TRUE(rt::world_ended());
    // A restart would have logged "create Keeper" first; a Game End line shows that stopping took
    // its place.
    EXPECT_EQ(log().front(), "game_end Keeper");
}

TEST_F(Rooms, ARequestMadeWhileTheRoomIsBuiltWaitsForTheNextStepsEnd) {
    // Replaces the fixture's room 0 with one that holds a Starter. start() must leave the world in
    // room 0, although the Starter has asked for room 1 by then; the first step acts on the
    // request.
    add_room(0, "", "room 0 rm_first\ninstance Starter 0 0\n");
    start();
    EXPECT_EQ(rt::room(), 0);
    step();
    EXPECT_EQ(rt::room(), 1);
}

TEST_F(Rooms, GameRestartClearsEverythingAndStartsAgain) {
    start();
    const int old_keeper = rt::instance_find(obj_keeper, 0);
    // Static: the hook stays registered after this test.
    static int resets;
    // Set here because a static's initialiser runs once per process: any other restart while the
    // hook is registered, or a repeated run of this test, would otherwise leave its count in
    // place.
    resets = 0;
    rt::on_game_restart([] { ++resets; });
    // From here the test leaves state behind that a restart has to clear: another room, a buffer,
    // a sprite added at run time, typed text and a changed epsilon.
    rt::room_goto(1);
    step();
    rt::buffer_create(16);
    rt::Sprite made;
    made.width = made.height = 1;
    made.frames.assign(1, std::vector<rt::Pixel>(1, 0));
    const int runtime_sprite = rt::sprite_add(made);
    rt::devices_text("typed");
    rt::devices_latch();
    rt::math_set_epsilon(0.00001);
    rt::game_restart();
    rt::room_goto(2);  // a restart overrides a room change
    log().clear();
    step();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(rt::room(), 0);
    EXPECT_EQ(rt::buffer_live_count(), 0);
    EXPECT_FALSE(rt::sprite_exists(runtime_sprite));
    // This sprite was not added by the test, so it has to outlive the restart that removes the
    // added one.
    EXPECT_TRUE(rt::sprite_exists(spr_block16));
    EXPECT_EQ(rt::keyboard_string(), "");
    EXPECT_EQ(rt::math_get_epsilon(), 1e-10);
    EXPECT_EQ(log().front(), "create Keeper");  // no Room End, no Destroy, no Game End
    EXPECT_EQ(std::count(log().begin(), log().end(), "game_start Keeper"), 1);
    // Keeper, Mortal and Keeper's Late. Being persistent does not carry the old Keeper over a
    // restart; it would make the count higher.
    EXPECT_EQ(rt::instance_number(rt::all), 3);
    // Numbering of ids goes on across a restart instead of starting over, so the new Keeper's id
    // is higher than the old one's.
    EXPECT_GT(rt::instance_find(obj_keeper, 0), old_keeper);
}

TEST_F(Rooms, GameRestartResetsDrawingAndSoundButKeepsWhatThePlayerHolds) {
    start();
    rt::audio_register_samples(990, "test tone", std::vector<float>(44100, 0.25f));
    const int voice = rt::audio_play_sound(990, 0, true);
    const int surface = rt::surface_create(8, 8);
    rt::draw_set_colour(rt::c_red);
    rt::draw_set_alpha(0.5);
    rt::draw_set_font(1);
    rt::draw_set_halign(rt::fa_right);
    rt::draw_set_blend_mode(rt::bm_add);
    rt::display_set_gui_size(480, 320);
    rt::draw_enable_drawevent(false);
    rt::devices_pad_connected(2, true);
    rt::devices_key('A', true);
    step();
    // Without this the check for silence below could pass for a voice that had never begun to
    // play.
    ASSERT_TRUE(rt::audio_is_playing(voice));
    rt::game_restart();
    step();
    EXPECT_FALSE(rt::audio_is_playing(voice));
    EXPECT_FALSE(rt::surface_exists(surface));
    EXPECT_EQ(rt::draw_get_colour(), rt::c_black);
    EXPECT_EQ(rt::draw_get_alpha(), 1);
    EXPECT_EQ(rt::draw_get_font(), 0);
    EXPECT_EQ(rt::draw_get_halign(), rt::fa_left);
    EXPECT_EQ(rt::draw_get_blend_mode(), rt::bm_normal);
    EXPECT_EQ(rt::display_get_gui_width(), 240);
    EXPECT_TRUE(rt::draw_is_enabled());
    step();
    // No device announces itself again: a pad plugged in before stays, a key held stays held.
    EXPECT_TRUE(rt::gamepad_is_connected(2));
    // 'A' went down before the restart and no key event has come since, so it must read as held
    // without counting as a new press.
    EXPECT_TRUE(rt::keyboard_check('A'));
    EXPECT_FALSE(rt::keyboard_check_pressed('A'));
    rt::audio_stop_all();
}

TEST_F(Rooms, ARoomSetsTheViewAndTheBackgroundLayers) {
    start();
    EXPECT_FALSE(rt::view_enabled);
    // Room 0 has no view line, so views are off, but view 0 still has its default size of 240 by
    // 160.
    EXPECT_EQ(rt::view_xview[0], 0);
    EXPECT_EQ(rt::view_wview[0], 240);
    EXPECT_EQ(rt::view_hview[0], 160);
    rt::room_goto(2);
    step();
    EXPECT_TRUE(rt::view_enabled);
    EXPECT_EQ(rt::view_xview[0], 30);
    EXPECT_EQ(rt::view_yview[0], 20);
    EXPECT_EQ(rt::background_index[0], 1);
    EXPECT_EQ(rt::background_x[0], 0);
    // The step that entered the room left the background at 0. Three more steps move it 3 * 2 = 6
    // across and 3 * -1 = -3 in y.
    step(3);
    EXPECT_EQ(rt::background_x[0], 6);
    EXPECT_EQ(rt::background_y[0], -3);
    rt::draw_enable_drawevent(false);  // moved once per drawn step only
    step(2);
    EXPECT_EQ(rt::background_x[0], 6);
}

TEST_F(Rooms, TheCheckNamesUnknownObjectsAndCode) {
    add_room(4, "", "room 4 rm_bad\ninstance Ghost 0 0\n");
    std::string error;
    EXPECT_FALSE(rt::rooms_check(error));
    EXPECT_EQ(error, "room rm_bad places Ghost, which is not an object");
    // Takes the place of the room 4 added above; if it stood beside it, the check could still name
    // Ghost.
    add_room(4, "", "room 4 rm_bad\ninstance Mortal 0 0 nope\n");
    EXPECT_FALSE(rt::rooms_check(error));
    EXPECT_EQ(error, "room rm_bad names creation code nope, which does not exist");
}

}  // namespace
}  // namespace world_test
