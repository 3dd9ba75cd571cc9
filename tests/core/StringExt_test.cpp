/*
 * Checks the StringExt helpers table by table: searches, trimming and padding, substrings,
 * replacement, splitting, path kinds and JSON parsing. Positions and lengths are expected in
 * UTF-16 units rather than bytes.
 */
#include "core/StringExt.h"

#include <gtest/gtest.h>

namespace {

TEST(StringExtTest, Searches) {
    struct Case {
        const char* receiver;
        const char* text;
        std::int64_t indexOf, indexOfI, lastIndexOf, lastIndexOfI;
    };
    // lastIndexOf measures from the end, so "a" in "abcb" gives 4 − 1 − 0 = 3. lastIndexOfI gives
    // the position from the start. An empty text is never found.
    const Case cases[] = {
        // lastIndexOf counts from the end: 0 when the receiver ends with the text.
        {"abcb", "b", 1, 1, 0, 3},
        {"abcb", "a", 0, 0, 3, 0},
        {"aBcB", "b", -1, 1, -1, 3},
        {"abc", "x", -1, -1, -1, -1},
        {"abc", "", -1, -1, -1, -1},
        // Positions count UTF-16 units: the emoji takes two.
        {"😀中文中", "中", 2, 2, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.receiver) + " / " + c.text);
        EXPECT_EQ(StringExt::indexOf(c.receiver, c.text), c.indexOf);
        EXPECT_EQ(StringExt::indexOfI(c.receiver, c.text), c.indexOfI);
        EXPECT_EQ(StringExt::lastIndexOf(c.receiver, c.text), c.lastIndexOf);
        EXPECT_EQ(StringExt::lastIndexOfI(c.receiver, c.text), c.lastIndexOfI);
    }
    // A start index of 1 finds the match at 2, one past the last match finds none, and a negative
    // start is treated as 0.
    EXPECT_EQ(StringExt::indexOf("abAB", "ab", 1), 2);
    EXPECT_EQ(StringExt::indexOf("abAB", "ab", 3), -1);
    EXPECT_EQ(StringExt::indexOf("abAB", "ab", 99), -1);
    EXPECT_EQ(StringExt::indexOf("abAB", "ab", -5), 0);

    EXPECT_TRUE(StringExt::endsWith("abcb", "b"));
    EXPECT_FALSE(StringExt::endsWith("abcb", "a"));
    EXPECT_TRUE(StringExt::startsWith("abcb", "ab"));
    EXPECT_FALSE(StringExt::startsWith("abcb", "b"));
    EXPECT_FALSE(StringExt::endsWith("abc", ""));
}

TEST(StringExtTest, TrimmingAndPadding) {
    struct Case {
        const char* receiver;
        const char* lTrim;
        const char* rTrim;
    };
    // lTrim and rTrim leave tabs alone. rTrim of two spaces keeps one, and other white space at
    // the edge is stripped.
    const Case cases[] = {
        {"  ", "", " "},     {"", "", ""}, {" \n a \n ", "a \n ", " \n a"}, {"\ta\t", "\ta\t", "\ta\t"},
        {"x  ", "x  ", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringExt::lTrim(c.receiver), c.lTrim) << '"' << c.receiver << '"';
        EXPECT_EQ(StringExt::rTrim(c.receiver), c.rTrim) << '"' << c.receiver << '"';
    }
    // trim also removes the ideographic space U+3000, tabs and newlines.
    EXPECT_EQ(StringExt::trim("\u3000 a b\t\n"), "a b");
    // Padding counts characters, so 中 gets two spaces for a width of 3. A width below the length
    // leaves the text unchanged.
    EXPECT_EQ(StringExt::padRight("中", 3), "中  ");
    EXPECT_EQ(StringExt::padLeft("中", 3), "  中");
    EXPECT_EQ(StringExt::padLeft("abc", 2), "abc");
}

TEST(StringExtTest, SubstringsReplacementsAndSplits) {
    // Positions are in characters: from 2 in "中文abc" gives "abc", and (1, 2) gives "文a".
    EXPECT_EQ(StringExt::subString("中文abc", 2), "abc");
    EXPECT_EQ(StringExt::subString("中文abc", 1, 2), "文a");
    // Out-of-range positions are clamped instead of failing.
    EXPECT_EQ(StringExt::subString("abc", 10), "");
    EXPECT_EQ(StringExt::subString("abc", 1, 10), "bc");
    EXPECT_EQ(StringExt::subString("abc", -3, 2), "ab");

    EXPECT_EQ(StringExt::replace("aAa", "a", "b"), "bAb");
    EXPECT_EQ(StringExt::replaceI("aAa", "a", "b"), "bbb");
    EXPECT_EQ(StringExt::removeI("Hello hELLO 你好", "hello "), "你好");
    // Both case variants are removed, leaving only the space between them.
    EXPECT_EQ(StringExt::removeI("Hello hELLO", "hello"), " ");
    EXPECT_EQ(StringExt::remove("a,b,,c", ","), "abc");
    // Empty fields between adjacent separators are kept.
    EXPECT_EQ(StringExt::split("a,b,,c", ","), (std::vector<std::string>{"a", "b", "", "c"}));

    EXPECT_TRUE(StringExt::isNullOrEmpty(std::nullopt));
    EXPECT_TRUE(StringExt::isNullOrEmpty(""));
    EXPECT_FALSE(StringExt::isNullOrEmpty(" "));
}

TEST(StringExtTest, PathKindsAndJson) {
    // Extension checks are case-sensitive, and ".jpeg" does not count as an image path.
    EXPECT_TRUE(StringExt::isImagePath("cover.jpg"));
    EXPECT_FALSE(StringExt::isImagePath("cover.JPG"));
    EXPECT_FALSE(StringExt::isImagePath("cover.jpeg"));
    EXPECT_TRUE(StringExt::isArchivePath("book.cb7"));
    EXPECT_FALSE(StringExt::isArchivePath("book.ZIP"));

    const std::optional<ns::Value> object = StringExt::jsonValue(R"({"a":[1,2]})");
    ASSERT_TRUE(object);
    EXPECT_EQ((*object)["a"][1].integerValue(), 2);
    // Without options only an array or an object is JSON.
    EXPECT_FALSE(StringExt::jsonValue("12"));
    EXPECT_FALSE(StringExt::jsonValue("\"text\""));
    EXPECT_FALSE(StringExt::jsonValue("{"));
}

}  // namespace
