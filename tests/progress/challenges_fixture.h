// The challenge rooms and the select screen for the tests: the level tests' whole game and
// world, with the shipped rooms found by name, a key pressed on the keyboard for one step, and
// the bot playing a room.
#pragma once

#include <string>

#include "levels/bot.h"
#include "levels/challenge_win.h"
#include "levels/levels_fixture.h"
#include "levels/lookahead.h"
#include "progress/challenge_rooms.h"
#include "progress/challenge_table.h"
#include "runtime/devices.h"

namespace progresstest {

using levelstest::Bot;

// The shipped room of that name, as the program reads it.
inline rt::Room shipped_room_named(const std::string& name) {
    for (const rt::AssetFile& f : rt::asset_files_of_kind(".room")) {
        rt::Room r;
        std::string error;
        if (rt::room_parse(f.text, f.path, r, error) && r.name == name) return r;
    }
    ADD_FAILURE() << "no shipped room " << name;
    return {};
}

class ChallengeWorld : public levelstest::LevelWorld {
  protected:
    // Challenge n's room, entered from a start room as the select screen would.
    void enter_challenge(int n) {
        enter(shipped_room_named(challenge_room_name(n)), [n](UberCont& u) { u.challenge = n; });
    }

    // A key held for one step, let go in the next.
    void press(int key) {
        rt::devices_key(key, true);
        step();
        rt::devices_key(key, false);
        step();
    }

    // One step with these buttons held by slot 0, and only these.
    void play(const std::set<int>& held) {
        release_all();
        for (int b : held) hold({b});
        step();
    }

    // One step with the bot's buttons.
    void bot_step() {
        play(bot.buttons(now));
        ++now;
    }

    // One step of the bot that looks ahead.
    void lookahead_step() {
        seer.step(now, [this](const std::set<int>& held) { play(held); });
        ++now;
    }

    // The room's controller, whichever of the eleven it is.
    static ChallengeController* controller() {
        for (int obj = obj_Chall01; obj < obj_Chall01 + 11; ++obj) {
            if (rt::Instance* i = rt::instance_get(rt::instance_find(obj, 0))) {
                return dynamic_cast<ChallengeController*>(i);
            }
        }
        return nullptr;
    }

    Bot bot;
    levelstest::LookaheadBot seer;
    long long now = 0;
};

}  // namespace progresstest
