#include "frontend/menu_engine.h"

#include <array>
#include <cmath>
#include <string>

#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "hud/text.h"
#include "lockstep/control_queries.h"
#include "lockstep/globals.h"
#include "lockstep/helpers.h"
#include "lockstep/setup.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/system.h"
#include "runtime/world.h"

namespace {

constexpr int key_control = 17;
constexpr int key_c = 67;
constexpr int key_v = 86;
constexpr const char* caret_on = "\xC2\xB6";   // ¶
constexpr const char* caret_off = "\xC2\xB5";  // µ

std::array<menu_page, 128> g_pages{};

bool pressed(int button) {
    return dp_mbutton_pressed(button) > 0.5;
}

// The band's smoothed y lives on the game record, so it glides on when one menu object
// replaces another; without a record (a bare test world) it stays with the engine.
double& band_y() {
    static double fallback = 0;
    UberCont* uc = rt::first<UberCont>();
    return uc ? uc->menuy : fallback;
}

double selection(const MetaMenu& self, int page) {
    const auto it = self.menu_opt.find(page);
    return it == self.menu_opt.end() ? 0 : it->second;
}

bool text_set(const std::string& s) {
    return !s.empty();
}

// A text drawn across the screen keeps this many pixels clear at either edge.
constexpr int edge = 2;

// Measured in the font without touching the text state stack: the font is put back at once.
bool fits(const std::string& text, int font) {
    const int was = rt::draw_get_font();
    rt::draw_set_font(font);
    const bool ok = rt::string_width(text) <= rt::room_width() - 2 * edge;
    rt::draw_set_font(was);
    return ok;
}

// The text as the engine shows the item: a selected selector between arrows, a selected text
// field with its caret.
std::string decorated(const std::string& text, int kind, bool selected, bool caret_shown) {
    if (!selected) return text;
    if (kind == item_selector) return "< " + text + " >";
    if (kind == item_textfield) return text + (caret_shown ? caret_on : caret_off);
    return text;
}

// A label or caption over its black copy `drop` pixels lower, in the menu font; one too wide
// for the screen in the small font instead, in the middle of the menu font's row.
void draw_label(double x, double y, const std::string& text, int colour, double drop, double h) {
    const int was = rt::draw_get_font();
    if (!fits(text, was)) {
        rt::draw_set_font(fnt_small);
        y += std::floor((h - rt::string_height("Q")) / 2);
    }
    rt::draw_set_colour(rt::c_black);
    rt::draw_text(x, y + drop, text);
    rt::draw_set_colour(colour);
    rt::draw_text(x, y, text);
    rt::draw_set_font(was);
}

}  // namespace

namespace {

// head + name + tail, the name cut as far as it must be for `shown` of the whole to fit.
template <class Shown>
std::string fit_name(const std::string& head, const std::string& name, const std::string& tail,
                     bool keep_end, const Shown& shown) {
    if (fits(shown(name), fnt_small)) return head + name + tail;
    const int length = rt::string_length(name);
    for (int keep = length - 1; keep > 0; --keep) {
        const std::string cut = keep_end ? "..." + rt::string_copy(name, length - keep + 1, keep)
                                         : rt::string_copy(name, 1, keep) + "...";
        if (fits(shown(cut), fnt_small)) return head + cut + tail;
    }
    return head + "..." + tail;
}

}  // namespace

std::string menu_label_fit(const MetaMenu& self, const std::string& head, const std::string& name,
                           const std::string& tail, bool keep_end) {
    const int kind = static_cast<int>(std::trunc(self.menu_type));
    return fit_name(head, name, tail, keep_end, [&](const std::string& n) {
        return decorated(head + n + tail, kind, self.menu_selected, true);
    });
}

std::string menu_text_fit(const std::string& head, const std::string& name, const std::string& tail) {
    return fit_name(head, name, tail, false,
                    [&](const std::string& n) { return head + n + tail; });
}

void menu_page_register(int id, menu_page page) {
    if (id >= 0 && id < static_cast<int>(g_pages.size())) g_pages[static_cast<size_t>(id)] = page;
}

menu_page menu_page_find(int id) {
    if (id < 0 || id >= static_cast<int>(g_pages.size())) return nullptr;
    return g_pages[static_cast<size_t>(id)];
}

bool scrMenuChange(MetaMenu& self, int page) {
    if (page == self.menu || !menu_page_find(page)) return false;
    self.menu = page;
    self.menu_changed = 1;
    self.menu_opt[page] = 0;
    return true;
}

int scrMenuTransit(MetaMenu& self, int obj) {
    const int made = rt::instance_create(self.x, self.y, obj);
    if (made == rt::noone) return rt::noone;
    self.instance_destroy();
    return made;
}

void scrMenuHandle(MetaMenu& self, int page_id) {
    const menu_page page = menu_page_find(page_id);
    if (!page) return;

    draw_set_text(fnt_large, rt::fa_center, rt::fa_top);
    const double h = rt::string_height("Q");
    const double lh = std::floor(h);

    const bool input = rt::le(self.noinput, 0);
    if (!input) self.noinput -= 1;

    self.menu_caption = "";
    self.menu_hint = "";
    const bool changed = self.menu_changed > 0.5;

    self.menu_x = rt::room_width() / 2;
    self.menu_y.reset();
    self.menu_frame_y0 = 0;
    self.menu_frame_y1 = 18;
    self.menu_color = rt::c_white;
    self.menu_advance = 0;

    const double count = page(self, -1, 0).count;
    const int col = self.menu_color;
    if (!self.menu_y) {
        self.menu_y = static_cast<double>(rt::room_height() / 2 + 5 -
                                          static_cast<int>((count - 1) * lh + h) / 2);
    }
    self.menu_changed = 0;

    double sel = selection(self, page_id);
    double d = 0;
    if (pressed(dp_button_down)) d += 1;
    if (pressed(dp_button_up)) d -= 1;
    // A page without items has nowhere to move: its selection stays a number.
    if (input && d != 0 && count >= 1) {
        scrSound(snd_menu_move);
        sel = cycle(sel + d, 0, count);
        self.menu_opt[page_id] = sel;
    }

    // The band: 80 % of the way to the selected row in every frame.
    rt::draw_set_colour(rt::c_black);
    rt::draw_set_alpha(0.5);
    const double t = *self.menu_y + h * sel;
    double& by = band_y();
    by = t + (by - t) * 0.2;
    rt::draw_rectangle(0, by + self.menu_frame_y0, rt::room_width(), by + self.menu_frame_y1,
                       false);
    rt::draw_set_alpha(1);

    self.curr_type = item_inactive;
    for (int i = 0; i < count; ++i) {
        self.menu_type = item_button;
        self.menu_selected = rt::eq(i, sel);
        self.menu_color = col;
        std::string text = page(self, i, 0).text;
        const int kind = static_cast<int>(std::trunc(self.menu_type));
        if (self.menu_selected) self.curr_type = kind;
        const bool on = rt::fmod(g_dp_current_time - self.menu_caret, 1400) < 700;
        text = decorated(text, kind, self.menu_selected, on);
        draw_label(self.menu_x, *self.menu_y, text, self.menu_color, 1, h);
        *self.menu_y += h;
    }

    if (text_set(self.menu_caption)) {
        draw_label(self.menu_x, 12, self.menu_caption, rt::c_white, 2, h);
    }
    if (text_set(self.menu_hint)) {
        rt::draw_set_colour(rt::c_white);
        draw_set_text(fnt_small, rt::fa_right, rt::fa_bottom);
        rt::draw_text_ext(rt::room_width() - 12, rt::room_height() - 12, self.menu_hint, -1,
                          rt::room_width() - 24);
        draw_reset_text();
    }

    // Back wins over everything else of the frame, even while input is ignored.
    if (pressed(dp_button_back)) {
        if (input) {
            scrSound(snd_menu_back);
            page(self, -1, 1);
        }
    } else {
        const bool confirm = pressed(dp_button_confirm);
        if (self.curr_type == item_textfield) {
            if (d != 0 || changed) {
                self.menu_caret = g_dp_current_time - 350;
                page(self, sel, -1);
            } else {
                if (rt::keyboard_check(key_control) && rt::keyboard_check_pressed(key_c)) {
                    rt::clipboard_set_text(rt::keyboard_string());
                }
                if (rt::keyboard_check(key_control) && rt::keyboard_check_pressed(key_v)) {
                    rt::keyboard_string() = rt::clipboard_get_text();
                }
                page(self, sel, 1);
            }
        } else if (self.curr_type == item_selector) {
            double dx = 0;
            if (pressed(dp_button_left)) dx -= 1;
            if (pressed(dp_button_right)) dx += 1;
            if (input && dx != 0) {
                page(self, sel, dx);
                scrSound(snd_menu_move);
            }
        } else if (self.curr_type == item_button) {
            if (input && confirm) {
                scrSound(snd_menu_confirm);
                page(self, sel, 1);
            }
        }
        if (input && std::trunc(self.menu_advance) > 0 && count >= 1 &&
            (self.curr_type == item_inactive || self.curr_type == item_selector) && confirm) {
            scrSound(snd_menu_move);
            self.menu_opt[page_id] = cycle(sel + 1, 0, count);
        }
    }

    draw_reset_text();
}
