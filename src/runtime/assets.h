// The game's resources, compiled into the program as the text files of assets/. Each module
// parses the kinds it owns (sprites, fonts, rooms, sounds, music) when it starts.
#pragma once

#include <string_view>
#include <vector>

namespace rt {

struct AssetFile {
    std::string_view path;  // relative to assets/, e.g. "sprites/wall.sprite"
    std::string_view text;
};

// Every bundled asset file, sorted by path.
const std::vector<AssetFile>& asset_files();
// The bundled files whose path ends with the extension (".sprite", ".room", ...).
std::vector<AssetFile> asset_files_of_kind(std::string_view extension);

}  // namespace rt
