// The input module's start-up and its tools for a game that wants more than the controls it
// defined: input functions, one-off evaluation, and the words of everything held right now.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/leaf.h"
#include "input/value.h"

// The module's adapter record; it has no fields.
struct dp_input_adapter {};

// Builds the key-name table, then the input-word map from it.
void dp_input_init();
std::shared_ptr<dp_input_adapter> dp_input_adapter_create();
void dp_input_adapter_new(const std::shared_ptr<dp_input_adapter>& adapter);

// Makes name (in any letter case) an input word that calls script(prev, slot, argument) at
// every evaluation, replacing any word of that name, built-in ones included. Texts parsed
// before keep their old trees until their text changes.
void dp_input_define(const std::string& name, dp_input_script script, dp_value argument = {});
// The value of text evaluated once, with slot -1; prev for an undefined or empty text. The
// parse's message ("" when it parsed) goes to g_dp_input_error.
double dp_input_exec(const std::optional<std::string>& text, double prev = 0);
// Appends one input word per key, mouse button, gamepad button and gamepad axis direction
// held right now. Each word parses back to the input that produced it: key display names,
// "mb_left", "mb_right", "mb_middle", then per pad "g<n>b<k>" and "g<n>alx" ... "g<n>apy",
// the latter with a leading "-" for the negative direction ("-g1alx": stick pushed left).
void dp_input_find_buttons(std::vector<std::string>& list);
