/*
 * Points two of the levels' hooks at the frontend's drawing helpers.
 */
#include "frontend/levels_link.h"

#include "frontend/text.h"
#include "levels/hooks.h"

void frontend_levels_install() {
    g_levels_hooks.draw_reset_text = draw_reset_text;
    g_levels_hooks.draw_set_color_alpha = draw_set_color_alpha;
}
