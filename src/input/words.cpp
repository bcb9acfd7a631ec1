/*
 * Builds the table of input words and looks words up in it. dp_input_parse_init fills the shared
 * map from the key codes, the mouse words and four pads, so the key codes must be in place before
 * it runs. dp_input_parse_input tries a word in lower case, then once more after underscores are
 * gone and long spellings are shortened to forms the table holds. Parsed trees use the leaves
 * stored here.
 */
#include "input/words.h"

#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "input/globals.h"
#include "runtime/strings.h"

namespace {

using Map = std::unordered_map<std::string, dp_input_leaf>;

void put(Map& map, const std::string& prefix, std::initializer_list<const char*> endings,
         const dp_input_leaf& value) {
    for (const char* e : endings) map[prefix + e] = value;
}

void put_mouse_words(Map& map) {
    put(map, "", {"m1", "ml", "mleft"}, dp_input_InLeaf_InMouseButton(0));
    put(map, "", {"m2", "mr", "mright"}, dp_input_InLeaf_InMouseButton(1));
    put(map, "", {"m3", "mm", "mmiddle"}, dp_input_InLeaf_InMouseButton(2));
    put(map, "", {"m4", "mwu", "mwheelup"}, dp_input_InLeaf_InMouseButton(3));
    put(map, "", {"m5", "mwd", "mwheeldown"}, dp_input_InLeaf_InMouseButton(4));
    put(map, "", {"mx"}, dp_input_InLeaf_InMouseAxis(0));
    put(map, "", {"my"}, dp_input_InLeaf_InMouseAxis(1));
    put(map, "", {"mz", "mw", "mwheel"}, dp_input_InLeaf_InMouseAxis(2));
    put(map, "", {"max", "mvx", "mvecx", "maimx"}, dp_input_InLeaf_InMouseAxis(3));
    put(map, "", {"may", "mvy", "mvecy", "maimy"}, dp_input_InLeaf_InMouseAxis(4));
}

// Every form of one pad's buttons and axes shares the pad's ten button values and six axis
// values; each dpad direction has a value of its own.
void put_pad_words(Map& map, int i) {
    const std::string g = "g" + rt::string(i + 1);
    dp_input_leaf b[10];
    for (int k = 1; k <= 10; ++k) {
        b[k - 1] = dp_input_InLeaf_InJoyButton(i, k - 1);
        // Words count pads and buttons from 1, leaves from 0: "g1b1" is button 0 of pad 0.
        map[g + "b" + rt::string(k)] = b[k - 1];
    }
    put(map, g, {"ba", "bcross", "cross"}, b[0]);
    put(map, g, {"bb", "bcircle", "circle"}, b[1]);
    put(map, g, {"bx", "bsquare", "square"}, b[2]);
    put(map, g, {"by", "btriangle", "triangle"}, b[3]);
    put(map, g, {"select", "bselect"}, b[8]);
    put(map, g, {"start", "bstart"}, b[9]);
    put(map, g, {"f1", "face1"}, b[0]);
    put(map, g, {"f2", "face2"}, b[1]);
    put(map, g, {"f3", "face3"}, b[2]);
    put(map, g, {"f4", "face4"}, b[3]);
    put(map, g, {"sbr", "sbright"}, b[4]);
    put(map, g, {"str", "stright"}, b[5]);
    put(map, g, {"sbl", "sbleft"}, b[6]);
    put(map, g, {"stl", "stleft"}, b[7]);

    dp_input_leaf a[6];
    for (int j = 0; j < 6; ++j) a[j] = dp_input_InLeaf_InJoyAxis(i, j);
    put(map, g, {"alx", "alh", "alhor"}, a[0]);
    put(map, g, {"aly", "alv", "alvert"}, a[1]);
    put(map, g, {"aleftx", "alefth", "alefthor"}, a[0]);
    put(map, g, {"alefty", "aleftv", "aleftvert"}, a[1]);
    put(map, g, {"arx", "arh", "arhor"}, a[2]);
    put(map, g, {"ary", "arv", "arvert"}, a[3]);
    put(map, g, {"arightx", "arighth", "arighthor"}, a[2]);
    put(map, g, {"arighty", "arightv", "arightvert"}, a[3]);
    put(map, g, {"apx", "aph", "aphor"}, a[4]);
    put(map, g, {"apy", "apv", "apvert"}, a[5]);

    // Negated so that a negative value on the axis reads positive for this direction.
    put(map, g, {"pl", "pleft"},
        dp_input_InLeaf_InUnop(dp_input_unop_negate, dp_input_InLeaf_InJoyAxis(i, 4)));
    put(map, g, {"pr", "pright"}, dp_input_InLeaf_InJoyAxis(i, 4));
    put(map, g, {"pu", "pup"},
        dp_input_InLeaf_InUnop(dp_input_unop_negate, dp_input_InLeaf_InJoyAxis(i, 5)));
    put(map, g, {"pd", "pdown"}, dp_input_InLeaf_InJoyAxis(i, 5));

    // The dpad is the left operand, so "g1x" is the very tree of "g1apx|g1alx".
    map[g + "x"] = dp_input_InLeaf_InBinop(dp_input_binop_or, a[4], a[0]);
    map[g + "y"] = dp_input_InLeaf_InBinop(dp_input_binop_or, a[5], a[1]);
}

// One shortening step: the first form that occurs anywhere is replaced at every occurrence;
// the later forms of the step are not tried.
void shorten(std::string& w, std::initializer_list<const char*> forms, const char* by) {
    for (const char* f : forms) {
        if (rt::string_pos(f, w) > 0) {
            // Stopping after one form matters: in "g1shouldertriggerright", "trigger" becomes "t",
            // and the "tr" this leaves in "shouldertright" must survive so that the shoulder step
            // can end at "g1stright".
            w = rt::string_replace_all(w, f, by);
            return;
        }
    }
}

}  // namespace

void dp_input_parse_init() {
    Map map;
    for (const auto& [name, code] : g_dp_input_key_codes) map[name] = dp_input_InLeaf_InKey(code);
    // Mouse and pad words go in after the keys, so they win over a key of the same name.
    put_mouse_words(map);
    for (int i = 0; i < 4; ++i) put_pad_words(map, i);
    // The map is replaced as a whole, so words added to it earlier are gone.
    g_dp_input_parse_inputMap = std::move(map);
}

dp_input_leaf dp_input_parse_input(const std::string& word) {
    std::string w = rt::string_lower(word);
    auto it = g_dp_input_parse_inputMap.find(w);
    // Exact words come first because shortening can damage them: "max" would lose its "ax" and be
    // left as "m".
    if (it != g_dp_input_parse_inputMap.end()) return it->second;

    if (rt::string_pos("_", w) > 0) w = rt::string_replace_all(w, "_", "");
    if (!w.empty() && w[0] == 'g') {
        // Must precede the dpad step, which would otherwise shorten the "pad" inside "gamepad".
        // "gamepad1_button_a" goes through "gamepad1buttona" and "g1buttona" to "g1ba".
        shorten(w, {"gamepad", "gp"}, "g");
        shorten(w, {"button", "btn", "bt"}, "b");
        shorten(w, {"axis", "ax"}, "a");
        shorten(w, {"trigger", "tr"}, "t");
        shorten(w, {"shoulder", "sh"}, "s");
        // "dpad" stands before "pad", which would turn it into "dp".
        shorten(w, {"dpad", "pad", "dp"}, "p");
    } else if (!w.empty() && w[0] == 'm') {
        shorten(w, {"mouse"}, "m");
        // Removed outright, since the built-in mouse words carry no "b": "mouse_button_left"
        // becomes "mbuttonleft" and then "mleft".
        shorten(w, {"button", "btn", "bt", "b"}, "");
        shorten(w, {"axis", "ax", "pos"}, "");
    }
    it = g_dp_input_parse_inputMap.find(w);
    if (it != g_dp_input_parse_inputMap.end()) return it->second;

    // Quotes the word as it was passed in, before lowering and shortening.
    g_dp_input_parse_error_text = "\"" + word + "\" is not a known input.";
    return nullptr;
}
