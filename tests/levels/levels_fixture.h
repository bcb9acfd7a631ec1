// A level run for the tests: the whole game installed (game shell, players, levels,
// menus and progress), the bundled pictures, and the level rooms as shipped. A start
// room holds the game record and leads to the room under test; slot 0's buttons are held
// through the live input state, as the library would after polling the keyboard. Each test
// has a save folder of its own, so profile writes can be read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/install.h"
#include "slot_buttons.h"
#include "fresh_world.h"
#include "hud/text.h"
#include "game/backcont.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/room_ids.h"
#include "game/uber_cont.h"
#include "input/globals.h"
#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "lockstep/state.h"
#include "net/match.h"
#include "runtime/assets.h"
#include "runtime/audio.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/files.h"
#include "runtime/graphics_assets.h"
#include "runtime/ini.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/sprite.h"
#include "runtime/system.h"
#include "runtime/world.h"

namespace levelstest {

constexpr int rm_test_start = 0;

// A hash of the simulated state: every instance's object, id, position, motion, picture and
// alarms, in creation order, the run's and the record's scores, and the shared generator's
// draw count. Background offsets (drawing state) are left out. Ids and the draw count are
// taken from the given bases, so runs one after another in a process can be compared.
inline std::uint64_t state_hash(int id_base = 0, std::uint64_t draw_base = 0) {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](double v) {
        std::uint64_t bits;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            h ^= (bits >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (rt::Instance* i : rt::instances_of(rt::all)) {
        mix(i->object_index());
        mix(i->id() - id_base);
        mix(i->x);
        mix(i->y);
        mix(i->hspeed);
        mix(i->vspeed);
        mix(i->image_index);
        mix(i->sprite_index);
        mix(i->image_xscale);
        mix(i->image_angle);
        mix(i->visible ? 1 : 0);
        for (int k = 0; k < rt::alarm_count; ++k) mix(i->alarm[k]);
    }
    mix(rt::field<BackCont>(&BackCont::crates));
    mix(rt::field<BackCont>(&BackCont::shake));
    if (const UberCont* u = rt::first<UberCont>()) {
        mix(u->kills);
        mix(u->crates);
        for (int k = 1; k <= 8; ++k) mix(u->death.get(k));
    }
    mix(static_cast<double>(rt::random_draw_count() - draw_base));
    mix(rt::view_xview[0]);
    mix(rt::view_yview[0]);
    return h;
}

// The shipped room of that index, as the program reads it.
inline rt::Room shipped_room(int index) {
    for (const rt::AssetFile& f : rt::asset_files_of_kind(".room")) {
        rt::Room r;
        std::string error;
        if (rt::room_parse(f.text, f.path, r, error) && r.index == index) return r;
    }
    ADD_FAILURE() << "no shipped room " << index;
    return {};
}

class LevelWorld : public FreshWorld, protected SlotZeroButtons {
  protected:
    void SetUp() override {
        FreshWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(rt::assets_load_graphics().empty());
        game_globals_reset();
        firepit_install();
        draw_stack_reset();
        dp_setup();
        g_dp_net_is_online = false;
        release_all();
        g_dp_input_async0 = dp_state_create();
        g_dp_input_async1 = dp_state_create();
        rt::random_set_seed(4242);
    }

    void TearDown() override {
        dp_reset();
        g_dp_net_is_online = false;
        FreshWorld::TearDown();
    }

    // Enters a room: a start room makes the game record (set up by `setup`) and leads on, then
    // the room itself (a shipped level room by default) is built. The main menu room is an
    // empty stand-in, so that leaving for it can be seen.
    template <class Setup>
    void enter(const rt::Room& room, Setup&& setup) {
        rt::Room start;
        start.index = rm_test_start;
        start.name = "rm_test_start";
        start.code = "levels_test_start";
        start.instances = {{"UberCont", 0, 0, ""}};
        rt::room_add(start);
        rt::Room menu;
        menu.index = rm_menu;
        menu.name = "romMenu";
        rt::room_add(menu);
        rt::room_add(room);
        const int target = room.index;
        rt::room_code_register("levels_test_start", [target] { rt::room_goto(target); });
        std::string error;
        ASSERT_TRUE(rt::world_start(error)) << error;
        setup(*rt::first<UberCont>());
        step();  // the start room's step; the room is entered at its end
        ASSERT_EQ(rt::room(), target);
    }
    void enter(int shipped_index) {
        enter(shipped_room(shipped_index), [](UberCont&) {});
    }
    template <class Setup>
    void enter(int shipped_index, Setup&& setup) {
        enter(shipped_room(shipped_index), std::forward<Setup>(setup));
    }

    // One room step as the loop runs it, with slot 0's input polled at its start.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            rt::clock_step(rt::room_speed);
            poll_slot_zero();
            rt::devices_latch();
            rt::world_step();
        }
    }
    // A button pressed in one step and let go in the next.
    void tap(int id) {
        hold({id});
        step();
        release({id});
        step();
    }

    template <class T>
    static int count() {
        return static_cast<int>(rt::instances_of(rt::object_of_class<T>).size());
    }
    static int count(int obj) { return static_cast<int>(rt::instances_of(obj).size()); }
    template <class T>
    static std::vector<T*> all() {
        std::vector<T*> out;
        for (rt::Instance* i : rt::instances_of(rt::object_of_class<T>)) {
            out.push_back(static_cast<T*>(i));
        }
        return out;
    }
    static UberCont& uc() { return *rt::first<UberCont>(); }
    static double crates() { return rt::field<BackCont>(&BackCont::crates); }

    std::string read(const std::string& name) const {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A key of the profile as stored, "" when it is not there.
    static std::string profile_read(const std::string& section, const std::string& key) {
        rt::ini_open(g_game_save_ini);
        std::string v = rt::ini_read_string(section, key, "");
        rt::ini_close();
        return v;
    }
};

}  // namespace levelstest
