// The unlock announcement's picture: two translucent bands across the room, the title typed
// in the title font and the subtext whole below it.
#include "game/sprite_ids.h"
#include "hud/text.h"
#include "levels/boxes.h"
#include "runtime/draw.h"
#include "runtime/room.h"
#include "runtime/strings.h"

void UNLOCKtext::on_draw() {
    const double tx = rt::room_width() / 2.0, ty = rt::room_height() / 2.0;
    draw_bands(false);
    draw_set_color_alpha(rt::c_white, 1);
    draw_set_text(fnt_large, 1, 1);
    draw_text_shadow(tx, ty, rt::string_copy(mytext, 1, static_cast<int>(gameover)), 2);
    draw_reset_text();
    draw_set_text(fnt_small, 1, 1);
    draw_text_shadow(tx, ty + 26, subtext, 1);
    draw_reset_text();
}
