// What the benchmarks that run the real program share: a save folder of its own, and the input
// of a busy run through the menus into a level.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// A save folder with a named profile (so no name entry), removed afterwards.
struct SaveFolder {
    std::string path;
    SaveFolder() {
        char dir[] = "/tmp/firepit-bench-XXXXXX";
        if (mkdtemp(dir)) path = dir;
        std::ofstream(path + "/profile.ini", std::ios::binary) << "[profile]\r\nname=\"Zed\"\r\n";
    }
    ~SaveFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
    std::vector<std::string> env() const { return {"FIREPIT_HOME=" + path}; }
};

// The step in which the busy script has entered the level (the construction yard, taken in
// step 52): the menus run 50 steps a second until then, the level 100.
constexpr int kBusyLevelFrom = 55;

// Play, Single, then PLAY on the construction yard (taken in step 52); then run left and right
// while shooting, until the run's last step.
inline std::string busy_script(int steps) {
    std::string s =
        "10 down enter\n11 up enter\n20 down enter\n21 up enter\n"
        "40 down down\n42 up down\n46 down down\n48 up down\n"
        "52 down enter\n54 up enter\n";
    for (int at = 80; at + 40 < steps; at += 80) {
        s += std::to_string(at) + " down x\n";
        s += std::to_string(at) + " down right\n";
        s += std::to_string(at + 30) + " up right\n";
        s += std::to_string(at + 36) + " down z\n";
        s += std::to_string(at + 38) + " up z\n";
        s += std::to_string(at + 40) + " down left\n";
        s += std::to_string(at + 70) + " up left\n";
        s += std::to_string(at + 75) + " up x\n";
    }
    return s;
}

}  // namespace bench
