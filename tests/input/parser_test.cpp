// The expression parser: the trees it builds, its messages with their "@" positions, and the
// bound on nesting that keeps a hand-edited file from exhausting the stack.
#include "input/parser.h"

#include "input_fixture.h"

namespace {

using Parser = InputTest;

// Parses into a fresh node and returns the parser's message, which is empty on success. The node
// is dropped afterwards, so no case depends on an earlier one.
std::string message(const std::string& text) {
    return dp_input_node_set_expr(dp_input_node_create(), text);
}

// Two kinds of position appear. A character that starts no token is reported by number, counted
// from 1: in "a+#" the "#" is third, hence "#3". A token in the wrong place is shown by quoting
// the text with "@" before it: "1.2.3" reads 1.2 as a number and stops at the second dot, giving
// `1.2@.3`. An unclosed group puts "@" just after the innermost open parenthesis. The first error
// wins, so "Zz|Qq" names only "Zz".
TEST_F(Parser, Messages) {
    const std::pair<const char*, const char*> cases[] = {
        {"a+#", "Unexpected \"#\" at #3"},
        {"'abc", "Unclosed string starting at #1"},
        {"a|\"abc", "Unclosed string starting at #3"},
        {"-", "Unexpected end of input."},
        {"a+ ", "Unexpected end of input."},
        {" \t\r\n ", "Unexpected end of input."},
        {"a)", "Unexpected `)` at `a@)`"},
        {"a,b", "Unexpected `,` at `a@,b`"},
        {"a b", "Unexpected `b` at `a @b`"},
        {"(a", "Expected a `)` to close `(@a`"},
        {"zz", "\"zz\" is not a known input."},
        {"a!=b", "Unexpected `!` at `a@!=b`"},
        {"a/b", "Unexpected `/` at `a@/b`"},
        {"a=<b", "Unexpected \"<\" at #3"},
        {"a< =b", "Unexpected \"=\" at #4"},
        {"1.2.3", "Unexpected `.` at `1.2@.3`"},
        {"3x", "Unexpected `x` at `3@x`"},
        // A blank ends a word: "g1" is read first, and is no word of its own.
        {"g1 b1", "\"g1\" is not a known input."},
        {"g1x b1", "Unexpected `b` at `g1x @b1`"},
        {"''", "\"\" is not a known input."},
        {"'g1 b1'", "\"g1 b1\" is not a known input."},
        {"(", "Expected a `)` to close `(@`"},
        {"(a+", "Expected a `)` to close `(@a+`"},
        {"(a))", "Unexpected `)` at `(a)@)`"},
        {"()", "Unexpected \")\" at #2"},
        {"a|(b&(c", "Expected a `)` to close `a|(b&(@c`"},
        {"/a", "Unexpected \"/\" at #1"},
        {"a~b", "Unexpected `~` at `a@~b`"},
        {"Zz|Qq", "\"Zz\" is not a known input."},
        {"x|Gamepad9_B1", "\"Gamepad9_B1\" is not a known input."},
        // Positions count characters, not bytes.
        {"\xC3\xA9", "Unexpected \"\xC3\xA9\" at #1"},
        {"a\xC3\xA9", "Unexpected `\xC3\xA9` at `a@\xC3\xA9`"},
        {"a|\xC3\xA9", "Unexpected \"\xC3\xA9\" at #3"},
        {"\xFF", "Unexpected \"\xFF\" at #1"},
        {"a", ""},
        {"left|-g1x", ""},
    };
    // The text is printed on failure, since all cases share this one line.
    for (const auto& [text, want] : cases) EXPECT_EQ(message(text), want) << text;
}

// The word must be defined first, so that the quoted operand is known and the error falls on what
// follows it.
TEST_F(Parser, PositionsAfterWideCharactersCountCharacters) {
    dp_input_define("\xC3\xA9t\xC3\xA9",
                    [](double, double, const dp_value&) { return dp_value(1.0); });
    // Each accented letter takes two bytes but counts once: quote 1, letters 2 to 4, quote 5, "+"
    // 6, "#" 7. Counting bytes would give 9.
    EXPECT_EQ(message("'\xC3\xA9t\xC3\xA9'+#"), "Unexpected \"#\" at #7");
    EXPECT_EQ(message("'\xC3\xA9t\xC3\xA9' x"), "Unexpected `x` at `'\xC3\xA9t\xC3\xA9' @x`");
}

// Operator codes carry their level in steps of 16, and a lower level binds tighter: "*" is 0, "+"
// 16, "<" 32, "=" 48, "&" 64 and "|" 80. So "a+b*c" puts the 0 node under the 16 node. Operators
// of one level group to the left, as "a-b-c" shows. Among the prefixes, "-" makes unary 0, "!" and
// "~" make unary 1, and "+" makes no node at all.
TEST_F(Parser, Trees) {
    // A pad's plain x or y word is itself a small tree, the pad axis joined to the stick axis by
    // the "|" operator, so it appears whole wherever the word is used.
    const std::string g1x = "InBinop(80, InJoyAxis(0, 4), InJoyAxis(0, 0))";
    const std::string g1y = "InBinop(80, InJoyAxis(0, 5), InJoyAxis(0, 1))";
    const std::string a = "InKey(65)", b = "InKey(66)", c = "InKey(67)", d = "InKey(68)",
                      x = "InKey(88)";
    const std::pair<std::string, std::string> cases[] = {
        {"left|-g1x", "InBinop(80, InKey(37), InUnop(0, " + g1x + "))"},
        {"Right|+gamepad1x", "InBinop(80, InKey(39), " + g1x + ")"},
        {"z|up|g1b1|-g1y",
         "InBinop(80, InBinop(80, InBinop(80, InKey(90), InKey(38)), "
         "InJoyButton(0, 0)), InUnop(0, " +
             g1y + "))"},
        {"-!x", "InUnop(0, InUnop(1, " + x + "))"},
        {"- x", "InUnop(0, " + x + ")"},
        {"--x", "InUnop(0, InUnop(0, " + x + "))"},
        {"+-+x", "InUnop(0, " + x + ")"},
        {"~x", "InUnop(1, " + x + ")"},
        {"a-b-c", "InBinop(17, InBinop(17, " + a + ", " + b + "), " + c + ")"},
        {"a+b*c", "InBinop(16, " + a + ", InBinop(0, " + b + ", " + c + "))"},
        {"(a+b)*c", "InBinop(0, InBinop(16, " + a + ", " + b + "), " + c + ")"},
        {"a|b&c", "InBinop(80, " + a + ", InBinop(64, " + b + ", " + c + "))"},
        {"a<b=c<d",
         "InBinop(48, InBinop(32, " + a + ", " + b + "), InBinop(32, " + c + ", " + d + "))"},
        {"a%b", "InBinop(2, " + a + ", " + b + ")"},
        {"a=b", "InBinop(48, " + a + ", " + b + ")"},
        {"a==b", "InBinop(48, " + a + ", " + b + ")"},
        {"a<>b", "InBinop(49, " + a + ", " + b + ")"},
        {"a<b", "InBinop(32, " + a + ", " + b + ")"},
        {"a<=b", "InBinop(33, " + a + ", " + b + ")"},
        {"a>b", "InBinop(34, " + a + ", " + b + ")"},
        {"a>=b", "InBinop(35, " + a + ", " + b + ")"},
        {"a&b", "InBinop(64, " + a + ", " + b + ")"},
        {"a&&b", "InBinop(64, " + a + ", " + b + ")"},
        {"a||b", "InBinop(80, " + a + ", " + b + ")"},
        {"a+", a},
        {"a<=", a},
        {" a | b ", "InBinop(80, " + a + ", " + b + ")"},
        {"\ta\r\n|\nb", "InBinop(80, " + a + ", " + b + ")"},
        {".5", "InConst(0.50)"},
        {".", "InConst(0)"},
        {"007", "InConst(7)"},
        {"5.", "InConst(5)"},
        {"'0'", "InKey(48)"},
        {"0", "InConst(0)"},
        {"','", "InKey(188)"},
        {"comma", "InKey(188)"},
        {"'|'", "InKey(220)"},
        {"\"'\"", "InKey(222)"},
        {"((a))", a},
        {"T", "InKey(84)"},
    };
    for (const auto& [text, want] : cases) {
        // A failed text also yields a tree, the zero leaf, so the empty message is what shows that
        // the tree compared next came from the text.
        EXPECT_EQ(message(text), "") << text;
        EXPECT_EQ(show(parse(text)), want) << text;
    }
}

// Leaves compare by identity, not by content: the parser hangs the map's own values into the tree
// instead of copying them. One leaf may therefore sit in many trees, and changing it in place
// would change every control that uses it.
TEST_F(Parser, WordsAreSharedWithTheMap) {
    const auto tree = parse("Right|+gamepad1x");
    const auto& top = std::get<dp_input_InLeaf::InBinop>(tree->kind);
    EXPECT_EQ(top.left, g_dp_input_parse_inputMap.at("right"));
    EXPECT_EQ(top.right, g_dp_input_parse_inputMap.at("g1x"));
}

// The "a" before the bar parses well, yet nothing of it remains: an error anywhere replaces the
// whole tree.
TEST_F(Parser, AFailedTextHoldsTheZeroLeafAndKeepsItsText) {
    const auto node = dp_input_node_create("a|zz");
    EXPECT_EQ(node->text, "a|zz");
    EXPECT_EQ(node->tree, g_dp_input_node_zeroLeaf);
    // The error text is global and holds the message of the latest parse, here the one for "(" and
    // no longer the one for "zz".
    EXPECT_EQ(dp_input_node_create("(")->tree, g_dp_input_node_zeroLeaf);
    EXPECT_EQ(g_dp_input_parse_error_text, "Expected a `)` to close `(@`");
}

// A successful parse leaves an empty message, not an unset one. Clearing the optional first makes
// a parse visible, so finding it still unset at the end proves that none ran.
TEST_F(Parser, EmptyNodesParseNothing) {
    g_dp_input_parse_error_text.reset();
    for (const auto& node :
         {dp_input_node_create(), dp_input_node_create(""), dp_input_node_create(std::nullopt)}) {
        EXPECT_EQ(node->text, "");
        EXPECT_EQ(node->tree, g_dp_input_node_zeroLeaf);
        EXPECT_EQ(dp_input_node_get_expr(node), "");
    }
    EXPECT_FALSE(g_dp_input_parse_error_text.has_value());
}

// A line of a hand-edited file can be any length: nesting is bounded, and a deeper text fails
// like any other bad text instead of exhausting the stack.
TEST_F(Parser, NestingIsBounded) {
    // The bound counts levels, and the tests sit on both sides of it: 256 parentheses pass and 257
    // fail.
    const int max = dp_input_parse_depth_max;
    const auto groups = [](int n) { return std::string(n, '(') + "a" + std::string(n, ')'); };
    EXPECT_EQ(message(groups(max)), "");
    EXPECT_EQ(show(parse(groups(max))), "InKey(65)");

    // The error points at the parenthesis that goes too deep: 256 opening ones come before "@",
    // then the 257th with its "a" and all 257 closing ones.
    const std::string deep = groups(max + 1);
    EXPECT_EQ(message(deep), "Expression nested deeper than 256 levels at `" +
                                 std::string(max, '(') + "@(a" + std::string(max + 1, ')') + "`");

    // Joins the given number of operands with one operator, so chain("+", 3) is "a+a+a". Grouping
    // to the left makes such a text as deep as it has operands, although it contains no
    // parentheses.
    const auto chain = [](const char* op, int operands) {
        std::string s = "a";
        for (int i = 1; i < operands; ++i) s += std::string(op) + "a";
        return s;
    };
    EXPECT_EQ(message(chain("+", max)), "");
    // A single leaf has height 1 and each further operand adds one, so 256 operands give exactly
    // 256. Code that walks a tree recursively can rely on this limit.
    EXPECT_EQ(parse(chain("+", max))->height, max);
    // One operator from each of four levels, as the bound must hold at every level and not just
    // for "+".
    for (const char* op : {"+", "|", "*", "<"}) {
        EXPECT_NE(message(chain(op, max + 1)).find("Expression nested deeper than 256 levels at"),
                  std::string::npos)
            << op;
    }
    // The leaf takes a level of its own, so 255 minus signs still fit and 256 do not.
    EXPECT_EQ(message(std::string(max - 1, '-') + "a"), "");
    EXPECT_NE(message(std::string(max, '-') + "a"), "");

    // Far past the bound: no crash, the zero leaf, a message.
    for (const std::string& text :
         {std::string(200000, '('), std::string(200000, '-') + "a", chain("|", 100000),
          std::string(100000, '(') + "a" + std::string(100000, ')')}) {
        const auto node = dp_input_node_create(text);
        EXPECT_EQ(node->tree, g_dp_input_node_zeroLeaf);
        // An unset message becomes empty here and fails as well, so a silent failure cannot pass.
        EXPECT_NE(g_dp_input_parse_error_text.value_or(""), "");
    }
}

TEST_F(Parser, WideFlatTextsParse) {
    // Many operators of one level in a shallow tree fold in one pass.
    std::string text = "a*b";
    // The parentheses do not help: each "|" still adds a level to the left-leaning tree.
    for (int i = 0; i < 20000; ++i) text += "|(a*b)";
    EXPECT_NE(message(text), "");  // 20001 operands joined by "|" are too deep
    std::string flat = "a*b";
    // Each product has height 2 and the 200 bars add one level each, 202 in all, which stays under
    // 256.
    for (int i = 0; i < 200; ++i) flat += "|a*b";
    EXPECT_EQ(message(flat), "");
}

}  // namespace
