#include "hud/text.h"

#include "runtime/draw.h"

namespace {

constexpr int stack_max = 4;
// The text state the game starts with: the first font, left- and top-aligned.
constexpr std::array<int, 3> start_state = {0, rt::fa_left, rt::fa_top};

void apply(const std::array<int, 3>& s) {
    rt::draw_set_font(s[0]);
    rt::draw_set_halign(s[1]);
    rt::draw_set_valign(s[2]);
}

}  // namespace

void draw_stack_reset() {
    g_draw_stack.clear();
    g_draw_stack_depth = 0;
}

void draw_set_text(int font, int halign, int valign) {
    const std::array<int, 3> entry = {font, halign, valign};
    g_draw_stack.insert(g_draw_stack.begin(), entry);
    if (g_draw_stack.size() > stack_max) g_draw_stack.resize(stack_max);
    if (g_draw_stack_depth < stack_max) ++g_draw_stack_depth;
    apply(entry);
}

void draw_reset_text() {
    // One reset too many (a routine that resets what it never set) must not leave the text
    // state to whatever the last drawer chose: it falls back to the state the game starts with.
    if (g_draw_stack_depth <= 0 || g_draw_stack.empty()) {
        g_draw_stack.clear();
        g_draw_stack_depth = 0;
        apply(start_state);
        return;
    }
    // With one state counted it is applied again and the next push takes its place.
    const std::array<int, 3> below =
        g_draw_stack_depth > 1 ? g_draw_stack[1] : g_draw_stack.front();
    g_draw_stack.erase(g_draw_stack.begin());
    --g_draw_stack_depth;
    apply(below);
}

void draw_set_color_alpha(int colour, double alpha) {
    rt::draw_set_colour(colour);
    rt::draw_set_alpha(alpha);
}

void draw_text_shadow(double x, double y, const std::string& text, double offset,
                      double shadow_alpha) {
    const double a = rt::draw_get_alpha();
    const int c = rt::draw_get_colour();
    rt::draw_set_alpha(a * a * shadow_alpha);
    rt::draw_set_colour(rt::c_black);
    rt::draw_text(x, y + offset, text);
    rt::draw_set_alpha(a);
    rt::draw_set_colour(c);
    rt::draw_text(x, y, text);
}
