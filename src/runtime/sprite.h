// Sprites: frames of pixels with an origin and a collision mask. Sprites of the game's assets
// keep their numbers; sprites made at run time take the next free numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// A pixel: red in the low byte, then green, blue and alpha (the bytes R, G, B, A in memory).
using Pixel = std::uint32_t;

// A stretch of one row in which no pixel is transparent: wholly opaque (alpha 255), so that a
// blit that leaves colours as they are copies it whole, or not, blended pixel by pixel.
struct Run {
    std::int32_t start = 0, length = 0;
    bool opaque = false;
};

// A frame's rows as runs, so that blits skip the transparent gaps between them: the runs of
// row y are runs[row_start[y]] up to (not including) runs[row_start[y + 1]].
struct FrameRuns {
    std::vector<std::uint32_t> row_start;
    std::vector<Run> runs;
    // Every pixel opaque (each row one opaque run across the whole width): a blit that leaves
    // colours as they are copies its rows whole.
    bool solid = false;
    // No pixel translucent: each is either opaque or transparent (every run opaque), so a blit
    // that leaves colours as they are either takes a texel as it is or leaves the canvas pixel.
    bool keyed = false;
};
FrameRuns frame_runs(const std::vector<Pixel>& frame, int width, int height);

struct Sprite {
    std::string name;
    int width = 0, height = 0;
    int xorigin = 0, yorigin = 0;
    // The collision mask, inclusive, in sprite pixels.
    int bbox_left = 0, bbox_top = 0, bbox_right = -1, bbox_bottom = -1;
    std::vector<std::vector<Pixel>> frames;  // width * height pixels each, rows top to bottom
    std::vector<FrameRuns> runs;             // one per frame, made when the sprite is registered
    bool runtime_made = false;
};

// Puts a sprite at an index (replacing what was there) with its frames' runs; returns the
// index.
int sprite_register(int index, Sprite sprite);
// Adds a sprite at the first free index at or above the assets' range.
int sprite_add(Sprite sprite);
const Sprite* sprite_get(int index);  // null when none
bool sprite_exists(int index);
int sprite_get_number(int index);  // frame count, 0 when none
int sprite_get_width(int index);
int sprite_get_height(int index);
int sprite_get_xoffset(int index);
int sprite_get_yoffset(int index);
int sprite_find(const std::string& name);  // -1 when none
void sprite_delete(int index);
// Removes every sprite made at run time (game restart).
void sprite_delete_runtime();
// Counts the changes to the table (a sprite registered, added or deleted): a copy of anything
// read from a sprite holds while the count is the same.
std::uint64_t sprite_table_version();
// Makes the runs of every frame (registration does it; a registered sprite never changes).
void sprite_make_runs(Sprite& sprite);
// Sets a mask from the bounding box of the opaque pixels of every frame.
void sprite_fit_mask(Sprite& sprite);

}  // namespace rt
