#include <gtest/gtest.h>

#include "platform/net/TextEncoding.h"
#include "platform/net/Url.h"

namespace {

using net::TextEncoding;

TEST(UrlTest, AddressesThatCanAndCannotBeFormed) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"http://api.sougou.test/api/app/menu?id=12&md=ab", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://host/a%20b", true},
        {"http://host/p?q=1#frag", true},
        {"https://host", true},
        {"http://host/a b", false},      // a space
        {"http://host/中文", false},     // characters outside ASCII
        {"http://host/100%", false},     // a "%" that starts no escape
        {"http://host/a#b#c", false},    // two fragments
        {"http:///path", false},         // no host
        {"host/path", false},            // no scheme
        {"ftp://host/x", false},         // not HTTP
        {"http://host:99999/x", false},  // no such port
        {"http://host/a\"b", false},
        {"http://host/a{b}", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::Url::parse(c.text).has_value(), c.valid) << c.text;
    }
}

TEST(UrlTest, PartsOfAnAddress) {
    const auto url = net::Url::parse("HTTP://Api.ZhuiShu.test:8080/book/by-categories?major=x&start=0");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->host(), "api.zhuishu.test");
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->pathAndQuery(), "/book/by-categories?major=x&start=0");
    EXPECT_EQ(net::Url::parse("http://host")->pathAndQuery(), "/");
}

TEST(UrlTest, WholeAddressEscapingKeepsDelimitersAndEscapes) {
    struct Case {
        const char* text;
        TextEncoding encoding;
        const char* escaped;
    };
    const Case cases[] = {
        // Delimiters and existing escapes stay; only what may not stand in an address changes.
        {"http://h/a?x=1&y=2:3/4#f", TextEncoding::UTF8, "http://h/a?x=1&y=2:3/4#f"},
        {"http://h/a b", TextEncoding::UTF8, "http://h/a%20b"},
        {"http://h/?q=%E4%B8%AD", TextEncoding::UTF8, "http://h/?q=%E4%B8%AD"},
        {"http://h/?q=100%", TextEncoding::UTF8, "http://h/?q=100%25"},
        {"http://h/?q=中文", TextEncoding::UTF8, "http://h/?q=%E4%B8%AD%E6%96%87"},
        {"http://h/?q=中文", TextEncoding::GB18030, "http://h/?q=%D6%D0%CE%C4"},
        // Every byte of a GB18030 character is escaped, also a trail byte that reads as ASCII
        // ("丂" is 0x81 0x40, and 0x40 is "@").
        {"http://h/?q=丂", TextEncoding::GB18030, "http://h/?q=%81%40"},
        {"http://h/?q=<a>|^`{}\\\"", TextEncoding::UTF8, "http://h/?q=%3Ca%3E%7C%5E%60%7B%7D%5C%22"},
    };
    for (const auto& c : cases) {
        const auto escaped = net::escapeAddress(c.text, c.encoding);
        ASSERT_TRUE(escaped) << c.text;
        EXPECT_EQ(*escaped, c.escaped) << c.text;
        EXPECT_TRUE(net::Url::parse(*escaped)) << *escaped;
    }
    EXPECT_FALSE(net::escapeAddress("http://h/\xff", TextEncoding::UTF8));
}

TEST(UrlTest, ComponentEscapingLeavesOnlyUnreservedCharacters) {
    EXPECT_EQ(net::escapeComponent("AZaz09-_.~"), "AZaz09-_.~");
    EXPECT_EQ(net::escapeComponent("a&b=c#d+e?f/g%h i"), "a%26b%3Dc%23d%2Be%3Ff%2Fg%25h%20i");
    EXPECT_EQ(net::escapeComponent("玄幻"), "%E7%8E%84%E5%B9%BB");
    EXPECT_EQ(net::escapeQueryValue("刀&剑#1+1=2?100% (精校)"), "刀%26剑%231%2B1%3D2%3F100%25 (精校)");
    EXPECT_EQ(net::unescape("%E7%8E%84%E5%B9%BB%2"), "玄幻%2");
}

TEST(TextEncodingTest, Gb18030RoundTripAndRefusals) {
    const std::string text = "斗破苍穹 第一章 ABC 𠀀";  // a character outside the BMP as well
    const auto bytes = net::encodeText(text, TextEncoding::GB18030);
    ASSERT_TRUE(bytes);
    EXPECT_NE(*bytes, text);
    EXPECT_EQ(net::decodeText(*bytes, TextEncoding::GB18030), text);
    // "中" is D6 D0: a lone lead byte at the end, or a lead byte followed by a byte no character
    // starts with, does not decode.
    EXPECT_FALSE(net::decodeText("\xD6", TextEncoding::GB18030));
    EXPECT_FALSE(net::decodeText("\xD6\x7F", TextEncoding::GB18030));
    EXPECT_FALSE(net::decodeText("\xff\xfe", TextEncoding::UTF8));
    EXPECT_EQ(net::decodeText("", TextEncoding::GB18030), "");
}

}  // namespace
