// Drawing into the current target: the room framebuffer through view 0, the GUI layer, or a
// surface. Colours are the game's integers: red + green * 256 + blue * 65536.
//
// Colour, alpha, font, alignment and blend mode are one global state that lives across
// instances, events and frames until changed; it starts as black, alpha 1, font 0, left, top,
// normal. Alpha is clamped to 0..1 where it is used; the getters give what was set.
//
// Geometry: a filled area covers the pixels whose centres lie inside it (left and top edges
// included), so draw_rectangle(x1, y1, x2, y2) with whole numbers covers x1..x2 and y1..y2;
// a point (lines, circles' centres) lands in the pixel whose area holds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

constexpr int c_black = 0, c_white = 16777215, c_red = 255, c_yellow = 65535, c_silver = 12632256,
              c_gray = 8421504;

enum BlendMode { bm_normal = 0, bm_add = 1 };
enum HAlign { fa_left = 0, fa_center = 1, fa_right = 2 };
enum VAlign { fa_top = 0, fa_middle = 1, fa_bottom = 2 };

// --- The frame, as the world's loop runs it ---
constexpr int framebuffer_w = 240, framebuffer_h = 160;
// The room pass: screen drawing lands in the framebuffer offset by the view's position.
void draw_begin_room(double view_x, double view_y);
// The Draw GUI pass: not offset; GUI coordinates are mapped from the GUI size onto the
// framebuffer.
void draw_begin_gui();
// The frame is finished; screen drawing is ignored until the next draw_begin_room.
void draw_end_frame();
// How many frames the room pass has begun since the program started: a step that drew
// nothing (the drawing switch off) leaves it as it was. A restart does not reset it.
long long draw_frame_count();
const std::uint32_t* framebuffer_pixels();  // width * height pixels, bytes R G B A
int framebuffer_width();
int framebuffer_height();
// Saves the framebuffer as a PNG file (written whole under a temporary name, then renamed).
bool framebuffer_save_png(const std::string& path);

// The game's switch: while off the world runs no Draw events and the framebuffer keeps the
// last picture. Drawing to a surface works whatever it says.
void draw_enable_drawevent(bool enable);
bool draw_is_enabled();
// Headless runs may skip rasterising the screen (Draw events still run, and surfaces are still
// drawn, since pictures made on them become sprites that collide). On by default.
void renderer_set_rasterize(bool on);
bool renderer_rasterize();
// Game restart: the draw state back to its start values, every surface freed, the GUI size
// and the drawing switch reset.
void draw_reset_state();

// The coordinate space of the Draw GUI pass; a size of 0 or less restores the framebuffer's.
void display_set_gui_size(int width, int height);
int display_get_gui_width();
int display_get_gui_height();

// --- State ---
void draw_set_colour(int colour);
inline void draw_set_color(int colour) {
    draw_set_colour(colour);
}
int draw_get_colour();
inline int draw_get_color() {
    return draw_get_colour();
}
void draw_set_alpha(double alpha);
double draw_get_alpha();
void draw_set_font(int font);
int draw_get_font();
void draw_set_halign(int halign);
void draw_set_valign(int valign);
int draw_get_halign();
int draw_get_valign();
void draw_set_blend_mode(int mode);  // bm_normal or bm_add; other values act as normal
int draw_get_blend_mode();

// --- Colours ---
int make_colour_rgb(int red, int green, int blue);  // each clamped to 0..255
inline int make_color_rgb(int r, int g, int b) {
    return make_colour_rgb(r, g, b);
}
int make_colour_hsv(double hue, double saturation, double value);  // each 0..255
inline int make_color_hsv(double h, double s, double v) {
    return make_colour_hsv(h, s, v);
}
int colour_get_red(int colour);
int colour_get_green(int colour);
int colour_get_blue(int colour);
inline int color_get_red(int c) {
    return colour_get_red(c);
}
inline int color_get_green(int c) {
    return colour_get_green(c);
}
inline int color_get_blue(int c) {
    return colour_get_blue(c);
}
int merge_colour(int colour1, int colour2, double amount);  // amount 0 gives colour1, 1 colour2
inline int merge_color(int c1, int c2, double amount) {
    return merge_colour(c1, c2, amount);
}

// --- Shapes, in the draw colour and alpha ---
// The whole target in one colour, alpha 1 (the screen is always opaque).
void draw_clear(int colour);
void draw_clear_alpha(int colour, double alpha);
void draw_point(double x, double y);
// Filled: x1..x2 by y1..y2, far edges included, corners in either order. Outline: the one-pixel
// border of that same area.
void draw_rectangle(double x1, double y1, double x2, double y2, bool outline);
void draw_line(double x1, double y1, double x2, double y2);
// Filled: the pixels whose centres lie within radius of the centre. Outline: those of them
// that touch a pixel outside.
void draw_circle(double x, double y, double radius, bool outline);

// --- Sprites ---
// The sprite drawn with frame floor(subimg) mod its frame count (negative wraps upward; -1 as
// the instance's image_index is resolved by the caller), scaled, turned counter-clockwise by
// angle degrees about its origin, its colours multiplied by colour and its alpha by alpha.
// The draw state's colour and alpha are not used; the blend mode is.
void draw_sprite_ext(int sprite, double subimg, double x, double y, double xscale, double yscale,
                     double angle, int colour, double alpha);
void draw_sprite(int sprite, double subimg, double x, double y);
// What an instance without a Draw event shows: its sprite with its image_* values. A sprite
// index that names no sprite draws nothing.
void draw_instance_default(int sprite_index, double image_index, double x, double y,
                           double image_xscale, double image_yscale, double image_angle,
                           int image_blend, double image_alpha);

// --- Text, in the draw colour, alpha, font and alignment ---
void draw_text(double x, double y, std::string_view text);
// sep: the distance between lines (-1 for the font's line height); width: lines wrap at spaces
// to stay within it (-1 for no wrapping).
void draw_text_ext(double x, double y, std::string_view text, double sep, double width);
int string_width(std::string_view text);
int string_height(std::string_view text);
int string_width_ext(std::string_view text, double sep, double width);
int string_height_ext(std::string_view text, double sep, double width);

}  // namespace rt
