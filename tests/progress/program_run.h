// The whole program built in the test process as the program's own loop builds it (same save
// folder contents, the virtual clock, the same generator state, keys fed before each step's
// latch), played through the keyboard. Every key change is written down as an input script,
// which the real program then plays headless: its pictures of the kept steps must be the ones
// drawn here, pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/install.h"
#include "e2e/picture.h"
#include "e2e/program_runner.h"
#include "fresh_world.h"
#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/room_ids.h"
#include "game/uber_cont.h"
#include "levels/lookahead.h"
#include "lockstep/flow.h"
#include "lockstep/flow_globals.h"
#include "lockstep/setup.h"
#include "runtime/audio.h"
#include "runtime/graphics_assets.h"
#include "runtime/random.h"

namespace progresstest {

class ProgramRun : public FreshWorld {
  protected:
    void SetUp() override {
        FreshWorld::SetUp();
        if (HasFatalFailure()) return;
        std::ofstream(folder + "/profile.ini", std::ios::binary) << profile;
        rt::random_set_seed(0);
        rt::renderer_set_rasterize(true);
        ASSERT_TRUE(rt::assets_load_graphics().empty());
        firepit_install();
        std::string error;
        ASSERT_TRUE(rt::objects_check(error) && rt::rooms_load_assets(error) &&
                    rt::rooms_check(error))
            << error;
        ASSERT_TRUE(rt::world_start(error)) << error;
    }

    // One step of the program's loop with exactly these keys down, each change written down.
    void step(const std::set<std::string>& keys) {
        rt::clock_step(rt::room_speed);
        for (const auto& [name, code] : key_codes) {
            const bool want = keys.count(name) > 0;
            if (want == down_[name]) continue;
            down_[name] = want;
            rt::devices_key(code, want);
            script_ += std::to_string(steps_) + (want ? " down " : " up ") + name + "\n";
        }
        rt::devices_latch();
        rt::world_step();
        rt::audio_advance_ms(1000.0 / (rt::room_speed > 0 ? rt::room_speed : 50));
        ++steps_;
    }
    void wait(int n) {
        for (int i = 0; i < n; ++i) step({});
    }
    void tap(const std::string& key) {
        step({key});
        step({});
    }
    // Held across a lock-step frame (two steps), as a match reads it.
    void hold(const std::string& key) {
        step({key});
        step({key});
        step({});
    }

    // In a match the world sleeps between lock-step frames; the bot looks at it awake, and it
    // is put back to sleep exactly as it was before the next step.
    void thaw() {
        frozen_ = !g_dp_flow_gameIsActivated;
        if (frozen_) dp_flow_activateGame();
    }
    void refreeze() {
        if (frozen_) dp_flow_deactivateGame();
        frozen_ = false;
    }

    // Slot 0's buttons as the keys of its control scheme.
    static std::set<std::string> keys_of(const std::set<int>& buttons) {
        std::set<std::string> keys;
        for (int b : buttons) {
            if (b == dp_button_left) keys.insert("left");
            if (b == dp_button_right) keys.insert("right");
            if (b == dp_button_jump) keys.insert("z");
            if (b == dp_button_shoot) keys.insert("x");
            if (b == dp_button_restart) keys.insert("enter");
        }
        return keys;
    }

    double crates() const { return rt::field<BackCont>(&BackCont::crates); }

    // Takes this step's picture, to be compared with the real program's of the same step.
    void keep_picture() {
        ASSERT_TRUE(rt::framebuffer_save_png(folder + "/here" + std::to_string(steps_ - 1) + ".png"));
        pictures_.push_back(steps_ - 1);
    }

    // Plays the script written so far through the real program, headless, with a screenshot
    // at each kept step: each must be the picture drawn here. The real program's pictures are
    // copied into $FIREPIT_SCREENSHOTS, when that names a folder, as `name`_STEP.png.
    void replay(const std::string& name) {
        char dir[] = "/tmp/firepit-run-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string home = dir;
        std::ofstream(home + "/profile.ini", std::ios::binary) << profile;
        std::ofstream(home + "/in.txt", std::ios::binary) << script_;
        std::vector<std::string> args = {"--headless", "--unpaced", "--virtual-clock", "--input",
                                         home + "/in.txt", "--steps", std::to_string(steps_)};
        for (long long at : pictures_) {
            args.insert(args.end(), {"--screenshot", std::to_string(at),
                                     home + "/s" + std::to_string(at) + ".png"});
        }
        const e2e::Outcome o = e2e::run(args, home);
        EXPECT_EQ(o.status, 0) << o.err;
        for (long long at : pictures_) {
            SCOPED_TRACE("step " + std::to_string(at));
            const std::string shot = home + "/s" + std::to_string(at) + ".png";
            const e2e::Picture here = e2e::load_png(folder + "/here" + std::to_string(at) + ".png");
            there_ = e2e::load_png(shot);
            ASSERT_GT(here.width, 0);
            EXPECT_EQ(there_.width, here.width);
            EXPECT_EQ(there_.height, here.height);
            EXPECT_TRUE(there_.rgb == here.rgb)
                << "the real program did not play the game played here";
            if (const char* keep = std::getenv("FIREPIT_SCREENSHOTS")) {
                std::filesystem::copy_file(
                    shot, std::filesystem::path(keep) / (name + "_" + std::to_string(at) + ".png"),
                    std::filesystem::copy_options::overwrite_existing);
            }
        }
        std::filesystem::remove_all(home);
    }

    static constexpr const char* profile = "[profile]\r\nname=\"Zed\"\r\n";
    const std::map<std::string, int> key_codes = {
        {"left", rt::vk_left}, {"right", rt::vk_right}, {"up", rt::vk_up},
        {"z", 'Z'},           {"x", 'X'},             {"enter", rt::vk_enter},
        {"escape", rt::vk_escape}};
    std::map<std::string, bool> down_;
    std::vector<long long> pictures_;
    e2e::Picture there_;  // the real program's last picture compared
    bool frozen_ = false;
    std::string script_;
    long long steps_ = 0;
};

}  // namespace progresstest
