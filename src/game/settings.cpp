#include "game/settings.h"

#include <string>

#include "game/globals.h"
#include "game/ini_typed.h"
#include "game/trace.h"
#include "game/uber_cont.h"
#include "game/window_scale.h"
#include "runtime/ini.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/window.h"

namespace {

constexpr int scheme_index_max = 127;  // the control-scheme file holds at most 128 schemes

void refuse(const std::string& section, const std::string& key, const std::string& text,
            const std::string& why, double def) {
    trace("settings.ini: [" + section + "] " + key + "=" + trace_quote(text) + " " + why +
          "; using " + rt::string(def));
}

// A whole number (halves to even) within lo..hi, else the default. A missing key is the
// ordinary case and says nothing.
double read_int(const std::string& section, const std::string& key, double def, double lo,
                double hi) {
    if (!rt::ini_key_exists(section, key)) return def;
    const std::string text = rt::ini_read_string(section, key, "");
    if (!ini_text_is_number(text)) {
        refuse(section, key, text, "is not a number", def);
        return def;
    }
    const double v = ini_read_int(section, key, def);
    if (v < lo || v > hi) {
        refuse(section, key, text, "is out of range " + rt::string(lo) + ".." + rt::string(hi),
               def);
        return def;
    }
    return v;
}

double read_bool(const std::string& section, const std::string& key, double def) {
    if (!rt::ini_key_exists(section, key)) return def;
    const std::string text = rt::string_lower(rt::ini_read_string(section, key, ""));
    if (text != "1" && text != "0" && text != "true" && text != "false") {
        refuse(section, key, text, "is neither true nor false", def);
        return def;
    }
    return ini_read_bool(section, key, def);
}

// An http or https address of a host, with an optional path, and nothing that would change the
// meaning of the report's query (no "?", "#", blanks or control characters); else empty. A
// trailing "/" is dropped, since the report's path follows.
std::string read_site(const std::string& section, const std::string& key) {
    if (!rt::ini_key_exists(section, key)) return "";
    std::string text = rt::ini_read_string(section, key, "");
    if (text.empty()) return "";
    const auto scheme_ok = [&](const std::string& scheme) {
        return text.size() > scheme.size() && rt::string_lower(text.substr(0, scheme.size())) == scheme;
    };
    bool sound = scheme_ok("http://") || scheme_ok("https://");
    for (const unsigned char ch : text) {
        if (ch <= ' ' || ch == 0x7f || ch == '?' || ch == '#') sound = false;
    }
    if (!sound) {
        trace("settings.ini: [" + section + "] " + key + "=" + trace_quote(text) +
              " is not an http or https address; no score reports");
        return "";
    }
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

void settings_read(UberCont& c) {
    rt::ini_open("settings.ini");
    const double fit = window_scale_max();
    c.scale = read_int("graphics", "scale", 4, 1, fit > 4 ? fit : 4);
    c.fullscreen = read_bool("graphics", "fullscreen", 1);
    c.music = rt::clamp(read_int("audio", "music", 100, 0, 100) / 100, 0, 1);
    c.sounds = rt::clamp(read_int("audio", "sounds", 100, 0, 100) / 100, 0, 1);
    scheme_single = read_int("controls", "0", 0, 0, scheme_index_max);
    for (int i = 0; i < 4; ++i) {
        scheme_multi.set(i, read_int("controls", rt::string(i + 1), i + 1, 0, scheme_index_max));
    }
    g_score_site = read_site("scores", "site");
    rt::ini_close();

    if (c.fullscreen > 0.5) {
        rt::window_set_fullscreen(true);
        window_keep_scale(c.scale);
    } else {
        window_set_scale(c.scale);
    }
}
