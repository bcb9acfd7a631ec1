// The command line, its arguments split at zero bytes: parsing never crashes, and what it
// accepts keeps the game's own arguments in order after the program path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"firepit"};
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    args.push_back(arg);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    app::Options options;
    std::string error;
    if (!app::parse_options(static_cast<int>(argv.size()), argv.data(), options, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (options.game_args.empty() || options.game_args[0] != "firepit") std::abort();
    if (!options.input.empty() && !options.headless) std::abort();
    for (const auto& shot : options.screenshots) {
        if (shot.first < 0 || shot.second.empty() || shot.second.rfind("--", 0) == 0) std::abort();
    }
    return 0;
}
