/*
 * Converts between ini text and the game's numbers, on whichever ini file is open. Reads turn text
 * into a double and writes store text that those reads accept, so a value written here comes back
 * as its rounded or 0/1 form.
 */
#include "game/ini_typed.h"

#include <cmath>

#include "runtime/ini.h"
#include "runtime/real.h"
#include "runtime/strings.h"

double ini_read_bool(const std::string& section, const std::string& key,
                     std::optional<double> def) {
    // The key is tested first because a present key with unknown text must give 0, not the
    // default.
    if (!rt::ini_key_exists(section, key)) return def.value_or(0);
    const std::string text = rt::string_lower(rt::ini_read_string(section, key, ""));
    return (text == "1" || text == "true") ? 1 : 0;
}

double ini_read_int(const std::string& section, const std::string& key, const std::string& def) {
    return rt::round(rt::real(rt::ini_read_string(section, key, def)));
}

double ini_read_int(const std::string& section, const std::string& key, double def) {
    return ini_read_int(section, key, rt::string(def));
}

void ini_write_bool(const std::string& section, const std::string& key, double value) {
    rt::ini_write_string(section, key, value > 0.5 ? "true" : "false");
}

void ini_write_int(const std::string& section, const std::string& key, double value) {
    // An infinity or NaN would give text that is no number, so it is stored as "0".
    const double r = rt::round(value);
    // rt::string prints an exactly whole number without decimals and never as "-0".
    rt::ini_write_string(section, key, std::isfinite(r) ? rt::string(r) : "0");
}

bool ini_text_is_number(const std::string& text) {
    std::size_t i = 0;
    const auto blank = [&](std::size_t k) {
        return text[k] == ' ' || text[k] == '\t' || text[k] == '\r' || text[k] == '\n';
    };
    const auto digit = [&](std::size_t k) { return text[k] >= '0' && text[k] <= '9'; };
    while (i < text.size() && blank(i)) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool any = false;
    while (i < text.size() && digit(i)) any = (++i, true);
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && digit(i)) any = (++i, true);
    }
    while (i < text.size() && blank(i)) ++i;
    // At least one digit is required, so "-" and "." fail while ".5" and "5." pass; "1 2" fails
    // because the scan stops before the end.
    return any && i == text.size();
}
