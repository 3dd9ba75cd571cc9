/*
 * Tests the list of advertising rows and the cleaner that deletes them from chapter text. Rows are
 * applied one after another in list order, so a deletion can join a later row but never an earlier
 * one, and matching treats canonically equivalent text as equal. The UTF-8 and UTF-16 forms of the
 * cleaner are held against each other and against the plain row-by-row cleaner of
 * CleanerReference.h, on chapters generated from fixed seeds.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "CleanerReference.h"
#include "platform/foundation/Strings.h"
#include "sources/text/AdvertisingLines.h"
#include "sources/text/bookContentReplaceUrlOrSomeOthersStr.h"

namespace {

// Wraps the UTF-8 form so that cases can be written as ordinary narrow literals.
std::string clean(std::string_view text) {
    return bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(text);
}

// Takes a 1-based row number, as the case comments use; row(2) is rows()[1].
std::string_view row(std::size_t number) {
    return AdvertisingLines::rows()[number - 1];
}

TEST(AdvertisingLines, KeepsTheLiteralRowsByteForByte) {
    const auto rows = AdvertisingLines::rows();
    ASSERT_EQ(rows.size(), 258u);
    // isOurOwn takes a 0-based index, unlike row(): isOurOwn(0) below is about row 1.
    std::size_t ours = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ours += AdvertisingLines::isOurOwn(i) ? 1 : 0;
    }
    EXPECT_EQ(ours, 166u);

    // The rows whose bytes are easiest to lose: quotes, no-break spaces, trailing spaces.
    EXPECT_TRUE(
        row(2).starts_with("上一章目 录下一章搜索小说:喜欢这部小说的人也喜欢:</span><span "
                           "style=\"display:none\">武动乾坤斗破苍穹"));
    EXPECT_TRUE(row(2).ends_with("重生之资源大亨无尽武装斗神魔界的女婿</span>"));
    // 933 counts UTF-16 units, not UTF-8 bytes.
    EXPECT_EQ(ns::utf16Length(row(2)), 933u);
    EXPECT_EQ(row(68), "爬^书^网\u00A0\u00A0,本章节由\"爬书网\"首发");
    EXPECT_EQ(row(72), "〖∷更新快∷无弹窗∷纯文字∷ 〗");
    EXPECT_EQ(row(73), "〖∷更新快∷无弹窗∷纯文字∷〗");
    EXPECT_EQ(row(74), "〖∷更新快∷无弹窗∷纯文字∷ ");
    EXPECT_EQ(row(129), "^^首发?君?子??堂?^^");
    EXPECT_EQ(row(151), "(《网》网\u00A0.com)");
    EXPECT_EQ(row(160), "《网》网\u00A0.com");
    EXPECT_EQ(row(179), "&amp;amp;lt;");
    EXPECT_EQ(row(233), "&amp;lt;");
    EXPECT_EQ(row(242), "www. ");
    EXPECT_EQ(row(256), "由免费提供观看!|读|,");
    EXPECT_EQ(row(258), "由免费提供观看");
    EXPECT_FALSE(AdvertisingLines::isOurOwn(1));
    EXPECT_TRUE(AdvertisingLines::isOurOwn(0));
}

TEST(AdvertisingLines, OurOwnRowsAreReachableAndSpareTheParagraphMarker) {
    const auto rows = AdvertisingLines::rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_FALSE(rows[i].empty()) << "row " << i + 1;
        if (AdvertisingLines::isOurOwn(i)) {
            // With no '@' in our own rows, the "@@@" paragraph marker always survives them, as the
            // last case of DeletesRowsInListOrder checks.
            EXPECT_EQ(rows[i].find('@'), std::string_view::npos) << "row " << i + 1;
        }
        // A row holding an earlier row could never be deleted whole: the earlier one goes first.
        for (std::size_t j = 0; j < i; ++j) {
            // A byte search: any row that contains an earlier row fails here, whatever its
            // position in the list.
            EXPECT_EQ(rows[i].find(rows[j]), std::string_view::npos)
                << "row " << i + 1 << " holds row " << j + 1;
        }
    }
}

// `what` labels a failing case, `in` is the text given to the cleaner and `out` the text expected
// back.
struct Case {
    const char* what;
    std::string in;
    std::string out;
};

TEST(Cleaner, DeletesRowsInListOrder) {
    const Case cases[] = {
        {"text without rows comes back unchanged", "第一章 风起\r\n  他说：“走吧。”  ",
         "第一章 风起\r\n  他说：“走吧。”  "},
        {"the empty text", "", ""},
        {"the long row goes before its shorter forms", "甲由免费提供观看!|读|,乙", "甲乙"},
        {"the shorter forms still go where the long one is absent", "甲由免费提供观看!乙由免费提供观看丙",
         "甲乙丙"},
        {"bare separators go everywhere, inside sentences too", "他说∷好//吧()。《》完", "他说好吧。完"},
        {"&amp;amp;lt; goes before &amp;lt; is applied", "a&amp;amp;lt;b&amp;lt;c", "abc"},
        {"row 72 leaves nothing for row 73", "前〖∷更新快∷无弹窗∷纯文字∷ 〗后", "前后"},
        {"row 73 on its own", "前〖∷更新快∷无弹窗∷纯文字∷〗后", "前后"},
        {"without the closing bracket row 74 takes it", "前〖∷更新快∷无弹窗∷纯文字∷ 后", "前后"},
        {"no-break spaces of row 68 must match exactly", "前爬^书^网\u00A0\u00A0,本章节由\"爬书网\"首发后",
         "前后"},
        {"ordinary spaces do not stand in for no-break spaces", "爬^书^网  ,本章节由\"爬书网\"首发",
         "爬^书^网  ,本章节由\"爬书网\"首发"},
        {"case counts", "WWW. 前", "WWW. 前"},
        {"width counts: full-width brackets are other characters", "（）", "（）"},
        {"white space is neither trimmed nor collapsed", "  甲  www. 乙  ", "  甲  乙  "},
        {"an invented site line", "正文【青岚书院 www.qinglansy.com】首发，第一时间更新！正文", "正文正文"},
        {"an invented site word in full-width letters", "记住ｑｉｎｇｌａｎｓｙ哦", "记住哦"},
        {"the paragraph marker survives our own rows", "甲@@@WwW.MoZhUwX.NeT@@@乙", "甲@@@@@@乙"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clean(c.in), c.out) << c.what;
    }
}

TEST(Cleaner, DeletionsExposeLaterRowsButNotEarlierOnes) {
    const Case cases[] = {
        // Deleting "∷" (255) joins "由免费提供观看" (258, later): deleted.
        {"a later row formed by a deletion is deleted", "甲由免费∷提供观看乙", "甲乙"},
        // Deleting "//" (252) joins "&amp;lt;" (233, earlier): it stays.
        {"an earlier row formed by a deletion stays", "&amp;//lt;", "&amp;lt;"},
        // "《》" (249) then "()" (254) then "由免费提供观看" (258), each formed by the one before.
        {"deletions cascade down the list", "由免费(《》)提供观看", ""},
        // "【】" (251) forms "由免费提供观看!|读|," (256, later) in one text, only
        // "由免费提供观看!" (257) in the other.
        {"a deletion forms the long row", "由免费提供观看【】!|读|,", ""},
        {"a deletion forms a shorter row", "由免费提供观看【】!|读|", "|读|"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clean(c.in), c.out) << c.what;
    }
}

TEST(Cleaner, TreatsCanonicallyEquivalentTextAsEqual) {
    const Case cases[] = {
        {"a compatibility ideograph matches its unified form", "甲\uF92D看書吧w乙", "甲乙"},
        {"the Greek question mark matches a semicolon", "a&amp;amp;lt\u037Eb", "ab"},
        {"a row followed by a combining mark is not cut from it", "()\u0301", "()\u0301"},
        {"decomposed text the rows miss keeps its form", "cafe\u0301 ∷ cafè", "cafe\u0301  cafè"},
        {"precomposed text the rows miss keeps its form", "caf\u00E9//\u00C5", "caf\u00E9\u00C5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clean(c.in), c.out) << c.what;
    }
}

TEST(Cleaner, MissingTextGivesEmptyText) {
    // std::nullopt, standing for no text at all, comes back as the empty string.
    EXPECT_EQ(bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(std::nullopt), "");
}

TEST(Cleaner, Utf16AndUtf8FormsAgree) {
    // Seed 7 is odd, so the chapter also holds precomposed and compatibility characters; both
    // forms must give the same text once converted to UTF-8.
    const std::u16string chapter = cleaner_reference::trickyChapter(7, 3000);
    EXPECT_EQ(ns::fromUtf16(bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(
                  std::u16string_view(chapter))),
              clean(ns::fromUtf16(chapter)));
}

// The UTF-8 form keeps its working copy from call to call on a thread: each text, shorter than the
// one before, cleans as it would alone.
TEST(Cleaner, Utf8CallsInARowAreIndependent) {
    // Seeds count down so that each chapter is shorter than the last: seed 60 gives 200 + 60 * 40
    // = 2600 units, seed 1 gives 240. Even seeds give text already in canonical decomposition.
    for (std::uint32_t seed = 60; seed >= 1; --seed) {
        const std::u16string chapter =
            cleaner_reference::trickyChapter(seed, 200 + seed * 40, seed % 2 == 0);
        ASSERT_EQ(clean(ns::fromUtf16(chapter)), ns::fromUtf16(cleaner_reference::clean(chapter)))
            << "seed " << seed;
    }
}

TEST(Cleaner, TakesAnyInput) {
    // Invalid UTF-8 reads as U+FFFD; NUL is an ordinary character.
    EXPECT_EQ(clean(std::string("a\xFF\xC3//b\0c", 8)), std::string("a\uFFFD\uFFFDb\0c", 10));
    // A lone "<" or "&" is neither dropped nor decoded.
    EXPECT_EQ(clean("<"), "<");
    EXPECT_EQ(clean("&"), "&");

    // One mebibyte of 'x' with "//" (2 bytes) in the middle and "∷" (3 bytes in UTF-8) at the very
    // end: both go, so the result is 5 bytes shorter and holds only 'x'.
    std::string line(1 << 20, 'x');
    line.replace(500000, 2, "//");
    line.replace(line.size() - 3, 3, "∷");
    const std::string cleaned = clean(line);
    EXPECT_EQ(cleaned.size(), line.size() - 5);
    EXPECT_EQ(cleaned.find_first_not_of('x'), std::string::npos);
}

// The fast cleaner skips the rows a chapter cannot hold; it must give exactly what applying every
// row in turn gives.
TEST(Cleaner, MatchesThePlainRowByRowCleaner) {
    // Even seeds give text already in canonical decomposition (matched in place), odd seeds text
    // the cleaner has to cut into segments.
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        const bool decomposedOnly = seed % 2 == 0;
        const std::u16string chapter =
            cleaner_reference::trickyChapter(seed, 200 + seed * 20, decomposedOnly);
        // Checks the generator as well: odd seeds start with the precomposed U+00E9, so their
        // decomposition always differs from the chapter.
        ASSERT_EQ(cleaner_reference::decompose(chapter) == chapter, decomposedOnly) << "seed " << seed;
        const std::u16string expected = cleaner_reference::clean(chapter);
        const std::u16string actual =
            bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(
                std::u16string_view(chapter));
        // The result must match in its UTF-8 conversion and unit for unit in UTF-16.
        ASSERT_EQ(ns::fromUtf16(actual), ns::fromUtf16(expected)) << "seed " << seed;
        ASSERT_EQ(actual, expected) << "seed " << seed;
    }
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        // Three realistic chapters of 20000 units each: HTML markup and prose with an advertising
        // row at the start and more now and then.
        const std::u16string chapter = cleaner_reference::realisticChapter(seed, 20000);
        ASSERT_EQ(bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(
                      std::u16string_view(chapter)),
                  cleaner_reference::clean(chapter))
            << "seed " << seed;
    }
}

}  // namespace
