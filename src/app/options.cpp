/*
 * Reads argv once from left to right, then checks the options that depend on one another.
 * Everything is gathered in a local Options that is moved to the caller only at the very end, so a
 * refused command line leaves the caller's options as they were and sets just the error message.
 * Arguments that are neither options nor their values are passed on to the game in their order.
 */
#include "app/options.h"

#include <charconv>
#include <string_view>

namespace app {

namespace {

// The number must fill the whole string: "12" passes, "12x" stops at the x and is refused, and so
// are an empty string, a leading space or plus sign and a number too large for the type. "-1"
// parses but fails the last test. After a refusal out may already have changed, so callers must
// not use it.
bool whole_number(std::string_view s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}

}  // namespace

const std::string& usage() {
    static const std::string text =
        "usage: firepit [options] [game parameters]\n"
        "\n"
        "options:\n"
        "  --help                  show this text and end\n"
        "  --headless              no window and no sound device; the keyboard reads the input script\n"
        "  --input FILE            scripted device input, one event per line (STEP down|up KEY, STEP text CHARS,\n"
        "                          STEP wait TEXT, STEP screenshot FILE, STEP end, STEP frames: from\n"
        "                          then on the script counts the frames the game draws, not steps)\n"
        "  --steps N               end cleanly after N steps\n"
        "  --unpaced               run steps back to back instead of at the room's speed\n"
        "  --virtual-clock         the clock and the date advance by exactly one step's time per step\n"
        "  --trace FILE            debug output to a file instead of standard error\n"
        "  --screenshot STEP FILE  save the picture as PNG after that step's drawing; may be repeated\n"
        "  --audio FILE            keep the sound of a headless run as a WAV file\n"
        "\n"
        "game parameters:\n"
        "  -profile FILE           the profile file (the last pair wins)\n";
    return text;
}

bool parse_options(int argc, const char* const* argv, Options& out, std::string& error) {
    Options o;
    // Entry 0 is filled even when argv is empty, so the game's own parameters start at index 1 in
    // every case.
    o.game_args.push_back(argc > 0 && argv[0] ? argv[0] : "firepit");
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i] ? argv[i] : "";
        // The next argument as this option's value. One that starts with "--" is the next
        // option, left out by mistake: `--screenshot 5 --headless` must not write a PNG named
        // "--headless". An empty one names nothing.
        auto value = [&](const char* what) -> const char* {
            // The null test has to come before the string_view, which cannot be built from a null
            // pointer. A value with a single dash gets through, so "--steps -5" is refused later,
            // by whole_number.
            if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1] ||
                std::string_view(argv[i + 1]).substr(0, 2) == "--") {
                error = std::string(a) + " needs " + what;
                return nullptr;
            }
            // Moving i here keeps the loop from reading the value again as an argument of its own.
            // --screenshot calls this twice, so its step and its file are both consumed.
            return argv[++i];
        };
        if (a == "--help") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--unpaced") {
            o.unpaced = true;
        } else if (a == "--virtual-clock") {
            o.virtual_clock = true;
        } else if (a == "--input") {
            const char* v = value("a file");
            if (!v) return false;
            o.input = v;
        } else if (a == "--trace") {
            const char* v = value("a file");
            if (!v) return false;
            o.trace = v;
        } else if (a == "--audio") {
            const char* v = value("a file");
            if (!v) return false;
            o.audio = v;
        } else if (a == "--steps") {
            const char* v = value("a number of steps");
            if (!v) return false;
            if (!whole_number(v, o.steps)) {
                error = std::string("--steps needs a whole number of steps, 0 or more, not \"") + v + "\"";
                return false;
            }
        } else if (a == "--screenshot") {
            const char* step = value("a step and a file");
            if (!step) return false;
            long long n = 0;
            if (!whole_number(step, n)) {
                error = std::string("--screenshot needs a step number, not \"") + step + "\"";
                return false;
            }
            const char* file = value("a file after the step");
            if (!file) return false;
            // Each --screenshot adds a pair, while a repeated --input, --trace, --audio or --steps
            // replaces the earlier value.
            o.screenshots.emplace_back(n, file);
        } else if (a.substr(0, 2) == "--") {
            error = "unknown option " + std::string(a);
            return false;
        } else {
            o.game_args.emplace_back(a);
        }
    }
    // Tested after the loop because --headless may stand later on the line than the option that
    // needs it.
    if (!o.input.empty() && !o.headless) {
        error = "--input drives the keyboard of a headless run: add --headless";
        return false;
    }
    if (!o.audio.empty() && !o.headless) {
        error = "--audio records the sound of a headless run: add --headless";
        return false;
    }
    out = std::move(o);
    return true;
}

}  // namespace app
