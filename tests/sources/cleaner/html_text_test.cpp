#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Strings.h"
#include "sources/text/HtmlText.h"

namespace {

struct Case {
    const char* in;
    const char* out;
};

void expectAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlText::plainText(std::string_view(c.in)), c.out) << "input «" << c.in << "»";
    }
}

TEST(HtmlText, DropsTagsAndLeavesASpaceForBlockClosings) {
    expectAll({
        {"a<br>b", "ab"},
        {"a<p>b", "ab"},
        {"a<p class=\"x\">b", "ab"},
        {"a</p>b", "a b"},
        {"a</div>b", "a b"},
        {"a</span>b", "ab"},
        {"a</SPAN>b", "ab"},
        {"a</Strong>b</em>c</acronym>d</label>e</q>f", "abcdef"},
        {"a</ p>b", "a b"},  // no name letters after "/": not an inline name
        {"a</h1>b", "a b"},  // the name stops at the digit: "h"
        {"a</spanx>b", "a b"},
        {"text</p>", "text "},  // the end test comes before the rest of the tag is skipped
        {"text</p", "text"},
        {"</p>text", "text"},  // nothing to separate yet
        {"a</", "a"},
        {"a<!-- note -->b", "ab"},
        {"a<!-- <p> -- -->b", "ab"},
        {"a<!-- open", "a"},
        {"a<!-->b", "a"},  // the comment's own "--" is not its end
        {"a<!DOCTYPE html>b", "ab"},
        {"1 < 2 and more", "1 "},  // a lone "<" runs to the next ">"
        {"a<", "a"},
        {"<", ""},
        {"a>b", "a>b"},
        {"&lt;b&gt;", "<b>"},  // decoded tags stay: decoding comes after the tag pass
    });
}

TEST(HtmlText, CollapsesWhiteSpaceRunsIntoOneSpace) {
    expectAll({
        {"line one\r\nline two", "line one line two"},
        {"text  ", "text"},
        {"  text", "text"},
        {"a \t\f\u0085\u2028\u2029b", "a b"},
        {"a\u00A0\u3000b", "a\u00A0\u3000b"},  // not among the white space the pass collapses
        {"a</p> b", "a  b"},                   // the closing tag and the run each leave a space
        {"a <br> b", "a  b"},
        {"@@@\n  第一段@@@\n  第二段", "@@@ 第一段@@@ 第二段"},
    });
}

TEST(HtmlText, DecodesCharacterReferencesOnce) {
    expectAll({
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;lt;", "&amp;lt;"},
        {"&#65;", "A"},
        {"&#x41;", "A"},
        {"&#X41;", "A"},
        {"&#0;", "&#0;"},
        {"&#65535;", "&#65535;"},
        {"&#65534;", "\uFFFE"},
        {"&#x1F600;", "&#x1F600;"},
        {"&#65x;", "&#65x;"},  // the digits must fill the span
        {"&#+65;", "A"},
        {"&#-65;", "&#-65;"},
        {"&#\u00A065;", "A"},  // the number reader skips leading white space
        {"&#x0x41;", "A"},     // and takes a "0x" prefix on a hexadecimal number
        {"&#65 ;", "&#65 ;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&nbsp;", "\u00A0"},
        {"&apos;", "'"},
        {"&NBSP;", "&NBSP;"},
        {"&Alpha;&alpha;", "\u0391\u03B1"},
        {"&euro;&hearts;&thetasym;", "€♥\u03D1"},  // "&thetasym;" has 10 units: still looked up
        {"&#0000065;", "A"},                       // 10 units
        {"&#00000065;", "&#00000065;"},            // 11 units: never decoded
        {"&lt", "&lt"},
        {"a & b; c", "a & b; c"},  // "& b;" has 4 units but names nothing
        {"&&lt;", "&<"},
        {"&lt;&", "<&"},
        {"&l&gt;t;", "&l>t;"},  // each "&" looks for its ";" only up to the next "&"
        {"x&amp;y&#66;z", "x&yBz"},
    });
}

TEST(HtmlText, LeavesSurrogateReferencesUndecoded) {
    // A lone surrogate is not a character; decoding one would corrupt the text.
    expectAll({
        {"&#55357;", "&#55357;"},
        {"&#xD83D;&#xDE00;", "&#xD83D;&#xDE00;"},
        {"&#xD7FF;", "\uD7FF"},
        {"&#xE000;", "\uE000"},
    });
    const std::u16string out = HtmlText::plainText(std::u16string_view(u"&#xDFFF;"));
    EXPECT_EQ(out, u"&#xDFFF;");
}

TEST(HtmlText, TakesAnyInput) {
    EXPECT_EQ(HtmlText::plainText(std::string_view("")), "");
    EXPECT_EQ(HtmlText::plainText(std::string_view("&")), "&");
    EXPECT_EQ(HtmlText::plainText(std::string("a\0b<\0>c", 7)), std::string("a\0bc", 4));
    EXPECT_EQ(HtmlText::plainText(std::string_view("a\xFF<br>b")), "a\uFFFDb");
    EXPECT_EQ(HtmlText::plainText(std::u16string_view(u"a\xD800<br>b")),
              u"a\xD800"
              u"b");

    std::string big;
    for (int i = 0; i < 40000; ++i) {
        big += "第一章&nbsp;<b>x</b>&amp;";
    }
    big += "<!--";
    const std::string out = HtmlText::plainText(big);
    EXPECT_EQ(ns::utf16Length(out), 40000u * 6);
    EXPECT_EQ(HtmlText::plainText(std::string(1 << 20, '<')), "");
    EXPECT_EQ(HtmlText::plainText(std::string(1 << 20, '&')), std::string(1 << 20, '&'));
    EXPECT_EQ(HtmlText::plainText(std::string(1 << 20, ' ')), "");
}

}  // namespace
