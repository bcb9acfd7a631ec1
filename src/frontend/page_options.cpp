// The options page: window mode and scale, sound and music volume, the single player's control
// scheme, each changed at once and kept in "settings.ini", and DELETE DATA, which after five
// Confirms goes to the data reset room.
#include <string>

#include "frontend/menu_engine.h"
#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/globals.h"
#include "game/ini_typed.h"
#include "game/room_ids.h"
#include "game/uber_cont.h"
#include "game/window_scale.h"
#include "lockstep/helpers.h"
#include "runtime/audio.h"
#include "runtime/ini.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/window.h"
#include "runtime/world.h"

namespace {

constexpr double reset_confirms = 5;

void save_int(const char* section, const char* key, double value) {
    rt::ini_open("settings.ini");
    ini_write_int(section, key, value);
    rt::ini_close();
}

// Eleven levels, Off and 10 % to 100 %, wrapping at both ends.
double volume_step(double v, double dx) {
    return cycle(rt::round(v * 10) + dx, 0, 11) * 0.1;
}

std::string volume_label(const char* name, double v) {
    return std::string(name) + (v > 0 ? rt::string(rt::round(v * 100)) + "%" : "Off");
}

// The scales whose window fits the display. A display smaller than one logical screen still
// offers scale 1, so the range is never empty.
void scale_step(UberCont& uc, double dx) {
    uc.scale = cycle(uc.scale + dx, 1, window_scale_max() + 1);
    window_set_scale(uc.scale);
    save_int("graphics", "scale", uc.scale);
}

// Without any scheme there is nothing to choose: the setting stays as it is.
void scheme_step(double dx) {
    const double n = menu_scheme_count();
    if (n < 1) return;
    scheme_single = cycle(scheme_single + dx, 0, n);
    save_int("controls", "0", scheme_single);
}

}  // namespace

MenuReply scrMenuOptions(MetaMenu& menu, double item, double action) {
    menu.menu_caption = "OPTIONS";
    auto* self = dynamic_cast<MultiMenu*>(&menu);
    UberCont* uc = rt::first<UberCont>();
    if (!self || !uc) return item < 0 ? MenuReply(0) : MenuReply("");
    if (self->menu_changed > 0.5) self->reset_in = reset_confirms;

    if (item < 0) {
        if (action > 0.5) scrMenuChange(*self, page_main);
        return 6;
    }
    const bool step = action != 0;
    switch (static_cast<int>(item)) {
        case 0:
            self->menu_type = item_selector;
            if (step) scrFullscreen();
            return std::string("MODE: ") + (rt::window_get_fullscreen() ? "FULL SCREEN" : "WINDOWED");
        case 1:
            self->menu_type = item_selector;
            if (step) scale_step(*uc, action);
            return "SCALE: X" + rt::string(uc->scale);
        case 2:
            self->menu_type = item_selector;
            if (step) {
                uc->sounds = volume_step(uc->sounds, action);
                save_int("audio", "sounds", uc->sounds * 100);
            }
            return volume_label("SOUNDS: ", uc->sounds);
        case 3:
            self->menu_type = item_selector;
            if (step) {
                uc->music = volume_step(uc->music, action);
                save_int("audio", "music", uc->music * 100);
                // Music plays at a fifth of its setting; the track fades there.
                if (uc->music_ref) rt::audio_sound_gain(*uc->music_ref, uc->music * 0.2, 200);
            }
            return volume_label("MUSIC: ", uc->music);
        case 4:
            self->menu_type = item_selector;
            if (step) scheme_step(action);
            return menu_label_fit(*self, "CONTROLS: ", menu_scheme_name(scheme_single), "");
        case 5:
            if (action > 0.5) {
                self->reset_in -= 1;
                if (rt::le(self->reset_in, 0)) rt::room_goto(rm_data);
            }
            return self->reset_in < reset_confirms ? "DELETE DATA in " + rt::string(self->reset_in)
                                                   : std::string("DELETE DATA");
        default:
            return "";
    }
}
