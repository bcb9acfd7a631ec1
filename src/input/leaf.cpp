/*
 * Builds the immutable tree values, one factory per kind, all through make, which fixes the height
 * at construction. Trees grow from the bottom up, since an operator takes its height from operands
 * that already exist.
 */
#include "input/leaf.h"

#include <algorithm>
#include <utility>

namespace {

// A null operand counts as 0, so an operator over nothing but nulls has height 1, like a leaf.
int height_of(const dp_input_leaf& leaf) {
    return leaf ? leaf->height : 0;
}

dp_input_leaf make(dp_input_InLeaf::Kind kind, int height = 1) {
    return std::make_shared<const dp_input_InLeaf>(dp_input_InLeaf{std::move(kind), height});
}

}  // namespace

dp_input_leaf dp_input_InLeaf_InConst(dp_value value) {
    return make(dp_input_InLeaf::InConst{std::move(value)});
}

dp_input_leaf dp_input_InLeaf_InKey(double key) {
    return make(dp_input_InLeaf::InKey{key});
}

dp_input_leaf dp_input_InLeaf_InMouseButton(double button) {
    return make(dp_input_InLeaf::InMouseButton{button});
}

dp_input_leaf dp_input_InLeaf_InMouseAxis(double axis) {
    return make(dp_input_InLeaf::InMouseAxis{axis});
}

dp_input_leaf dp_input_InLeaf_InJoyButton(double pad, double button) {
    return make(dp_input_InLeaf::InJoyButton{pad, button});
}

dp_input_leaf dp_input_InLeaf_InJoyAxis(double pad, double axis) {
    return make(dp_input_InLeaf::InJoyAxis{pad, axis});
}

dp_input_leaf dp_input_InLeaf_InUnop(double op, dp_input_leaf operand) {
    const int h = height_of(operand) + 1;
    return make(dp_input_InLeaf::InUnop{op, std::move(operand)}, h);
}

dp_input_leaf dp_input_InLeaf_InBinop(double op, dp_input_leaf left, dp_input_leaf right) {
    // Taken before the moves below, which leave both pointers null and would make the height 1.
    // Operands of heights 3 and 1 give 4.
    const int h = std::max(height_of(left), height_of(right)) + 1;
    return make(dp_input_InLeaf::InBinop{op, std::move(left), std::move(right)}, h);
}

dp_input_leaf dp_input_InLeaf_InFunc(dp_input_script script, dp_value argument) {
    return make(dp_input_InLeaf::InFunc{std::move(script), std::move(argument)});
}
