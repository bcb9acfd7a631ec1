// Tree values of input expressions: leaves that read one device input or hold a constant, and
// inner values for the unary and binary operators and for input functions.
//
// A tree value never changes once made and is shared by reference: the input-word map and
// every parsed expression that uses a word hold the one value the map stores for it, and every
// empty or unparsable expression holds the one zero leaf. The kind's tag is the index of its
// alternative, so the tags 0..8 and the field order are the ones the readers dispatch on.
#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "input/value.h"

struct dp_input_InLeaf;
using dp_input_leaf = std::shared_ptr<const dp_input_InLeaf>;

// An input function: called with (prev, slot, argument) at every evaluation of its word.
using dp_input_script = std::function<dp_value(double prev, double slot, const dp_value& argument)>;

// Unary operator codes.
constexpr int dp_input_unop_negate = 0;
constexpr int dp_input_unop_not = 1;

// Binary operator codes; the precedence level of a code is the code divided by 16.
constexpr int dp_input_binop_mul = 0;
constexpr int dp_input_binop_div = 1;  // no written form
constexpr int dp_input_binop_mod = 2;
constexpr int dp_input_binop_add = 16;
constexpr int dp_input_binop_sub = 17;
constexpr int dp_input_binop_lt = 32;
constexpr int dp_input_binop_le = 33;
constexpr int dp_input_binop_gt = 34;
constexpr int dp_input_binop_ge = 35;
constexpr int dp_input_binop_eq = 48;
constexpr int dp_input_binop_ne = 49;
constexpr int dp_input_binop_and = 64;
constexpr int dp_input_binop_or = 80;

struct dp_input_InLeaf {
    // Numbers are kept as given and truncated where they are read.
    struct InConst {
        dp_value value;
    };
    struct InKey {
        double key;
    };
    struct InMouseButton {
        double button;
    };
    struct InMouseAxis {
        double axis;
    };
    struct InJoyButton {
        double pad;
        double button;
    };
    struct InJoyAxis {
        double pad;
        double axis;
    };
    struct InUnop {
        double op;
        dp_input_leaf operand;
    };
    struct InBinop {
        double op;
        dp_input_leaf left;
        dp_input_leaf right;
    };
    struct InFunc {
        dp_input_script script;
        dp_value argument;
    };

    enum Tag {
        tag_InConst,
        tag_InKey,
        tag_InMouseButton,
        tag_InMouseAxis,
        tag_InJoyButton,
        tag_InJoyAxis,
        tag_InUnop,
        tag_InBinop,
        tag_InFunc,
    };
    using Kind = std::variant<InConst, InKey, InMouseButton, InMouseAxis, InJoyButton, InJoyAxis,
                              InUnop, InBinop, InFunc>;

    Kind kind;
    // Levels of the tree from this value down, 1 for a leaf. The parser refuses texts whose
    // tree would be taller than it can safely evaluate and release.
    int height = 1;

    int tag() const { return static_cast<int>(kind.index()); }
};

dp_input_leaf dp_input_InLeaf_InConst(dp_value value);
dp_input_leaf dp_input_InLeaf_InKey(double key);
dp_input_leaf dp_input_InLeaf_InMouseButton(double button);
dp_input_leaf dp_input_InLeaf_InMouseAxis(double axis);
dp_input_leaf dp_input_InLeaf_InJoyButton(double pad, double button);
dp_input_leaf dp_input_InLeaf_InJoyAxis(double pad, double axis);
dp_input_leaf dp_input_InLeaf_InUnop(double op, dp_input_leaf operand);
dp_input_leaf dp_input_InLeaf_InBinop(double op, dp_input_leaf left, dp_input_leaf right);
// Without an argument the function's argument is undefined.
dp_input_leaf dp_input_InLeaf_InFunc(dp_input_script script, dp_value argument = {});
