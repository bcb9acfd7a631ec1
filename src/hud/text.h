// The text helpers every screen draws its text through: a small stack of text states (font,
// horizontal and vertical alignment) so that nested drawing routines put back what they
// found, a colour-and-alpha setter and text over a black drop shadow.
#pragma once

#include <array>
#include <string>
#include <vector>

// The stack of text states, top first: the `g_draw_stack_depth` counted states (at most 4).
inline std::vector<std::array<int, 3>> g_draw_stack;
inline int g_draw_stack_depth = 0;

// Both back to empty (the start-up does this before anything is drawn).
void draw_stack_reset();
// Pushes [font, halign, valign] (a full stack drops its oldest state) and applies it.
void draw_set_text(int font, int halign = 0, int valign = 0);
// Removes the top state and applies the one below it; the last state counted is applied
// again. With nothing counted it applies the start state: the first font, left, top.
void draw_reset_text();
void draw_set_color_alpha(int colour, double alpha = 1);
// The text at (x, y) over a black copy at (x, y + offset) whose alpha is the text's squared
// times shadow_alpha; colour and alpha are as before afterwards.
void draw_text_shadow(double x, double y, const std::string& text, double offset = 1,
                      double shadow_alpha = 1);
