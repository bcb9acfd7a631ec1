// The backend of a run without a window: the keyboard reads the input script, and finished
// pictures go nowhere unless the script asks for them.
#pragma once

#include <memory>

#include "runtime/backend.h"
#include "runtime/headless/script.h"

namespace rt {

// Each pump() is one step: it feeds the script's events of that step to the devices (a step
// that holds for a wait feeds nothing after the wait, and the script's step stands still).
std::unique_ptr<Backend> make_headless_backend(InputScript script);

}  // namespace rt
