// The three control families (buttons, axes, positions) share one shape; this view over a
// family's tables lets the same code serve all three. The input module's own, and the
// lock-step core's read functions that take a control's value out of an input state.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct dp_input_node;

struct dp_control_family {
    const char* noun;       // "button", "axis", "position"
    const char* name_base;  // default names: "Button " followed by index + 1
    int& count;
    std::unordered_map<double, int>& map;
    std::vector<double>& ids;
    std::vector<std::string>& names;
    std::vector<std::string>& namesLq;
    std::vector<std::string>& inputs;
    std::vector<std::shared_ptr<dp_input_node>>& nodes;
    std::vector<double>& isAsync;
};

dp_control_family& dp_button_family();
dp_control_family& dp_axis_family();
dp_control_family& dp_pos_family();

// The family's index for id, or -1.
int dp_control_index(const dp_control_family& f, double id);
// The warning for an id the family lacks ("\"6\" is not a known button."), while warnings are on.
void dp_control_warn_unknown(const dp_control_family& f, double id);
// The control's cell in values (one of an input state's vectors, by index; null when there is
// no state yet): nullptr with the warning above for an id the family lacks, and nullptr for a
// cell that does not exist. index, when given, receives the control's index.
const double* dp_control_cell(const dp_control_family& f, const std::vector<double>* values,
                              double id, int* index = nullptr);
