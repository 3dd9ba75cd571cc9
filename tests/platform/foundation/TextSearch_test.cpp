/*
 * Checks that CaseFoldedText matches keywords case-insensitively under full case folding but
 * reports hits in the original text's UTF-16 units. It also checks that enumerateWords splits
 * Latin and Chinese text into word ranges clipped to the range asked for.
 */
#include "platform/foundation/TextSearch.h"

#include <gtest/gtest.h>

#include "platform/foundation/RangeString.h"
#include "platform/foundation/Strings.h"

namespace {

// Ranges are compared as stringFromRange text, so a failure prints readable "{location, length}"
// lists.
std::vector<std::string> rangesOf(const std::vector<ns::Range>& ranges) {
    std::vector<std::string> out;
    for (const ns::Range& r : ranges) {
        out.push_back(ns::stringFromRange(r));
    }
    return out;
}

TEST(TextSearchTest, CaseInsensitiveHitsInTheTextsOwnUnits) {
    struct Case {
        const char* text;
        const char* keyword;
        std::vector<std::string> hits;
    };
    // ß folds to ss. In STRASSE, "SS" is a two-unit hit at 4, while the lone ß at 20 in Straße is
    // a one-unit hit. "sa" would have to start inside a folded ß, so it gives no hit.
    const Case cases[] = {
        {"Alpha ALPHA alpha", "alpha", {"{0, 5}", "{6, 5}", "{12, 5}"}},
        {"aaaa", "aa", {"{0, 2}", "{2, 2}"}},
        {"STRASSE strasse Straße", "ß", {"{4, 2}", "{12, 2}", "{20, 1}"}},
        {"Straße", "SS", {"{4, 1}"}},
        // Half of a folded "ß" is no hit.
        {"ßa", "sa", {}},
        {"a  b   c", "  ", {"{1, 2}", "{4, 2}"}},
        {"第一章𠀀龙𠀀", "龙", {"{5, 1}"}},
        {"ΣΊΣΥΦΟΣ", "σίσυφος", {"{0, 7}"}},
        {"text", "", {}},
    };
    for (const Case& c : cases) {
        const ns::CaseFoldedText text(ns::toUtf16(c.text));
        EXPECT_EQ(rangesOf(text.findAll(ns::toUtf16(c.keyword))), c.hits) << c.text << " / " << c.keyword;
    }
    const ns::CaseFoldedText text(u"abcabcabc");
    EXPECT_EQ(text.find(u"ABC", 1), (ns::Range{3, 3}));
    EXPECT_EQ(text.find(u"abc", 9), ns::Range{});
    EXPECT_EQ(text.findAll(u"abc", 2).size(), 2U);
}

TEST(TextSearchTest, WordsOfLatinAndChineseText) {
    struct Case {
        const char* text;
        ns::Range range;
        std::vector<std::string> words;
    };
    // The range {8, 5} covers "ig wo", so the words come back clipped to {8, 2} and {11, 2}.
    const Case cases[] = {
        {"Hello, big world.", {0, 17}, {"{0, 5}", "{7, 3}", "{11, 5}"}},
        {"Hello, big world.", {8, 5}, {"{8, 2}", "{11, 2}"}},
        {"a b", {0, 3}, {"{0, 1}", "{2, 1}"}},
        {"我们今天去学校。", {0, 8}, {"{0, 2}", "{2, 2}", "{4, 1}", "{5, 2}"}},
        {"abc", {ns::NotFound, 0}, {}},
        {"abc", {5, 2}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rangesOf(ns::enumerateWords(ns::toUtf16(c.text), c.range)), c.words) << c.text;
    }
}

}  // namespace
