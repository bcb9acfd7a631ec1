// Whole-program runs driven by an input script from a save folder with a profile: keys for a
// step or across a lock-step frame, screenshots at chosen steps, and whether the program was
// still running at the end.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/picture.h"
#include "e2e/program_runner.h"

namespace e2e {

// Keys held for one step, as a menu outside a match reads them.
inline std::string tap(int step, const std::string& key) {
    return std::to_string(step) + " down " + key + "\n" + std::to_string(step + 1) + " up " +
           key + "\n";
}
// Keys held across a lock-step frame (two room steps), as a match's menu reads them.
inline std::string hold(int step, const std::string& key) {
    return std::to_string(step) + " down " + key + "\n" + std::to_string(step + 2) + " up " +
           key + "\n";
}

// From step `at`, in a level room: the players run left off their girder for 80 steps, then
// right into the fire pit below it (the construction yard, the rocket silo and the moon temple
// alike). `keys` lists a left and a right key per keyboard scheme in play.
inline std::string into_the_pit(int at,
                                const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string s;
    for (const auto& [left, right] : keys) {
        s += std::to_string(at) + " down " + left + "\n" + std::to_string(at + 80) + " up " +
             left + "\n" + std::to_string(at + 82) + " down " + right + "\n" +
             std::to_string(at + 280) + " up " + right + "\n";
    }
    return s;
}

class ScriptedRun : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        file("profile.ini", "[profile]\r\nname=\"Zed\"\r\n");
    }
    // Runs the script for at most `steps` steps with screenshots at the given steps (named
    // by their step); a last one at steps - 1 tells whether the program was still running.
    Outcome play(const std::string& script, int steps, std::vector<int> shots = {},
                 std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--headless", "--unpaced",   "--virtual-clock",
                                         "--input",    file("in.txt", script), "--steps",
                                         std::to_string(steps)};
        shots.push_back(steps - 1);
        for (int s : shots) {
            std::filesystem::remove(shot(s));
            args.insert(args.end(), {"--screenshot", std::to_string(s), shot(s)});
        }
        args.insert(args.end(), more.begin(), more.end());
        last = steps - 1;
        return run(args, home);
    }
    std::string shot(int step) const { return home + "/s" + std::to_string(step) + ".png"; }
    Picture picture(int step) const { return load_png(shot(step)); }
    bool ran_to_the_end() const { return std::filesystem::exists(shot(last)); }
    int last = 0;
};

}  // namespace e2e
