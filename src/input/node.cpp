/*
 * Pairs an expression's text with the tree parsed from it; creating a node and changing its text
 * both go through dp_input_node_set_expr. The parse works on global state, so its tree and message
 * are read out before another can start.
 */
#include "input/node.h"

#include "input/globals.h"
#include "input/parser.h"

std::shared_ptr<dp_input_node> dp_input_node_create(const std::optional<std::string>& text) {
    auto node = std::make_shared<dp_input_node>();
    dp_input_node_new(node, text.value_or(""));
    return node;
}

void dp_input_node_new(const std::shared_ptr<dp_input_node>& node, const std::string& text) {
    dp_input_node_set_expr(node, text);
}

std::string dp_input_node_set_expr(const std::shared_ptr<dp_input_node>& node,
                                   const std::string& text) {
    if (!node) return "";
    node->text = text;
    if (text.empty()) {
        // Nothing to parse: the empty expression reads as the zero leaf, as in a new node.
        node->tree = g_dp_input_node_zeroLeaf;
        return "";
    }
    dp_input_parse_reset(text);
    dp_input_leaf tree = dp_input_parse_values(0);
    const std::string error = g_dp_input_parse_error_text.value_or("");
    // A failed parse still leaves a tree to evaluate, while node->text keeps the rejected text.
    if (!error.empty() || !tree) tree = g_dp_input_node_zeroLeaf;
    node->tree = tree;
    return error;
}

std::string dp_input_node_get_expr(const std::shared_ptr<dp_input_node>& node) {
    return node ? node->text : std::string();
}
