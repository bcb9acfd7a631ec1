// Pictures the tests draw headless, written where a person can look at them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/draw.h"

// Saves the picture drawn last as folder/name and, when $FIREPIT_SCREENSHOTS names a folder,
// keeps a copy there. False when it cannot be written.
inline bool save_screenshot(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    if (!rt::framebuffer_save_png(path)) return false;
    if (const char* keep = std::getenv("FIREPIT_SCREENSHOTS")) {
        std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return true;
}
