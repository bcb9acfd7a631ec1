// The files a player may edit by hand (the profile, settings.ini and controls.ini) as the whole
// game meets them: the program starts on them, runs a few steps into its menus and saves what it
// saves there. Whatever the bytes, the start never crashes, the game record holds what the game
// can use, and nothing of the file is lost: every key the reader found is still in the file
// after the saves, and a file the game rewrote was either read whole or is kept as it was
// beside it.
//
// Byte 0 picks the file the rest of the bytes become (the others are as the game writes them)
// and the saves made after the start; the rest is the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "app/install.h"
#include "game/controls_file.h"
#include "game/globals.h"
#include "game/profile.h"
#include "game/uber_cont.h"
#include "game/window_scale.h"
#include "net/match.h"
#include "runtime/audio.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/files.h"
#include "runtime/ini.h"
#include "runtime/object.h"
#include "runtime/room.h"
#include "runtime/system.h"
#include "runtime/window.h"
#include "runtime/world.h"

namespace {

std::string g_root;  // the fuzzer's own folder
std::string
    g_folder;  // this input's save folder: the ini layer tells of a damaged file once per path
long g_inputs = 0;
bool g_damaged_said = false;  // the ini layer said a file was damaged

const char* const kFiles[] = {"profile.ini", "settings.ini", "controls.ini"};
constexpr const char* kProfile = "[profile]\r\nname=\"Ada\"\r\n";
constexpr const char* kSettings = "[graphics]\r\nfullscreen=\"false\"\r\nscale=\"2\"\r\n";

// Everything an input made is let go before the next: the game's state, and its save folder.
// An input that ends holding what it allocated would have the fuzzer look for a leak after
// every run, a scan of the whole heap that would take most of its time.
void reset() {
    rt::world_reset();
    rt::buffer_delete_all();
    dp_reset();
    game_globals_reset();
    rt::clock_reset();
    rt::devices_reset();
    rt::draw_reset_state();
    rt::audio_reset();
    rt::window_headless_reset();
    rt::window_headless_display(1920, 1080);
    std::error_code ec;
    if (!g_folder.empty()) std::filesystem::remove_all(g_folder, ec);
    g_folder.clear();
}

bool start() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "firepit-fuzz-save-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_root = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });
    rt::debug_set_trace_file("/dev/null");
    rt::debug_set_sink([](std::string_view line) {
        if (line.find(" is damaged") != std::string_view::npos ||
            line.find(" is larger than") != std::string_view::npos) {
            g_damaged_said = true;
        }
    });
    rt::clock_use_virtual(true);
    rt::renderer_set_rasterize(false);
    rt::parameters_set({"firepit"});
    firepit_install();
    std::string error;
    if (!rt::objects_check(error) || !rt::rooms_load_assets(error) || !rt::rooms_check(error))
        std::abort();
    reset();
    return true;
}

std::string path(const std::string& name) {
    return g_folder + "/" + name;
}

std::string read_file(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& name, const std::string& text) {
    std::ofstream(path(name), std::ios::binary) << text;
}

// The keys of an ini text as the reader takes them, from what it writes back: that form is one
// header or one key="value" (or comment) a line.
using Keys = std::map<std::pair<std::string, std::string>, std::string>;
Keys keys_of(const std::string& canonical) {
    Keys keys;
    std::string section;
    std::size_t at = 0;
    while (at < canonical.size()) {
        std::size_t end = canonical.find("\r\n", at);
        if (end == std::string::npos) end = canonical.size();
        const std::string line = canonical.substr(at, end - at);
        at = end + 2;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const std::size_t eq = line.find("=\"");
        if (eq == std::string::npos || line.back() != '"') std::abort();  // not the writer's form
        keys[{section, line.substr(0, eq)}] = line.substr(eq + 2, line.size() - eq - 3);
    }
    return keys;
}

// What the reader makes of the text, read from a copy so nothing is said of the file itself.
std::string canonical(const std::string& text) {
    write_file("copy.ini", text);
    rt::ini_open("copy.ini");
    std::string out = rt::ini_close();
    std::filesystem::remove(path("copy.ini"));
    return out;
}

void step(int n) {
    for (int i = 0; i < n; ++i) {
        rt::clock_step(rt::room_speed > 0 ? rt::room_speed : 50);
        rt::devices_latch();
        rt::world_step();
    }
}

// The saves the game makes in its menus and at the end of a run.
void saves(int which) {
    UberCont* c = rt::first<UberCont>();
    if (which & 1) {
        if (c) c->crates += 3;
        profile_totals_keep();
        scrGameSaveInt("level1", "best", 12);
        scrGameSaveBool("char", "7", 1);
    }
    if (which & 2) scrFullscreen();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = start();
    (void)started;
    if (size < 1) return 0;
    const int target = data[0] % 3;
    const std::string name = kFiles[target];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    g_folder = g_root + "/" + std::to_string(++g_inputs);
    std::filesystem::create_directory(g_folder);
    rt::save_folder_set(g_folder);
    write_file("profile.ini", kProfile);
    write_file("settings.ini", kSettings);
    write_file("controls.ini", controls_default_text());
    write_file(name, bytes);
    const Keys before = keys_of(canonical(bytes));
    g_damaged_said = false;

    std::string error;
    if (!rt::world_start(error)) std::abort();
    step(3);
    saves(data[0] / 3);
    step(2);
    rt::world_reset();

    // What the game holds is what it can use.
    if (g_game_save_ini != "profile.ini") std::abort();
    if (!std::isfinite(scheme_single) || scheme_single < 0) std::abort();

    // Nothing of the file is lost.
    const std::string after = read_file(name);
    if (after != bytes) {
        const Keys now = keys_of(canonical(after));
        for (const auto& [where, value] : before) {
            if (!now.count(where)) std::abort();  // a key the file held is gone
        }
        bool kept = false;
        for (int n = 1; n <= 4; ++n) {
            const std::string copy = name + ".damaged-" + std::to_string(n);
            if (std::filesystem::exists(path(copy)) && read_file(copy) == bytes) kept = true;
        }
        if (!kept && g_damaged_said) std::abort();  // a damaged file rewritten, its old bytes gone
    }
    reset();
    return 0;
}
