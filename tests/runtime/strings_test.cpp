/*
 * Checks the runtime's text functions, which read UTF-8 and count positions from 1 in characters,
 * not bytes. Many tests are tables of inputs and expected outputs. They lean on multi-byte
 * characters, broken sequences and positions out of range, where code that works on bytes would
 * give other answers.
 */
#include "runtime/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(Strings, NumberToText) {
    struct Case { double in; const char* out; };
    // Whole numbers print without decimals, others with exactly two. Rounding sees the stored
    // double: 2.005 is held slightly below that value and gives 2.00, while 0.999 goes up to 1.00.
    // Negative zero loses its sign.
    const Case cases[] = {
        {0, "0"},          {-0.0, "0"},         {3, "3"},           {-7, "-7"},
        {0.5, "0.50"},     {-1.25, "-1.25"},    {2.005, "2.00"},    {0.999, "1.00"},
        {1.0 / 3, "0.33"}, {2147483646, "2147483646"},              {-2147483648.0, "-2147483648"},
        {1e20, "100000000000000000000"},        {123456789.5, "123456789.50"},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::string(c.in), c.out) << c.in;
    EXPECT_EQ(rt::string(std::nan("")), "nan");
    EXPECT_EQ(rt::string(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(rt::string(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(rt::string(1e308).size(), 309u);  // every digit, no exponent
}

TEST(Strings, TextToNumber) {
    struct Case { const char* in; double out; };
    // After leading spaces the longest plain decimal prefix counts, and without one the result is
    // 0. Exponents and hex are not read, so 1e5 stops at 1 and 0x10 at 0. A space after the sign
    // leaves no number.
    const Case cases[] = {
        {"", 0},         {".", 0},       {"-", 0},          {"+", 0},       {"abc", 0},
        {"12", 12},      {" 12abc", 12}, {"  -3.5", -3.5},  {"+4", 4},      {".5", 0.5},
        {"7.", 7},       {"1e5", 1},     {"1.5.5", 1.5},    {"- 3", 0},     {"0012", 12},
        {"2147483646", 2147483646},      {"-0", 0},         {"3,5", 3},     {"0x10", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::real(c.in), c.out) << '"' << c.in << '"';
    // 400 nines exceed the range of a double and give infinity; a 1 behind 400 decimal zeros is
    // too small and gives 0.
    EXPECT_TRUE(std::isinf(rt::real(std::string(400, '9'))));
    EXPECT_EQ(rt::real("0." + std::string(400, '0') + "1"), 0);
}

TEST(Strings, LengthsCountCharactersNotBytes) {
    EXPECT_EQ(rt::string_length(""), 0);
    // é takes two bytes, so a byte count would be 6.
    EXPECT_EQ(rt::string_length("héllo"), 5);
    EXPECT_EQ(rt::string_length("¶µ"), 2);
    EXPECT_EQ(rt::string_length("a😀b"), 3);
    // Broken UTF-8: a stray continuation byte, a lead byte cut off at the end, an encoded
    // surrogate, an overlong slash: each byte is one character.
    EXPECT_EQ(rt::string_length("a\x80" "b"), 3);
    EXPECT_EQ(rt::string_length("ab\xF0\x9F"), 4);
    EXPECT_EQ(rt::string_length("\xED\xA0\x80"), 3);
    EXPECT_EQ(rt::string_length("\xC0\xAF"), 2);
}

TEST(Strings, CopyDeleteInsertClampOutOfRangePositions) {
    struct Case { const char* s; int pos, len; const char* copy; const char* del; };
    // Each row feeds copy and delete the same range, and what one returns the other leaves out. A
    // position below 1 counts as 1 without shortening the length: 0, 2 still gives two characters.
    // A start past the end or a length of 0 or less selects nothing. In the last row 2 +
    // 2147483647 does not fit an int, so the end cannot be found by adding them as ints.
    const Case cases[] = {
        {"héllo", 2, 3, "éll", "ho"},     {"héllo", 1, 1, "h", "éllo"},
        {"héllo", 0, 2, "hé", "llo"},     {"héllo", -5, 1, "h", "éllo"},
        {"héllo", 4, 99, "lo", "hél"},    {"héllo", 6, 1, "", "héllo"},
        {"héllo", 99, 1, "", "héllo"},    {"héllo", 2, 0, "", "héllo"},
        {"héllo", 2, -3, "", "héllo"},    {"a😀b", 2, 1, "😀", "ab"},
        {"¶µ", 2, 1, "µ", "¶"},          {"", 1, 1, "", ""},
        {"héllo", 2, 2147483647, "éllo", "h"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::string_copy(c.s, c.pos, c.len), c.copy) << c.s << ' ' << c.pos << ' ' << c.len;
        EXPECT_EQ(rt::string_delete(c.s, c.pos, c.len), c.del) << c.s << ' ' << c.pos << ' ' << c.len;
    }
    struct Ins { const char* sub; const char* s; int pos; const char* out; };
    // The text goes in before the character at pos. Position 6, one past the end, appends, as do
    // larger ones; those below 1 insert at the front.
    const Ins inserts[] = {
        {"X", "héllo", 1, "Xhéllo"},  {"X", "héllo", 3, "héXllo"}, {"X", "héllo", 6, "hélloX"},
        {"X", "héllo", 60, "hélloX"}, {"X", "héllo", 0, "Xhéllo"}, {"X", "héllo", -9, "Xhéllo"},
        {"😀", "", 1, "😀"},
    };
    for (const Ins& c : inserts) EXPECT_EQ(rt::string_insert(c.sub, c.s, c.pos), c.out) << c.pos;
}

TEST(Strings, CharAtAndPositions) {
    EXPECT_EQ(rt::string_char_at("héllo", 2), "é");
    EXPECT_EQ(rt::string_char_at("a😀b", 2), "😀");
    // Unlike string_copy, this does not move position 0 to 1: outside the text the result is
    // empty.
    EXPECT_EQ(rt::string_char_at("héllo", 0), "");
    EXPECT_EQ(rt::string_char_at("héllo", 6), "");
    EXPECT_EQ(rt::string_char_at("", 1), "");

    EXPECT_EQ(rt::string_pos("llo", "héllo"), 3);
    EXPECT_EQ(rt::string_pos("😀", "ab😀😀"), 3);
    // Eight characters precede the match, hence 9.
    EXPECT_EQ(rt::string_pos("-id", "-game x -id2"), 9);
    // 0 means no match, which cannot be mistaken for a position as those start at 1. An empty
    // needle gives it too.
    EXPECT_EQ(rt::string_pos("x", "héllo"), 0);
    EXPECT_EQ(rt::string_pos("", "héllo"), 0);
    // A needle that is part of a character never matches inside it.
    EXPECT_EQ(rt::string_pos("\xA9", "héllo"), 0);
    // é is stored as C3 A9, so a search by bytes would find either half.
    EXPECT_EQ(rt::string_pos("\xC3", "héllo"), 0);
}

TEST(Strings, CaseAndFiltersTouchAsciiOnly) {
    EXPECT_EQ(rt::string_lower("HÉllO Wörld 42"), "hÉllo wörld 42");
    EXPECT_EQ(rt::string_upper("héllo wörld"), "HéLLO WöRLD");
    // To the filters é is no letter, so it goes with the spaces, punctuation and emoji.
    EXPECT_EQ(rt::string_lettersdigits("Ab-1 é_9😀z"), "Ab19z");
    EXPECT_EQ(rt::string_letters("Ab-1 é_9z"), "Abz");
    EXPECT_EQ(rt::string_digits("Ab-1 é_9z"), "19");
}

TEST(Strings, ReplaceCountRepeat) {
    EXPECT_EQ(rt::string_replace("aéaéa", "é", "-"), "a-aéa");
    EXPECT_EQ(rt::string_replace_all("aéaéa", "é", "--"), "a--a--a");
    // Matches do not overlap: the search goes on behind each one, so aaaa holds two of aa, and
    // aaaaa below also counts 2 with one letter left over.
    EXPECT_EQ(rt::string_replace_all("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(rt::string_replace_all("abc", "", "x"), "abc");
    EXPECT_EQ(rt::string_replace_all("abc", "z", "x"), "abc");
    EXPECT_EQ(rt::string_count("aa", "aaaaa"), 2);
    EXPECT_EQ(rt::string_count("😀", "😀x😀"), 2);
    EXPECT_EQ(rt::string_count("", "abc"), 0);
    EXPECT_EQ(rt::string_repeat("µ", 3), "µµµ");
    EXPECT_EQ(rt::string_repeat("ab", 0), "");
    EXPECT_EQ(rt::string_repeat("ab", -2), "");
}

TEST(Strings, OrdAndChr) {
    struct Case { int code; const char* text; };
    // The codes cover UTF-8 lengths from one to four bytes, up to the last code point, and must
    // survive the trip both ways.
    const Case cases[] = {{65, "A"}, {0xE9, "é"}, {0xB6, "¶"}, {0x20AC, "€"}, {0x1F600, "😀"},
                          {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const Case& c : cases) {
        EXPECT_EQ(rt::chr(c.code), c.text) << c.code;
        EXPECT_EQ(rt::ord(c.text), c.code) << c.code;
    }
    EXPECT_EQ(rt::ord(""), 0);
    EXPECT_EQ(rt::ord("éa"), 0xE9);
    // A byte that starts no valid character yields its own value.
    EXPECT_EQ(rt::ord("\x80"), 0x80);
    EXPECT_EQ(rt::ord("\xF0\x9F"), 0xF0);  // cut-off sequence: its first byte
    // Surrogates and values outside Unicode have no text, and 0 gives an empty string rather than
    // one holding a NUL.
    for (const int bad : {-1, 0, 0xD800, 0xDFFF, 0x110000, 0x7FFFFFFF}) EXPECT_EQ(rt::chr(bad), "") << bad;
}

}  // namespace
