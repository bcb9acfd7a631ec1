// Control schemes: one complete set of bindings. For every control defined when the scheme
// was made it may hold an input expression text that replaces the control's default; unset
// means "use the default", while the empty text overrides it with nothing (the control keeps
// its previous value).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct dp_input_node;

struct dp_scheme {
    // Texts by control index; unset = the control's default input.
    std::vector<std::optional<std::string>> buttons;
    std::vector<std::optional<std::string>> axes;
    std::vector<std::optional<std::string>> positions;
    // The parsed form of each text, brought into line when the text is next evaluated.
    std::vector<std::shared_ptr<dp_input_node>> buttonNodes;
    std::vector<std::shared_ptr<dp_input_node>> axisNodes;
    std::vector<std::shared_ptr<dp_input_node>> positionNodes;
};

// A scheme sized by the controls defined so far, every control on its default.
std::shared_ptr<dp_scheme> dp_scheme_create();
void dp_scheme_new(const std::shared_ptr<dp_scheme>& scheme);

// Getters give unset for an id the family lacks (with a warning line while warnings are on);
// setters then write nothing (with the same warning). Setting a text leaves the node alone.
std::optional<std::string> dp_scheme_get_button(const std::shared_ptr<dp_scheme>& scheme,
                                                double id);
void dp_scheme_set_button(const std::shared_ptr<dp_scheme>& scheme, double id,
                          const std::optional<std::string>& input);
std::shared_ptr<dp_input_node> dp_scheme_get_button_node(const std::shared_ptr<dp_scheme>& scheme,
                                                         double id);
std::optional<std::string> dp_scheme_get_axis(const std::shared_ptr<dp_scheme>& scheme, double id);
void dp_scheme_set_axis(const std::shared_ptr<dp_scheme>& scheme, double id,
                        const std::optional<std::string>& input);
std::shared_ptr<dp_input_node> dp_scheme_get_axis_node(const std::shared_ptr<dp_scheme>& scheme,
                                                       double id);
std::optional<std::string> dp_scheme_get_pos(const std::shared_ptr<dp_scheme>& scheme, double id);
void dp_scheme_set_pos(const std::shared_ptr<dp_scheme>& scheme, double id,
                       const std::optional<std::string>& input);
std::shared_ptr<dp_input_node> dp_scheme_get_pos_node(const std::shared_ptr<dp_scheme>& scheme,
                                                      double id);

// What dp_scheme_find answers: the number of schemes, a scheme's name, or a scheme.
using dp_scheme_find_result = std::variant<double, std::string, std::shared_ptr<dp_scheme>>;
// From the game's tables (scheme, scheme_name, schemes): an index below 0 gives the number of
// schemes; otherwise the name (asScheme 0) or the scheme at the index, truncated; past the
// tables "?" or a new default scheme that is not stored.
dp_scheme_find_result dp_scheme_find(double index, double asScheme);
