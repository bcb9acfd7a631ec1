// The typed ini reads and writes every ini reader and writer of the game uses (the settings
// file and the profile). None opens or closes a file: they work on the ini file open now.
#pragma once

#include <optional>
#include <string>

// 1 when the key's text, lower-cased, is "1" or "true"; 0 for any other text. A missing key
// gives the default when one is passed, else 0.
double ini_read_bool(const std::string& section, const std::string& key,
                     std::optional<double> def = std::nullopt);
// round(real(text)), halves to even; a missing key reads the default's text.
double ini_read_int(const std::string& section, const std::string& key, double def);
double ini_read_int(const std::string& section, const std::string& key, const std::string& def);
// "true" when value is above 0.5, else "false".
void ini_write_bool(const std::string& section, const std::string& key, double value);
// round(value) as a whole number, a minus sign when negative.
void ini_write_int(const std::string& section, const std::string& key, double value);

// Whether a text is one plain number as a person would write it: blanks, an optional sign,
// digits with an optional "." and digits, blanks; nothing else.
bool ini_text_is_number(const std::string& text);
