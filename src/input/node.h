// dp_input_node: an input expression's text together with its parsed tree, so a text is
// parsed once and evaluated at every poll.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "input/leaf.h"

struct dp_input_node {
    dp_input_leaf tree;  // the zero leaf when the text is empty or did not parse
    std::string text;    // the expression as last set
};

// A new node; without a text (or with the empty text) it holds "" and the zero leaf and
// parses nothing, otherwise the text is parsed at once.
std::shared_ptr<dp_input_node> dp_input_node_create(const std::optional<std::string>& text = {});
void dp_input_node_new(const std::shared_ptr<dp_input_node>& node, const std::string& text = "");
// Stores the text and its parse; returns the parse's message, "" when it parsed. The empty
// text is stored with the zero leaf and no message, as a new node holds it.
std::string dp_input_node_set_expr(const std::shared_ptr<dp_input_node>& node,
                                   const std::string& text);
std::string dp_input_node_get_expr(const std::shared_ptr<dp_input_node>& node);
