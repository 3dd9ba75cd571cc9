/*
 * Exercises string helpers that measure UTF-8 text in UTF-16 units: counting, conversion both ways
 * with U+FFFD for broken input, substrings and searches. It also covers NSString-style number and
 * boolean reading, trimming, splitting, joining, replacement and prefix tests. Each table runs its
 * inputs through several related calls, so those calls must agree with one another.
 */
#include "platform/foundation/Strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

TEST(Strings, CountsInUtf16Units) {
    struct Case {
        const char* text;
        std::size_t units;
    };
    // "第1章 🐉龙" is three units, a space, a pair for the dragon and one for 龙, seven in all. In
    // "\xE0\x80" the byte 80 cannot follow E0, so each byte is one replacement, while F0 9F 98 is
    // a valid start cut short and counts once.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"墨页", 2},
        {"😀", 2},  // outside the BMP: a surrogate pair
        {"a😀b", 4},
        {"第1章 🐉龙", 7},
        {"\xE0\x80", 2},      // invalid bytes read as one U+FFFD each
        {"\xF0\x9F\x98", 1},  // a truncated sequence is one U+FFFD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ns::utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(ns::toUtf16(c.text).size(), c.units) << c.text;
    }
}

TEST(Strings, ConvertsBothWaysAndReplacesWhatIsBroken) {
    const std::string text = "墨页 reader 😀";
    EXPECT_EQ(ns::fromUtf16(ns::toUtf16(text)), text);
    // The literal is split so that b is not read as one more hex digit of the \x escape; D800 then
    // stands unpaired before b.
    EXPECT_EQ(ns::fromUtf16(u"a\xD800"
                            u"b"),
              "a\uFFFD"
              "b");
    EXPECT_EQ(ns::fromUtf16(u"\xDC00"), "\uFFFD");
    EXPECT_EQ(ns::sanitizeUtf8("ok\xFFok"), "ok\uFFFDok");
    EXPECT_TRUE(ns::isValidUtf8("墨\uFFFD"));
    EXPECT_FALSE(ns::isValidUtf8("\xF0\x9F\x98"));
}

TEST(Strings, ConverterEdgeCases) {
    // Each maximal invalid subsequence is one U+FFFD; what follows it is read afresh.
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        bool valid;
    };
    // ED admits only 80 to 9F next, so ED A0 80 gives three replacements, with A0 and 80 left as
    // strays. C0 never leads, so C0 AF is two. F4 90 lies past U+10FFFF and F5 never leads, so
    // each of their four bytes is one. In F0 9F 98 41 the first three bytes are a valid prefix and
    // give one replacement, and 41 reads as A. "\xE4" "abcdefgh" is split for the hex-escape
    // reason.
    const Case cases[] = {
        {"empty", "", u"", true},
        {"ASCII longer than one word", "plain ASCII text", u"plain ASCII text", true},
        {"two, three and four bytes", "ä€第𠮷", u"ä€第𠮷", true},
        {"a real U+FFFD", "a\xEF\xBF\xBDz", u"a\uFFFDz", true},
        {"cut inside a character", "\xE4\xB8", u"\uFFFD", false},
        {"cut four-byte sequence", "中\xF0\x9F\x98", u"中\uFFFD", false},
        {"encoded surrogate", "a\xED\xA0\x80z", u"a\uFFFD\uFFFD\uFFFDz", false},
        {"overlong three bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
        {"overlong two bytes", "x\xC0\xAFy", u"x\uFFFD\uFFFDy", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"lead byte F5", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"stray continuation bytes", "\x80\x80中", u"\uFFFD\uFFFD中", false},
        {"lead byte then ASCII",
         "\xE4"
         "abcdefgh",
         u"\uFFFDabcdefgh", false},
        {"broken byte inside a long ASCII run", "abcdefg\xFFhijklmnop", u"abcdefg\uFFFDhijklmnop", false},
        {"many stray bytes in a row", "\x80\x81\x82\x83\x84\x85\x86\x87\x88", std::u16string(9, u'\uFFFD'),
         false},
        {"lowest and highest of each length",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         u"\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF", true},
        {"cut after a long ASCII run", "abcdefghijklmnop\xC3", u"abcdefghijklmnop\uFFFD", false},
        {"bad last byte of four", "\xF0\x9F\x98\x41", u"\uFFFDA", false},
    };
    // The converter into a kept buffer starts with one holding a longer text, then each case's.
    std::u16string kept(64, u'#');
    for (const auto& c : cases) {
        // Each flag starts at the opposite of the expected answer, which proves the converter
        // writes it in both directions.
        bool valid = !c.valid;
        EXPECT_EQ(ns::toUtf16(c.utf8, &valid), c.utf16) << c.name;
        EXPECT_EQ(valid, c.valid) << c.name;
        bool keptValid = !c.valid;
        // The kept buffer still holds the previous case's text, 64 '#' units at first, so any
        // leftover tail from a longer earlier result fails the comparison.
        ns::toUtf16(c.utf8, kept, &keptValid);
        EXPECT_EQ(kept, c.utf16) << c.name;
        EXPECT_EQ(keptValid, c.valid) << c.name;
        EXPECT_EQ(valid, ns::isValidUtf8(c.utf8)) << c.name;
        // Sanitizing must give the same bytes as a round trip through UTF-16 for every case.
        EXPECT_EQ(ns::fromUtf16(c.utf16), ns::sanitizeUtf8(c.utf8)) << c.name;
    }

    // A lone surrogate, at either end or between others, is written as U+FFFD.
    const struct {
        std::u16string utf16;
        std::string utf8;
    } lone[] = {
        {u"\xD800", "\uFFFD"},
        {u"a\xDC00", "a\uFFFD"},
        {std::u16string(u"\xDBFF\xDBFF\xDC00"), "\uFFFD\U0010FC00"},
        {std::u16string(u"\xDFFF\xD800", 2) + u"b", "\uFFFD\uFFFDb"},
    };
    // In DBFF DBFF DC00 only the second high surrogate pairs, giving (0x3FF << 10) + 0x10000 =
    // U+10FC00. A low surrogate before a high one pairs with nothing.
    for (const auto& c : lone) {
        EXPECT_EQ(ns::fromUtf16(c.utf16), c.utf8);
    }
}

TEST(Strings, SubstringsAndSearchCountInUtf16Units) {
    const std::string text = "😀第一章😀abc";
    // Here the first 😀 takes units 0 and 1, 第一章 takes 2 to 4, the second 😀 takes 5 and 6, and abc
    // takes 7 to 9.
    EXPECT_EQ(ns::substringUtf16(text, 2, 3), "第一章");
    EXPECT_EQ(ns::substringFromUtf16(text, 7), "abc");
    EXPECT_EQ(ns::substringToUtf16(text, 2), "😀");
    // Out of range is clamped, never thrown.
    EXPECT_EQ(ns::substringUtf16(text, 8, 100), "bc");
    EXPECT_EQ(ns::substringUtf16(text, 100, 1), "");
    // A cut through a surrogate pair leaves U+FFFD, never half a character.
    EXPECT_EQ(ns::substringUtf16(text, 1, 2), "\uFFFD第");

    EXPECT_EQ(ns::rangeOf(text, "一章"), (ns::Range{3, 2}));
    EXPECT_EQ(ns::rangeOf(text, "😀", 1), (ns::Range{5, 2}));
    EXPECT_EQ(ns::rangeOfLast(text, "😀"), (ns::Range{5, 2}));
    EXPECT_FALSE(ns::rangeOf(text, "无").found());
    EXPECT_FALSE(ns::rangeOf(text, "").found());
    EXPECT_EQ(ns::findUtf16(text, "abc"), 7u);
    EXPECT_EQ(ns::findUtf16(text, "abc", 100), std::nullopt);
}

TEST(Strings, ReadsNumbersAsNSStringDoes) {
    struct Case {
        const char* text;
        std::int64_t integer;
        double real;
        bool boolean;
    };
    // In these cases the boolean is true only when the first character after white space, a sign
    // and leading zeros is Y or T in either case, or a digit 1 to 9; so "000" and ".5" read false.
    // Integer reading stops at a point or an exponent and saturates at the int64 limits.
    const Case cases[] = {
        {"21", 21, 21.0, true},
        {"  -42abc", -42, -42.0, true},
        {"+7", 7, 7.0, true},
        {"\t\n 3.75", 3, 3.75, true},
        {"\u3000"
         "18",
         18, 18.0, true},  // ideographic space is white space too
        {"abc", 0, 0, false},
        {"", 0, 0, false},
        {"-", 0, 0, false},
        {".5", 0, 0.5, false},
        {"1e3", 1, 1000, true},
        {"1e", 1, 1, true},
        {"0x1A", 0, 0, false},
        {"007", 7, 7, true},
        {"000", 0, 0, false},
        {"-0009", -9, -9, true},
        {"YES", 0, 0, true},
        {"yes", 0, 0, true},
        {"true", 0, 0, true},
        {"NO", 0, 0, false},
        {"false", 0, 0, false},
        {" 12 34", 12, 12, true},
        {"99999999999999999999", std::numeric_limits<std::int64_t>::max(), 1e20, true},
        {"-99999999999999999999", std::numeric_limits<std::int64_t>::min(), -1e20, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ns::integerValue(c.text), c.integer) << c.text;
        EXPECT_DOUBLE_EQ(ns::doubleValue(c.text), c.real) << c.text;
        EXPECT_FLOAT_EQ(ns::floatValue(c.text), static_cast<float>(c.real)) << c.text;
        EXPECT_EQ(ns::boolValue(c.text), c.boolean) << c.text;
    }
    EXPECT_EQ(ns::intValue("99999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ(ns::intValue("-99999999999"), std::numeric_limits<int>::min());
    EXPECT_TRUE(std::isinf(ns::doubleValue("1e999")));
    EXPECT_EQ(ns::doubleValue("1e-999"), 0.0);
}

// Beyond a double's range the size of the number decides, not the sign of its exponent: a long run
// of zeros after the point underflows and a long run before it overflows, as strtod reads them.
TEST(Strings, NumbersOutOfRangeUnderflowOrOverflowByTheirSize) {
    const std::string zeros(400, '0');
    const double inf = std::numeric_limits<double>::infinity();
    // "0." then 400 zeros then 1 is 1e-401, below the smallest subnormal, so 0. "1" then 400 zeros
    // then e-10 is 1e390, so infinity. 1e-401 times 1e500 is 1e99. 1e-310 survives as a subnormal,
    // and a zero mantissa stays 0 whatever its exponent.
    const struct Case {
        std::string text;
        double value;
    } cases[] = {
        {"0." + zeros + "1", 0.0},
        {"-0." + zeros + "1", -0.0},
        {"1" + zeros + "e-10", inf},
        {"1" + zeros + "e-800", 0.0},
        {"0." + zeros + "1e500", 1e99},
        {"0." + zeros + "1e900", inf},
        {"-1" + zeros, -inf},
        {"1e-310", 1e-310},
        {"1e99999999999999999999", inf},
        {"1e-99999999999999999999", 0.0},
        {"0.0000e99999", 0.0},
    };
    for (const Case& c : cases) {
        const double value = ns::doubleValue(c.text);
        EXPECT_EQ(value, c.value) << c.text.substr(0, 40);
        // -0.0 compares equal to 0.0, so the sign bit is checked on its own.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text.substr(0, 40);
        EXPECT_EQ(value, std::strtod(c.text.c_str(), nullptr)) << c.text.substr(0, 40);
    }
}

TEST(Strings, TrimsSplitsAndReplaces) {
    EXPECT_EQ(ns::trim(" \t\n墨页\u3000\r\n"), "墨页");
    EXPECT_EQ(ns::trim("   "), "");
    EXPECT_EQ(ns::trim("a b"), "a b");

    // A trailing separator leaves an empty last piece, and empty input yields one empty piece, not
    // none.
    EXPECT_EQ(ns::split("a,,b,", ","), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(ns::split("abc", ""), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(ns::split("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(ns::split("第1章@@第2章", "@@"), (std::vector<std::string>{"第1章", "第2章"}));
    EXPECT_EQ(ns::join({"a", "b", "c"}, "/"), "a/b/c");

    EXPECT_EQ(ns::replaceAll("<p /><p />x", "<p />", "@@@@@@"), "@@@@@@@@@@@@x");
    // Replacement runs left to right without overlap: the first "aa" becomes b and the last a
    // stays. In the UTF-16 case below, "@@@@" loses its first three and keeps one @.
    EXPECT_EQ(ns::replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ns::replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ns::replaceAll("abc", "b", ""), "ac");
    // The same on UTF-16 text.
    EXPECT_EQ(ns::replaceAll(u"甲@@@@乙@@@", u"@@@", u"\n  "), u"甲\n  @乙\n  ");
    EXPECT_EQ(ns::replaceAll(u"abc", u"", u"x"), u"abc");
}

TEST(Strings, PrefixAndSuffixFollowNSString) {
    EXPECT_TRUE(ns::hasPrefix("http://x", "http"));
    EXPECT_TRUE(ns::hasSuffix("a.txt", ".txt"));
    EXPECT_FALSE(ns::hasPrefix("abc", "abcd"));
    // NSString answers NO for an empty prefix or suffix.
    EXPECT_FALSE(ns::hasPrefix("abc", ""));
    EXPECT_FALSE(ns::hasSuffix("abc", ""));
    EXPECT_FALSE(ns::contains("abc", ""));
    EXPECT_TRUE(ns::contains("墨页abc", "页a"));
}

}  // namespace
