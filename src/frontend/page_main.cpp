// The main page, where the game starts and ends, and the play page, which chooses how to play.
#include "frontend/menu_engine.h"
#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/object_ids.h"
#include "game/room_ids.h"
#include "game/uber_cont.h"
#include "net/lobby.h"
#include "net/match.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace {

constexpr double main_exit = 4;

// One slot, started at once: the match-start handler puts the in-match menu in place of this
// one before dp_start returns.
void start_single() {
    dp_host(-1);
    dp_lobby_set_slot_count(1);
    dp_start();
}

}  // namespace

MenuReply scrMenuMain(MetaMenu& self, double item, double action) {
    self.menu_caption = "VARROWICK";
    self.menu_hint = "Arrows/Enter to use menu";
    if (item < 0) {
        if (action > 0.5) {
            // The first Back moves the cursor to "Exit", the second leaves.
            double& sel = self.menu_opt[page_main];
            if (sel != main_exit) {
                sel = main_exit;
            } else {
                rt::game_end();
            }
        }
        return 5;
    }
    static const char* const labels[] = {"Play", "Stats", "Options", "Credits", "Exit"};
    const int i = static_cast<int>(item);
    if (action > 0.5) {
        switch (i) {
            case 0: scrMenuChange(self, page_play); break;
            case 1: scrMenuTransit(self, obj_StatsNew); break;
            case 2: scrMenuChange(self, page_options); break;
            case 3: scrMenuTransit(self, obj_CreditsNew); break;
            case 4: rt::game_end(); break;
            default: break;
        }
        return "";
    }
    return i >= 0 && i < 5 ? labels[i] : "";
}

MenuReply scrMenuPlay(MetaMenu& self, double item, double action) {
    self.menu_caption = "Play";
    if (item < 0) {
        if (action > 0.5) scrMenuChange(self, page_main);
        return 6;
    }
    static const char* const labels[] = {"Single", "Local", "Host", "Join", "HowTo", "Challenges"};
    const int i = static_cast<int>(item);
    if (action > 0.5) {
        switch (i) {
            case 0: start_single(); break;
            case 1:
                // The lobby is left open: the lobby page shows over this one from the next frame.
                dp_host(-1);
                dp_lobby_slot_occupy(1);
                break;
            case 2: scrMenuChange(self, page_host); break;
            case 3: scrMenuChange(self, page_join); break;
            case 4:
                rt::field_set<UberCont>(&UberCont::tutorial, 0.0);
                start_single();
                rt::room_goto(rm_tutorial);
                break;
            case 5:
                // The challenges are played like the tutorial: a match of one, in their rooms.
                start_single();
                rt::room_goto(rm_challenge_select);
                break;
            default: break;
        }
        return "";
    }
    return i >= 0 && i < 6 ? labels[i] : "";
}
