// The level select page, the in-match menu's first page: the level and the mode, the best
// score for that choice, PLAY and EXTRAS. Inside a match every machine runs it in the same
// frames on the first occupied slot's buttons, so all start the same room together.
#include <cmath>
#include <string>

#include "frontend/menu_engine.h"
#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/object_ids.h"
#include "game/profile.h"
#include "game/room_ids.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "hud/text.h"
#include "lockstep/helpers.h"
#include "net/match.h"
#include "runtime/draw.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

constexpr int level_count = 3;
constexpr int grey = 8421504;

// The item list starts here; the picture and the first item's line stand above it, so that the
// rows under the picture end at y 136: the hint line at the bottom and the newest chat line
// above it stay clear of them on a 240 x 160 screen.
constexpr double list_y = 64;
constexpr double picture_up = 32;  // the picture's y above the list, its shadow 2 lower
constexpr double line_up = 9;      // the first item's line above the list, beside the picture
constexpr double band_up = 34;     // the band reaches this far above the list over the picture

// The hint line sits at the bottom edge of the screen, under the last item.
void draw_hint(const std::string& hint) {
    draw_set_text(fnt_small, rt::fa_center, rt::fa_bottom);
    rt::draw_set_colour(rt::c_white);
    rt::draw_text(rt::room_width() / 2, rt::room_height(), hint);
    draw_reset_text();
}

}  // namespace

std::string level_select_hint(const GameMenu& self) {
    const UberCont* ucp = rt::first<UberCont>();
    if (!ucp) return "";
    const UberCont& uc = *ucp;
    const bool locked = self.level > uc.levelmax;
    const double modes = uc.modemax.get(self.level);
    if (locked) {
        if (self.level == 1) return "Score 10 on Construction Yard.";
        if (self.level == 2) return "Score 10 on Rocket Silo.";
    } else {
        const auto it = self.menu_opt.find(page_level);
        if (it != self.menu_opt.end() && it->second == 1) {
            if (modes == 1) return "Score 40 on normal to unlock SFMT!";
            if (modes == 2) return "Score 20 on SFMT to unlock ambush!";
        }
    }
    return "best: " + rt::string(scrLevelScore(self.level, uc.difficulty));
}

std::string scrDiffName(double mode) {
    switch (static_cast<int>(std::trunc(mode))) {
        case 2: return "normal";
        case 3: return "SFMT";
        case 4: return "ambush";
        default: return "mode" + rt::string(mode);
    }
}

MenuReply scrMenuLevel(MetaMenu& menu, double item, double action) {
    menu.menu_caption = "LEVEL SELECT";
    auto* selfp = dynamic_cast<GameMenu*>(&menu);
    UberCont* ucp = rt::first<UberCont>();
    if (!selfp || !ucp) return item < 0 ? MenuReply(0) : MenuReply("");
    GameMenu& self = *selfp;
    UberCont& uc = *ucp;

    const bool locked = self.level > uc.levelmax;
    const double modes = uc.modemax.get(self.level);

    if (item < 0) {
        if (action > 0.5) {
            // Every machine leaves the match in the same frame.
            dp_reset();
            scrMenuTransit(self, obj_MultiMenu);
            return "";
        }
        draw_hint(level_select_hint(self));
        self.menu_y = list_y;
        self.menu_frame_y0 = -band_up * rt::clamp((*self.menu_y + 18 - uc.menuy) / 18, 0, 1);
        self.menu_advance = 1;
        if (locked) self.menu_color = grey;
        return 4;
    }

    switch (static_cast<int>(item)) {
        case 0:
            self.menu_type = item_selector;
            if (action != 0) {
                self.level = cycle(self.level + action, 0, level_count);
                uc.difficulty = rt::min(uc.difficulty, uc.modemax.get(self.level) + 1);
                return "";
            } else {
                const int colour = locked ? rt::make_colour_hsv(0, 0, 150) : rt::c_white;
                const double y = *self.menu_y;
                rt::draw_sprite_ext(spr_level_picture, self.level, self.menu_x,
                                    y - picture_up + 2, 2, 2, 0, rt::c_black, 1);
                rt::draw_sprite_ext(spr_level_picture, self.level, self.menu_x, y - picture_up,
                                    2, 2, 0, colour, 1);
                if (locked) {
                    rt::draw_sprite_ext(spr_level_lock, 0, self.menu_x, y - picture_up, 2, 2, 0,
                                        rt::c_white, 1);
                }
                // The label stands beside the picture, so a selected item's arrows flank it.
                *self.menu_y -= line_up;
                self.menu_color = rt::c_white;
                return "        ";
            }
        case 1:
            self.menu_type = modes > 1 ? item_selector : item_inactive;
            if (action != 0) {
                uc.difficulty = cycle(uc.difficulty + action, 2, modes + 2);
                return "";
            }
            *self.menu_y += line_up;
            if (uc.difficulty == 3 && uc.official > 0.5) {
                rt::draw_sprite(spr_official, self.image_index, self.menu_x + 70,
                                *self.menu_y - 1);
            }
            return "MODE: " + scrDiffName(uc.difficulty);
        case 2:
            if (locked) self.menu_type = item_inactive;
            if (action > 0.5 && !locked) {
                uc.lastlevel = self.level;
                rt::room_goto(rm_level0 + static_cast<int>(self.level));
            }
            return "PLAY";
        case 3:
            if (action > 0.5) scrMenuChange(self, page_extras);
            return "EXTRAS";
        default:
            return "?";
    }
}
