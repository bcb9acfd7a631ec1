#include "game/controls_file.h"

#include <iterator>
#include <memory>

#include "game/trace.h"
#include "input/controls.h"
#include "input/globals.h"
#include "input/node.h"
#include "input/scheme.h"
#include "runtime/files.h"
#include "runtime/ini.h"
#include "runtime/strings.h"

namespace {

constexpr int scheme_max = 128;
constexpr int control_id_last = 10;

std::string make_default_text() {
    // Each scheme's keys in this order; a null value (only chat) leaves its line out.
    static const char* const keys[] = {"name",  "left",    "right",   "up",   "down", "jump",
                                       "shoot", "restart", "confirm", "back", "chat"};
    static const char* const schemes[][std::size(keys)] = {
        {"Default", "Left|-gamepad1x", "Right|+gamepad1x", "Up|-gamepad1y", "Down|+gamepad1y",
         "Z|Y|W|Up|gamepad1b1", "X|gamepad1b3", "Enter|Z|gamepad1b1", "Enter|gamepad1b1",
         "Escape|gamepad1b8", "T"},
        {"Keyboard", "Left", "Right", "Up", "Down", "Z|Y|W|Up", "X", "Enter|Z", "Enter", "Escape",
         nullptr},
        {"Gamepad 1", "-gamepad1x", "+gamepad1x", "-gamepad1y", "+gamepad1y", "gamepad1b1",
         "gamepad1b3", "gamepad1b1", "gamepad1b1", "gamepad1b8", nullptr},
        {"Gamepad 2", "-gamepad2x", "+gamepad2x", "-gamepad2y", "+gamepad2y", "gamepad2b1",
         "gamepad2b3", "gamepad2b1", "gamepad2b1", "gamepad2b8", nullptr},
        // A second player on the same keyboard: I J K L for the arrows, U for Z, O for X, and
        // no key that the schemes above use for play, so neither player moves the other.
        // Appended, so the numbers the settings keep for the schemes above stay theirs.
        {"Keyboard 2", "J", "L", "I", "K", "U|I", "O", "Enter|U", "Enter", "Escape", nullptr},
    };
    std::string text;
    const auto line = [&text](const std::string& s) {
        if (!text.empty()) text += "\r\n";
        text += s;
    };
    for (std::size_t i = 0; i < std::size(schemes); ++i) {
        line("[" + std::to_string(i) + "]");
        for (std::size_t k = 0; k < std::size(keys); ++k) {
            if (schemes[i][k]) line(std::string(keys[k]) + "=" + schemes[i][k]);
        }
    }
    return text;
}

// Binds the control to the text, unless the text does not parse: then the scheme keeps the
// control's default and a trace line says why.
void bind_control(const std::shared_ptr<dp_scheme>& s, int id, const std::string& section,
                  const std::string& key, const std::string& text) {
    const std::string error = dp_input_node_set_expr(dp_input_node_create(), text);
    if (!error.empty()) {
        // The parser's message may quote the rest of the text: it is cut like the text.
        constexpr int why_shown = 120;
        const std::string why = rt::string_length(error) > why_shown
                                    ? rt::string_copy(error, 1, why_shown) + "..."
                                    : error;
        trace("controls.ini: [" + section + "] " + key + "=" + trace_quote(text) +
              " does not parse (" + why + "); the default binding stays");
        return;
    }
    dp_scheme_set_button(s, id, text);
}

}  // namespace

const std::string& controls_default_text() {
    static const std::string text = make_default_text();
    return text;
}

void scrDefaultControls(int file) {
    rt::file_text_write_string(file, controls_default_text());
}

void controls_file_read() {
    if (!rt::file_exists("controls.ini")) {
        const int f = rt::file_text_open_write("controls.ini");
        // A folder that cannot take it has been reported by the file layer, once.
        if (f >= 0) {
            scrDefaultControls(f);
            rt::file_text_close(f);
        }
    }

    rt::ini_open("controls.ini");
    ::scheme.clear();
    scheme_name.clear();
    int i = 0;
    for (; i < scheme_max; ++i) {
        const std::string section = std::to_string(i);
        if (!rt::ini_section_exists(section)) break;
        const std::shared_ptr<dp_scheme> s = dp_scheme_create();
        for (int id = 0; id <= control_id_last; ++id) {
            // Id 6 has no control: its empty name matches no key.
            const std::string key = rt::string_lower(dp_button_get_name(id));
            if (key.empty() || !rt::ini_key_exists(section, key)) continue;
            bind_control(s, id, section, key, rt::ini_read_string(section, key, ""));
        }
        scheme_name.push_back(rt::ini_key_exists(section, "name")
                                  ? rt::ini_read_string(section, "name", "")
                                  : "Scheme " + section);
        ::scheme.push_back(s);
    }
    if (i == 0) {
        // A file that could not be made or read has been reported by the file layer.
        if (rt::file_exists("controls.ini")) {
            trace("controls.ini holds no scheme [0]; the default controls are used");
        }
        scheme_name.push_back("Default");
        ::scheme.push_back(dp_scheme_create());
        i = 1;
    }
    schemes = i;
    rt::ini_close();
}
