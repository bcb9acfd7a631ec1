// Strings: UTF-8 text, lengths and positions counted in characters, positions from 1. A byte
// that does not begin a valid UTF-8 sequence counts as one character. Positions and lengths
// out of range are clamped to the text, never an error.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// An exactly integral value prints as an integer with all its digits (never "-0"), any other
// with two decimals; NaN and the infinities print as "nan", "inf", "-inf".
std::string string(double x);
// The leading number of a text: spaces, optional sign, digits, optional "." and digits; no
// exponent; the rest is ignored; no digits gives 0.
double real(std::string_view s);

int string_length(std::string_view s);
std::string string_copy(std::string_view s, int pos, int len);
std::string string_delete(std::string_view s, int pos, int len);
std::string string_insert(std::string_view sub, std::string_view s, int pos);
int string_pos(std::string_view sub, std::string_view s);  // 0 when absent
std::string string_char_at(std::string_view s, int pos);   // "" out of range
std::string string_lower(std::string_view s);               // ASCII letters only
std::string string_upper(std::string_view s);
// The first occurrence, or every one left to right without overlap; an empty sub changes nothing.
std::string string_replace(std::string_view s, std::string_view sub, std::string_view by);
std::string string_replace_all(std::string_view s, std::string_view sub, std::string_view by);
std::string string_lettersdigits(std::string_view s);  // keeps A-Z a-z 0-9
std::string string_letters(std::string_view s);
std::string string_digits(std::string_view s);
std::string string_repeat(std::string_view s, int count);
int string_count(std::string_view sub, std::string_view s);  // without overlap; 0 for ""
// Code point of the first character, 0 for ""; a byte that is not valid UTF-8 gives its value.
int ord(std::string_view s);
std::string chr(int code_point);   // "" for an invalid code point, and for 0

}  // namespace rt
