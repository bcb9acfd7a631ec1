// The program: reads the command line, picks a backend and runs the frame loop.
#include <cstdio>
#include <memory>
#include <string>

#include "app/install.h"
#include "app/loop.h"
#include "app/options.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/graphics_assets.h"
#include "runtime/headless/headless_backend.h"
#include "runtime/object.h"
#include "runtime/room.h"
#include "runtime/system.h"
#ifdef FIREPIT_HAVE_SDL
#include "runtime/sdl/sdl_backend.h"
#endif

namespace {

int refuse(const std::string& message, int status) {
    std::fprintf(stderr, "firepit: %s\n", message.c_str());
    return status;
}

// A mistake on the command line: what was wrong, then how it is used.
int refuse_usage(const std::string& message) {
    std::fprintf(stderr, "firepit: %s\n\n%s", message.c_str(), app::usage().c_str());
    return 2;
}

// The window when there is one; without SDL the build can only run headless.
std::unique_ptr<rt::Backend> make_backend(const app::Options& o, std::string& error, int& status) {
    if (o.headless) {
        rt::InputScript script;
        if (!o.input.empty() && !rt::script_load(o.input, script, error)) {
            error = "bad input script: " + error;
            status = 2;
            return nullptr;
        }
        return rt::make_headless_backend(std::move(script));
    }
#ifdef FIREPIT_HAVE_SDL
    auto backend = rt::make_sdl_backend(error);
    if (!backend) {
        error = "cannot open the window: " + error;
        status = 1;
    }
    return backend;
#else
    error =
        "this build has no window (SDL2 was not found when it was built); run it with --headless";
    status = 2;
    return nullptr;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    std::string error;
    if (!app::parse_options(argc, argv, options, error)) return refuse_usage(error);
    if (options.help) {
        std::fputs(app::usage().c_str(), stdout);
        return 0;
    }
    // A trace file that cannot be opened has said why on standard error.
    if (!options.trace.empty() && !rt::debug_set_trace_file(options.trace)) return 2;

    int status = 0;
    std::unique_ptr<rt::Backend> backend = make_backend(options, error, status);
    if (!backend) return refuse(error, status);

    rt::parameters_set(options.game_args);
    if (options.virtual_clock) rt::clock_use_virtual(true);

    // A picture that cannot be read is skipped with its message; the game goes on without it.
    for (const std::string& message : rt::assets_load_graphics()) rt::show_error(message, false);
    firepit_install();
    if (!rt::objects_check(error) || !rt::rooms_load_assets(error) || !rt::rooms_check(error)) {
        return refuse(error, 1);
    }
    return app::run(options, *backend);
}
