// The parser of input expressions: a recursive descent over one text held in the parse
// cursor (g_dp_input_parse_*). Only dp_input_node_set_expr starts a parse.
//
//   expression := operand { binary-operator operand }
//   operand    := { "+" | "-" | "!" | "~" } ( word | quoted-word | number | "(" expression ")" )
//
// Binary operators by precedence, tightest first: * %, + -, < <= > >=, = == <>, & &&, | ||.
#pragma once

#include <optional>
#include <string>

#include "input/leaf.h"

// Deepest tree, and deepest nesting of groups, that a text may have. Deeper texts fail like
// any other bad text: a person's hand-edited file must never exhaust the stack.
constexpr int dp_input_parse_depth_max = 256;

// Starts a parse of text: cursor at its start, error text "".
void dp_input_parse_reset(const std::string& text);

// mode 0: the whole text; mode 1: a group's inside and its ")". Null after an error.
dp_input_leaf dp_input_parse_values(int mode);
// One operand with its prefix signs. Null after an error.
dp_input_leaf dp_input_parse_value();

// Code of the next character (not consumed); -1 past the end.
int dp_input_parse_curr();
// Consumes one character and gives its code.
int dp_input_parse_next();
// True while characters remain.
bool dp_input_parse_get_cond();
// The text between backticks with "@" before character number pos + 1.
std::string dp_input_parse_mark(int pos);
// Records the message; always null, for the readers to return.
dp_input_leaf dp_input_parse_set_error(const std::string& text);
std::optional<std::string> dp_input_parse_get_error();
