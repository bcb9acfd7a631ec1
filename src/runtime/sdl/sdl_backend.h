// The window backend (SDL): built only when SDL2 is found, which defines FIREPIT_HAVE_SDL.
#pragma once

#include <memory>
#include <string>

#include "runtime/backend.h"

namespace rt {

// Opens the window, audio and input devices; null with a message when it cannot.
std::unique_ptr<Backend> make_sdl_backend(std::string& error);

}  // namespace rt
