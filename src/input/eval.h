// Evaluation of input expressions: a node's tree turned into one value at the moment of a
// poll, reading the devices through the switches and the mouse latch.
#pragma once

#include <memory>
#include <string>

#include "input/leaf.h"
#include "input/node.h"
#include "input/value.h"

// The value of text: prev for the empty text; otherwise the node is parsed again when its text
// differs, and its tree evaluated (0 for a text that does not parse). A result that is not a
// real, or not a number, reads 0.
double dp_input_node_exec_expr(const std::shared_ptr<dp_input_node>& node, const std::string& text,
                               double prev = 0, double slot = -1);
// The node's tree, whatever its text.
double dp_input_node_exec(const std::shared_ptr<dp_input_node>& node, double prev = 0,
                          double slot = -1);
// One tree value, evaluated recursively; depth is 0 at the root.
dp_value dp_input_node_execLeaf(const dp_input_leaf& leaf, double prev, double slot, double depth);

// Whether the expression reads the pointer's place (mouse axes 0, 1, 3 and 4).
bool dp_input_node_uses_mouse_pos(const std::shared_ptr<dp_input_node>& node);
bool dp_input_node_leafUsesMousePos(const dp_input_leaf& leaf);

// The comparison the expression operators use: two reals in single precision, equal when
// their difference is below the epsilon; texts by their bytes; values of different kinds never
// equal. Gives -1, 0 or 1, or 2 when the two are unordered (different kinds, or not a number).
int dp_input_compare(const dp_value& a, const dp_value& b);
