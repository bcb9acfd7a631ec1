// Input words: every key, mouse and gamepad input an expression can name, with the tree value
// each stands for, and the resolution of a word as a person writes it ("gamepad1_button_1",
// "Mouse_Left") to its canonical form ("g1b1", "mleft").
#pragma once

#include <string>

#include "input/leaf.h"

// Builds the word map afresh from the key-name table (which must be built first) and the
// fixed mouse and gamepad families for pads 1 to 4.
void dp_input_parse_init();
// The word's tree value, or null when it resolves to nothing; the parser's error text then
// says so ("\"zz\" is not a known input.").
dp_input_leaf dp_input_parse_input(const std::string& word);
