// The values an input expression can yield. Devices, constants and operators give reals; a
// text or nothing at all (undefined) can only come from an input function's result or from
// the constant or argument a game hands in.
#pragma once

#include <string>
#include <variant>

using dp_value = std::variant<std::monostate, double, std::string>;

inline bool dp_value_is_real(const dp_value& v) {
    return std::holds_alternative<double>(v);
}
inline bool dp_value_is_string(const dp_value& v) {
    return std::holds_alternative<std::string>(v);
}

// A value as the callers of the evaluator use it: a real stays as it is, a text or undefined
// reads 0.
inline double dp_value_real(const dp_value& v) {
    const double* r = std::get_if<double>(&v);
    return r ? *r : 0.0;
}
