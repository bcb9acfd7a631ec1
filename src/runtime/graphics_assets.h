// Reading the bundled pictures: sprites (".sprite"), fonts (".font") and background images
// (".background"), all character art with a palette. The formats are described in
// assets/README.md. A file that cannot be read is skipped with a message naming the file and
// the line; nothing else is lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/font.h"
#include "runtime/sprite.h"

namespace rt {

// Parses every bundled sprite, font and background and registers each at its index. Returns
// the error messages ("sprites/wall.sprite:12: ..."), empty when all is well.
std::vector<std::string> assets_load_graphics();
// Only the fonts (text measures need them before anything is drawn).
std::vector<std::string> assets_load_fonts();

// The parsers, one file each. On failure they return false and set error to
// "PATH:LINE: what is wrong".
bool parse_sprite_asset(std::string_view path, std::string_view text, int& index, Sprite& out,
                        std::string& error);
bool parse_font_asset(std::string_view path, std::string_view text, int& index, Font& out,
                      std::string& error);
// A background is a single picture: the sprite format with one frame and no origin or mask.
bool parse_background_asset(std::string_view path, std::string_view text, int& index, Sprite& out,
                            std::string& error);

}  // namespace rt
