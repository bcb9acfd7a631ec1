// Named controls: buttons (1 or 0), axes (-1 .. 1) and positions (within a range), each with
// an id chosen by the game, a display name and a default input expression. A control's index
// is its place in its family's definition order; it orders every input state and the wire.
#pragma once

#include <memory>
#include <optional>
#include <string>

struct dp_input_node;

// --- Buttons ---
// An empty name becomes "Button " followed by index + 1. A duplicate id is refused with
// "A button with id '<id>' already exists!" and changes nothing.
void dp_button_define(double id, const std::string& name = "", const std::string& input = "");
// Marks the button local-only (polled, never sent); "There is no button with id \"<id>\"!"
// for an id no button has.
void dp_button_define_async(double id, double local = 1);
// The id of the first button whose name matches, ignoring letter case unless ignoreCase is
// not above 0.5.
std::optional<double> dp_button_find(const std::string& name, double ignoreCase = 1);
std::string dp_button_get_name(double id);   // "" for an id no button has
std::string dp_button_get_input(double id);  // "" for an id no button has
void dp_button_set_name(double id, const std::string& name);
// Takes effect at the next poll that uses the default; the parsed node follows then.
void dp_button_set_input(double id, const std::string& input);

// --- Axes ---
void dp_axis_define(double id, const std::string& name = "", const std::string& input = "",
                    double deadzone = 0.5, double steps = 100);
void dp_axis_define_async(double id, double local = 1);
std::optional<double> dp_axis_find(const std::string& name, double ignoreCase = 1);
std::string dp_axis_get_name(double id);
std::string dp_axis_get_input(double id);
void dp_axis_set_name(double id, const std::string& name);
void dp_axis_set_input(double id, const std::string& input);
std::shared_ptr<dp_input_node> dp_axis_get_node(double id);  // null for an id no axis has

// --- Positions ---
void dp_pos_define(double id, double min, double max, const std::string& name = "",
                   const std::string& input = "", double steps = 1);
void dp_pos_define_async(double id, double local = 1);
std::optional<double> dp_pos_find(const std::string& name, double ignoreCase = 1);
std::string dp_pos_get_name(double id);
std::string dp_pos_get_input(double id);
void dp_pos_set_name(double id, const std::string& name);
void dp_pos_set_input(double id, const std::string& input);
