// The key-name table: every name by which an input expression may name a keyboard key, the
// key code each stands for, and one display name per code.
#pragma once

#include <string>

// Builds both maps afresh. Called once at library start-up, before the input-word map.
void dp_input_key_init();
// The code of a key name, ignoring letter case; -1 for a name the table lacks. Nothing else is
// forgiven: no trimming, no dropping of underscores.
double dp_input_key_get_code(const std::string& name);
// The display name of a code, or "key" followed by the code when it has none.
std::string dp_input_key_get_name(double code);
