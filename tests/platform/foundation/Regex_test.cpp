/*
 * Checks that Regex reports every match and capture range in UTF-16 units rather than bytes, and
 * that a group left out of a match yields no range and empty text. It also covers whole-text
 * matching, the case-insensitive option, replacement templates and rejected patterns.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Regex.h"

namespace {

using ns::Range;
using ns::Regex;

TEST(RegexTest, RangesCountUtf16UnitsInChineseText) {
    // "𠀀" lies outside the BMP: two UTF-16 units, four UTF-8 bytes.
    const std::string text = "前言𠀀第十二章 开端，第3章 风起";
    // The lazy group stops at the first 章 after each 第, so the first match is 第十二章 and not a run
    // to the last 章.
    auto regex = Regex::make("第(.*?)章");
    ASSERT_TRUE(regex);
    auto first = regex->firstMatch(text);
    ASSERT_TRUE(first);
    // 前 and 言 are units 0 and 1, and 𠀀 takes 2 and 3, so 第 starts at 4 and 第十二章 spans four units.
    EXPECT_EQ(first->range(), (Range{4, 4}));
    EXPECT_EQ(first->group(0), "第十二章");
    EXPECT_EQ(first->rangeAt(1), (Range{5, 2}));
    EXPECT_EQ(first->group(1), "十二");

    auto all = regex->allMatches(text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].range(), (Range{12, 3}));
    EXPECT_EQ(all[1].group(1), "3");
    EXPECT_EQ(regex->numberOfMatches("没有"), 0u);
}

TEST(RegexTest, CapturesAndUnmatchedGroups) {
    auto gid = Regex::make("&gid=(.*?)&dir");
    ASSERT_TRUE(gid);
    EXPECT_EQ(gid->firstMatch("http://host/read?a=1&gid=12345&dir=3")->group(1), "12345");
    EXPECT_FALSE(gid->firstMatch("http://host/read?gid=12345"));

    auto optional = Regex::make("(a)|(b)");
    auto match = optional->firstMatch("b");
    ASSERT_TRUE(match);
    EXPECT_FALSE(match->rangeAt(1).found());
    EXPECT_EQ(match->group(1), "");
    EXPECT_EQ(match->rangeAt(2), (Range{0, 1}));
    EXPECT_EQ(optional->captureGroupCount(), 2u);
}

TEST(RegexTest, WholeMatchOptionsAndReplacement) {
    auto digits = Regex::make("\\d+");
    EXPECT_TRUE(digits->matches("2016"));
    EXPECT_FALSE(digits->matches("第2016章"));
    EXPECT_TRUE(digits->contains("第2016章"));

    auto http = Regex::make("HTTP://", Regex::CaseInsensitive);
    EXPECT_EQ(http->firstMatch("见 http://a.cn")->range(), (Range{2, 7}));

    auto chapter = Regex::make("第(\\d+)章");
    EXPECT_EQ(chapter->replaceAll("第1章，第22章", "[$1]"), "[1]，[22]");
    // The backslash makes the first $ literal, and $1 then adds the group text "1", giving "$1".
    EXPECT_EQ(chapter->replaceAll("第1章", "\\$$1"), "$1");
    EXPECT_EQ(chapter->replaceAll("第1章", "$9"), "第1章");  // no group 9: text kept
}

TEST(RegexTest, InvalidPatternsGiveNothing) {
    for (const char* pattern : {"(", "[a-", "*x", "(?<name", "a{2,1}"}) {
        EXPECT_FALSE(Regex::make(pattern)) << pattern;
    }
}

}  // namespace
