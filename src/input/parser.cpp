/*
 * Turns an expression text into a tree in one pass from left to right. dp_input_parse_reset must
 * run first: it loads the global cursor and the character offsets that positions rely on.
 * dp_input_parse_values then alternates between an operand, read by dp_input_parse_value, which
 * calls back into it for a group, and an operator; fold joins the collected lists by precedence.
 * An error records its message, and null travels up through the callers. This state is shared, so
 * only one parse can run at a time.
 */
#include "input/parser.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "input/globals.h"
#include "input/words.h"
#include "runtime/strings.h"

namespace {

// Byte offset of every character of the cursor's text, plus the text's size at the end, so
// positions count characters as the runtime's string operations do.
std::vector<std::size_t> g_starts;
// Groups open at the cursor.
int g_nesting = 0;

// Bytes of the character starting at s[i], by the runtime's rule: a well-formed UTF-8
// sequence is one character, any other byte is a character on its own.
std::size_t char_size(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t need = 0;
    // lo and hi bound the second byte only. The narrowed ranges turn away overlong forms after E0
    // and F0, surrogates after ED and codes above 10FFFF after F4.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    // A sequence cut off by the end of the text counts byte by byte, and this test also keeps the
    // reads below inside s.
    if (i + need >= s.size()) return 1;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 1;
    for (std::size_t k = 2; k <= need; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 1;
    }
    return need + 1;
}

// Characters first .. last - 1, counted from 0.
std::string chars(int first, int last) {
    // The end entry in g_starts makes last equal to the length valid. For "aéb" the offsets are 0,
    // 1, 3, 4, so chars(1, 2) takes bytes 1 and 2, the "é".
    const std::size_t b = g_starts[static_cast<std::size_t>(first)];
    const std::size_t e = g_starts[static_cast<std::size_t>(last)];
    return g_dp_input_parse_string.substr(b, e - b);
}

// Code of character k, counted from 0.
int code_at(int k) {
    // The -1 matches none of the character tests, so a reader may look past the end without a
    // check of its own.
    if (k < 0 || k >= g_dp_input_parse_length) return -1;
    const std::size_t b = g_starts[static_cast<std::size_t>(k)];
    const std::size_t e = g_starts[static_cast<std::size_t>(k) + 1];
    if (e - b == 1) return static_cast<unsigned char>(g_dp_input_parse_string[b]);
    return rt::ord(std::string_view(g_dp_input_parse_string).substr(b, e - b));
}

bool is_blank(int c) {
    return c == 9 || c == 10 || c == 13 || c == 32;
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
bool is_letter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_word_start(int c) {
    return is_letter(c) || c == '_';
}
bool is_word_char(int c) {
    return is_letter(c) || is_digit(c) || c == '_';
}
bool is_operator_start(int c) {
    switch (c) {
        case '*':
        case '%':
        case '+':
        case '-':
        case '<':
        case '>':
        case '=':
        case '&':
        case '|':
            return true;
        default:
            return false;
    }
}

// The binary operator that starts with c (already consumed); a second character is consumed
// as well when it completes a two-character operator.
int read_operator(int c) {
    // d is -1 at the end of the text, which completes nothing. Only a directly following character
    // counts: "1< =2" reads "<" and then fails on "=" as an operand.
    const int d = dp_input_parse_curr();
    int op = dp_input_binop_or;
    int two = -1;  // the code when d completes a two-character operator
    switch (c) {
        case '*':
            op = dp_input_binop_mul;
            break;
        case '%':
            op = dp_input_binop_mod;
            break;
        case '+':
            op = dp_input_binop_add;
            break;
        case '-':
            op = dp_input_binop_sub;
            break;
        case '<':
            op = dp_input_binop_lt;
            two = d == '=' ? dp_input_binop_le : (d == '>' ? dp_input_binop_ne : -1);
            break;
        case '>':
            op = dp_input_binop_gt;
            two = d == '=' ? dp_input_binop_ge : -1;
            break;
        case '=':
            op = dp_input_binop_eq;
            two = d == '=' ? dp_input_binop_eq : -1;
            break;
        case '&':
            op = dp_input_binop_and;
            two = d == '&' ? dp_input_binop_and : -1;
            break;
        default:  // '|'
            two = d == '|' ? dp_input_binop_or : -1;
            break;
    }
    if (two < 0) return op;
    dp_input_parse_next();
    return two;
}

dp_input_leaf too_deep(int pos) {
    return dp_input_parse_set_error("Expression nested deeper than " +
                                    rt::string(dp_input_parse_depth_max) + " levels at " +
                                    dp_input_parse_mark(pos));
}

// Folds operands and operators by precedence: level 0 first, left to right within a level.
// Each level is one pass that keeps what it does not fold, which gives the same trees as
// folding in place, in time proportional to the length of the list.
dp_input_leaf fold(std::vector<dp_input_leaf> operands, std::vector<int> ops) {
    for (int level = 0; level <= 5 && !ops.empty(); ++level) {
        std::vector<dp_input_leaf> kept{std::move(operands[0])};
        std::vector<int> kept_ops;
        for (std::size_t i = 0; i < ops.size(); ++i) {
            // An operator's code divided by 16 is its level, so a code of 96 or more would never
            // be folded and its right operand would be lost. For "1+2*3" the first pass keeps 1
            // and "+" and joins 2*3; a later pass joins 1 with that product.
            if (ops[i] / 16 == level) {
                dp_input_leaf joined = dp_input_InLeaf_InBinop(ops[i], std::move(kept.back()),
                                                               std::move(operands[i + 1]));
                // A long chain deepens the tree without any group, since 1+1+1 becomes (1+1)+1, so
                // each join is measured.
                if (joined->height > dp_input_parse_depth_max)
                    return too_deep(g_dp_input_parse_offset);
                kept.back() = std::move(joined);
            } else {
                kept_ops.push_back(ops[i]);
                kept.push_back(std::move(operands[i + 1]));
            }
        }
        operands = std::move(kept);
        ops = std::move(kept_ops);
    }
    return operands.empty() ? nullptr : operands[0];
}

}  // namespace

void dp_input_parse_reset(const std::string& text) {
    g_dp_input_parse_string = text;
    g_starts.clear();
    for (std::size_t i = 0; i < text.size(); i += char_size(text, i)) g_starts.push_back(i);
    g_starts.push_back(text.size());
    g_dp_input_parse_length = static_cast<int>(g_starts.size()) - 1;
    g_dp_input_parse_offset = 0;
    g_dp_input_parse_error_text = "";
    g_nesting = 0;
}

int dp_input_parse_curr() {
    return code_at(g_dp_input_parse_offset);
}

int dp_input_parse_next() {
    // The offset moves even at the end of the text, so callers check dp_input_parse_get_cond or
    // the next character first.
    g_dp_input_parse_offset += 1;
    return code_at(g_dp_input_parse_offset - 1);
}

bool dp_input_parse_get_cond() {
    return g_dp_input_parse_offset < g_dp_input_parse_length;
}

std::string dp_input_parse_mark(int pos) {
    // Clamping keeps both chars calls inside g_starts. For the text "1)" and position 1, the
    // marked text reads 1@).
    if (pos < 0) pos = 0;
    if (pos > g_dp_input_parse_length) pos = g_dp_input_parse_length;
    return "`" + chars(0, pos) + "@" + chars(pos, g_dp_input_parse_length) + "`";
}

dp_input_leaf dp_input_parse_set_error(const std::string& text) {
    // Replaces any earlier message, so a reader that gets null from another must return it at
    // once.
    g_dp_input_parse_error_text = text;
    return nullptr;
}

std::optional<std::string> dp_input_parse_get_error() {
    return g_dp_input_parse_error_text;
}

dp_input_leaf dp_input_parse_value() {
    std::vector<int> prefixes;
    dp_input_leaf operand;
    bool have = false;
    while (!have && dp_input_parse_get_cond()) {
        const int c = dp_input_parse_next();
        const int at = g_dp_input_parse_offset;  // number of c, counting from 1
        // A "+" sign changes nothing, and blanks may stand between signs, so "- +2" and "-2" give
        // the same tree.
        if (is_blank(c) || c == '+') continue;
        if (c == '-') {
            prefixes.push_back(dp_input_unop_negate);
        } else if (c == '!' || c == '~') {
            prefixes.push_back(dp_input_unop_not);
        } else if (c == '(') {
            // Checked before descending, because tree height is known only once the inner groups
            // have been read, too late to spare the call stack.
            if (g_nesting >= dp_input_parse_depth_max) return too_deep(at - 1);
            ++g_nesting;
            operand = dp_input_parse_values(1);
            --g_nesting;
            have = true;
        } else if (c == '\'' || c == '"') {
            // at is also the 0-based index of the character after the quote. Only the same kind of
            // quote closes the word, and there is no escape.
            int close = at;
            while (close < g_dp_input_parse_length && code_at(close) != c) ++close;
            if (close >= g_dp_input_parse_length) {
                return dp_input_parse_set_error("Unclosed string starting at #" + rt::string(at));
            }
            const std::string word = chars(at, close);
            g_dp_input_parse_offset = close + 1;
            operand = dp_input_parse_input(word);
            have = true;
        } else if (is_word_start(c)) {
            while (dp_input_parse_get_cond() && is_word_char(dp_input_parse_curr())) {
                dp_input_parse_next();
            }
            operand = dp_input_parse_input(chars(at - 1, g_dp_input_parse_offset));
            have = true;
        } else if (is_digit(c) || c == '.') {
            // A second dot ends the number: "1.2.3" reads as 1.2 and the caller rejects the next
            // dot. An unquoted digit starts a constant, so an input word that begins with a digit
            // has to be quoted.
            bool dot = c == '.';
            while (dp_input_parse_get_cond()) {
                const int d = dp_input_parse_curr();
                if (is_digit(d)) {
                    dp_input_parse_next();
                } else if (d == '.' && !dot) {
                    dot = true;
                    dp_input_parse_next();
                } else {
                    break;
                }
            }
            operand = dp_input_InLeaf_InConst(rt::real(chars(at - 1, g_dp_input_parse_offset)));
            have = true;
        } else {
            return dp_input_parse_set_error("Unexpected \"" + chars(at - 1, at) + "\" at #" +
                                            rt::string(at));
        }
    }
    if (!have) return dp_input_parse_set_error("Unexpected end of input.");
    if (!operand) return nullptr;
    // The sign read last applies first: "-!x" is negate(not(x)).
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
        // The sign adds a level, so an operand already at the limit is refused.
        if (operand->height >= dp_input_parse_depth_max) {
            operand.reset();
            return too_deep(g_dp_input_parse_offset);
        }
        operand = dp_input_InLeaf_InUnop(*it, std::move(operand));
    }
    return operand;
}

dp_input_leaf dp_input_parse_values(int mode) {
    // Lies just after the "(" of a group, so an unclosed "(1" is reported with the mark between
    // "(" and 1.
    const int start = g_dp_input_parse_offset;
    // Stays true until the group's own ")" is read; if it is still true after the loop, the text
    // ended first.
    bool group = mode == 1;
    bool go_on = true;
    std::vector<dp_input_leaf> operands;
    std::vector<int> ops;
    while (go_on && dp_input_parse_get_cond()) {
        dp_input_leaf operand = dp_input_parse_value();
        if (!operand) return nullptr;
        operands.push_back(std::move(operand));

        // The -1 is never pushed: the inner loop leaves characters unread only after an operator
        // or a ")", and a ")" clears go_on.
        int op = -1;
        while (dp_input_parse_get_cond()) {
            const int c = dp_input_parse_next();
            const int at = g_dp_input_parse_offset - 1;  // "@" right before c
            if (is_blank(c)) continue;
            if (is_operator_start(c)) {
                op = read_operator(c);
                break;
            }
            if (c == ')') {
                if (!group) {
                    return dp_input_parse_set_error("Unexpected `)` at " + dp_input_parse_mark(at));
                }
                group = false;
                go_on = false;
                break;
            }
            if (c == ',') {
                return dp_input_parse_set_error("Unexpected `,` at " + dp_input_parse_mark(at));
            }
            // Two operands without an operator between them end here: "1 2" fails at the 2.
            return dp_input_parse_set_error("Unexpected `" + chars(at, at + 1) + "` at " +
                                            dp_input_parse_mark(at));
        }
        // An operator that ends the text is dropped.
        if (!dp_input_parse_get_cond()) {
            go_on = false;
        } else if (go_on) {
            ops.push_back(op);
        }
    }
    if (group) {
        return dp_input_parse_set_error("Expected a `)` to close " + dp_input_parse_mark(start));
    }
    return fold(std::move(operands), std::move(ops));
}
