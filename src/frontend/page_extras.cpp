// The extras page: the match rules between the levels of a match. It runs inside the match,
// so every machine makes the same change in the same frame, markers included.
#include <cmath>
#include <string>

#include "frontend/menu_engine.h"
#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/uber_cont.h"
#include "game/weapons.h"
#include "lockstep/helpers.h"
#include "lockstep/player_query.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

// Kinds of item, not row numbers: shown_items maps a row to its kind, so row 0 is extra_mode with
// several slots occupied but extra_self with one.
enum extras_item { extra_mode, extra_respawn, extra_self, extra_other, extra_weapon };

// The items shown: the multiplayer ones only while more than one slot is occupied, so the
// numbering changes at once when a player leaves.
int shown_items(extras_item (&out)[5]) {
    if (dp_player_count_active() > 1) {
        const extras_item all[] = {extra_mode, extra_respawn, extra_self, extra_other,
                                   extra_weapon};
        for (int i = 0; i < 5; ++i) out[i] = all[i];
        return 5;
    }
    // Entries past the returned count stay unset, so a caller must check its row against the count
    // before reading the array.
    out[0] = extra_self;
    out[1] = extra_weapon;
    return 2;
}

std::string switch_label(const std::string& name, double v) {
    return name + (v == 0 ? std::string("OFF") : rt::string(v));
}

// The hint of a weapon-switch rule: never, at every crate, or once per so many crates.
std::string switch_hint(double v, const char* never, const char* each, const char* per) {
    if (v == 0) return never;
    if (v == 1) return each;
    // `per` brings its own leading space and noun: 5 with " crates they pick up." ends in "every 5
    // crates they pick up."
    return "Switch players' weapons once per every " + rt::string(v) + per;
}

// The mode is stepped first because scrMultiModeObject reads it to choose the new marker, and the
// old marker is destroyed before the new one exists.
void mode_step(double action) {
    g_conf_multimode = cycle(g_conf_multimode + action, 0, 2);
    rt::instance_destroy(obj_ModeMarker);
    rt::instance_create(0, 0, scrMultiModeObject());
}

// The next unlocked start weapon in the direction, or none; the last weapon id is never
// offered.
void weapon_step(double d) {
    const UberCont* uc = rt::first<UberCont>();
    double v = g_conf_startwep;
    // The guard bounds the search to one lap and a step. With only weapons 1 and 4 unlocked, a
    // step right from 1 passes 2 and 3 and stops at 4. Without an UberCont only 0, no weapon, can
    // stop it.
    for (int guard = 0; guard <= g_weapon_count; ++guard) {
        v = cycle(v + d, 0, g_weapon_count);
        if (v == 0 || (uc && uc->gotwep.get(v) > 0.5)) break;
    }
    g_conf_startwep = v;
}

}  // namespace

std::string scrMultiModeName() {
    switch (static_cast<int>(std::trunc(g_conf_multimode))) {
        case 0: return "COOP";
        case 1: return "VERSUS";
        default: return "???";
    }
}

// Keep these cases in line with scrMultiModeName; a further mode also needs a higher bound in
// mode_step before the menu can reach it.
int scrMultiModeObject() {
    switch (static_cast<int>(std::trunc(g_conf_multimode))) {
        case 0: return obj_CoopMode;
        case 1: return obj_VersusMode;
        default: return obj_ModeMarker;
    }
}

// Label and step calls share one path: a step changes the value first, and the text it then
// returns is ignored by the engine. The engine steps after drawing the rows, so the new value
// appears in the next frame.
MenuReply scrMenuExtras(MetaMenu& self, double item, double action) {
    self.menu_caption = "EXTRAS";
    extras_item items[5];
    const int count = shown_items(items);
    if (item < 0) {
        // The count call comes here too, with action 0; only Back passes 1.
        if (action > 0.5) scrMenuChange(self, page_level);
        return count;
    }
    const int i = static_cast<int>(item);
    // The count is taken afresh on each call, so this check also keeps the unset entries of
    // `items` from being read.
    if (i >= count) return "";
    // As a selector, each row gets -1 or 1 for Left or Right and no call for Confirm.
    self.menu_type = item_selector;
    const bool step = action != 0;
    switch (items[i]) {
        case extra_mode:
            if (step) mode_step(action);
            return "MODE: " + scrMultiModeName();
        case extra_respawn:
            // The upper bound is left out: the delay runs from 0 to 30, and a step right from 30
            // wraps to 0, shown as OFF.
            if (step) g_conf_respawn = cycle(g_conf_respawn + action, 0, 31);
            return g_conf_respawn > 0 ? "RESPAWN: " + rt::string(g_conf_respawn) + " SEC"
                                      : std::string("RESPAWN: OFF");
        case extra_self: {
            if (step) g_conf_nextwep_self = cycle(g_conf_nextwep_self + action, 0, 11);
            const double v = g_conf_nextwep_self;
            // Only the selected row may write the hint, since the rows share one field and a later
            // row would overwrite it.
            if (self.menu_selected) {
                self.menu_hint =
                    switch_hint(v, "Do not switch players' weapons when they pick up crates.",
                                "Switch players' weapons whenever they pick up a crate.",
                                " crates they pick up.");
            }
            return switch_label("SELF SWITCH: ", v);
        }
        case extra_other: {
            if (step) g_conf_nextwep_other = cycle(g_conf_nextwep_other + action, 0, 11);
            const double v = g_conf_nextwep_other;
            if (self.menu_selected) {
                self.menu_hint = switch_hint(
                    v, "Do not switch players' weapons when other players pick up crates.",
                    "Switch players' weapons whenever other player picks up a crate.",
                    " crates picked up by other players.");
            }
            return switch_label("OTHER SWITCH: ", v);
        }
        case extra_weapon: {
            if (step) weapon_step(action);
            if (self.menu_selected) self.menu_hint = "Weapon that the players start with.";
            const double v = g_conf_startwep;
            const int id = static_cast<int>(std::trunc(v));
            // The id is checked against weapon_ids before it indexes the name table; one outside
            // the table is shown as its number.
            const std::string name =
                v == 0 ? std::string("none")
                       : (id > 0 && id < weapon_ids ? g_weapon_name[static_cast<size_t>(id)]
                                                    : rt::string(v));
            return "S.Weapon: " + name;
        }
    }
    return "";
}
