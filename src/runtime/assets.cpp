/*
 * Picks bundled assets by comparing the end of their paths, keeping the list's order.
 */
#include "runtime/assets.h"

namespace rt {

std::vector<AssetFile> asset_files_of_kind(std::string_view extension) {
    std::vector<AssetFile> out;
    for (const AssetFile& f : asset_files()) {
        if (f.path.ends_with(extension)) out.push_back(f);
    }
    return out;
}

}  // namespace rt
