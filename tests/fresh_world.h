// What every whole-game test fixture starts from: a save folder of the test's own and a runtime
// with nothing left over from an earlier test (no instances, objects, rooms, sounds or devices;
// the virtual clock at its start; drawing on but not rasterised). Trace lines are collected.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/audio.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/files.h"
#include "runtime/object.h"
#include "runtime/room.h"
#include "runtime/system.h"
#include "runtime/world.h"

class FreshWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "firepit-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        rt::save_folder_set(folder);
        rt::debug_set_sink([this](std::string_view line) { lines.emplace_back(line); });
        rt::clock_use_virtual(true);
        rt::clock_reset();
        rt::devices_reset();
        rt::renderer_set_rasterize(false);
        rt::draw_reset_state();
        rt::draw_enable_drawevent(true);
        rt::world_reset();
        rt::objects_clear();
        rt::rooms_clear();
        rt::audio_reset();
        rt::parameters_set({"firepit"});
    }

    void TearDown() override {
        rt::world_reset();
        rt::debug_set_sink(nullptr);
        rt::clock_use_virtual(false);
        rt::save_folder_set("");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string folder;              // the save folder
    std::vector<std::string> lines;  // trace lines, in order
};
