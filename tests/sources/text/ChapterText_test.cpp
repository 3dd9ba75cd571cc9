/*
 * Checks ChapterText against tables of answers written per source, with each source given by its
 * integer code (1 first service, 2 built-in, 3 SouGou, 4 YiSou, 5 ZhuiShu, 6 LeiDian, as the case
 * names show, and 7 for no source). The first test runs each body through both readings, locate
 * for the engines and forPage for the reading screen. The second runs each body through
 * isWholeAnswer. The third feeds already located text straight to clean, one CleaningChain at a
 * time. Each loop names its case, so a failing expectation reports which row broke.
 */
#include "sources/text/ChapterText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Strings.h"
#include "platform/net/TextEncoding.h"
#include "sources/text/AdvertisingLines.h"

namespace {

using Failure = ChapterText::Failure;

// SouGou answers arrive as GB18030 bytes, so SouGou cases are written as UTF-8 literals and
// re-encoded here before they reach the code under test.
std::string gb(const std::string& utf8) {
    return *net::encodeText(utf8, net::TextEncoding::GB18030);
}

// Each source's answers as the engines take them (located) and as the reading screen shows them
// (page); `failure` is the reason for whichever of the two has no text.
TEST(ChapterText, EachSourceFindsItsTextOrSaysWhyNot) {
    // One body read both ways: an empty `located` or `page` means that reading finds no text.
    // `failure` is the reason expected for whichever reading is empty. Rows that omit it expect
    // Missing, as in "first service, no content".
    struct Case {
        const char* name;
        std::int64_t source;
        std::string body;
        std::optional<std::string> located;
        std::optional<std::u16string> page;
        Failure failure = Failure::Missing;
    };
    // Traced rows: a SouGou body `{"chapter":[{"cmd":"1"}]}正文<br>一}]}尾巴` gives the piece between
    // the first and second "}]}", "正文<br>一", and its page keeps the tag. LeiDian takes only the
    // first chapter's content. Empty content locates as "" everywhere, but the first service and
    // YiSou then show no page (Missing). ZhuiShu still shows the indent "\n    ". Built-in and
    // LeiDian show "".
    const std::vector<Case> cases = {
        {"first service", 1, R"({"status":0,"data":{"title":"t","content":"甲<br>乙"}})", "甲<br>乙",
         u"甲\n\r    乙"},
        {"first service, not UTF-8", 1, "{\"data\":{\"content\":\"\xFF\"}}", std::nullopt, std::nullopt,
         Failure::Unreadable},
        {"first service, an error page", 1, "<html><body>502 Bad Gateway</body></html>", std::nullopt,
         std::nullopt, Failure::NotParsable},
        {"first service, an empty object", 1, "{}", std::nullopt, std::nullopt, Failure::NotParsable},
        {"first service, no content", 1, R"({"status":0,"data":{"title":"t"}})", std::nullopt, std::nullopt},
        {"first service, content not a string", 1, R"({"data":{"content":7}})", std::nullopt, std::nullopt},
        {"first service, empty content", 1, R"({"data":{"content":""}})", "", std::nullopt},

        {"built-in", 2, "内置书的正文", "内置书的正文", u"内置书的正文"},
        {"built-in, empty", 2, "", "", u""},
        {"built-in, not UTF-8", 2, "\x81\xFF", std::nullopt, std::nullopt, Failure::Unreadable},

        {"SouGou", 3, gb(R"({"chapter":[{"cmd":"1"}]}正文<br>一}]}尾巴)"), "正文<br>一", u"正文<br>一"},
        {"SouGou, text to the end", 3, gb(R"({"chapter":[]}]}全文)"), "全文", u"全文"},
        {"SouGou, not GB18030", 3, "}]}\x81", std::nullopt, std::nullopt, Failure::Unreadable},
        {"SouGou, no mark", 3, gb("没有标记"), std::nullopt, std::nullopt, Failure::NotParsable},
        {"SouGou, nothing after the mark", 3, gb(R"({"chapter":[]}]})"), std::nullopt, std::nullopt},
        {"SouGou, two marks together", 3, gb("头}]}}]}尾"), std::nullopt, std::nullopt},

        {"YiSou", 4, R"({"chapter_name":"n","content":"甲<br>乙"})", "甲<br>乙", u"\n    甲\n  乙"},
        {"YiSou, garbled", 4, "\x81\xff\xfe garbled", std::nullopt, std::nullopt, Failure::Unreadable},
        {"YiSou, not JSON", 4, "content", std::nullopt, std::nullopt, Failure::NotParsable},
        {"YiSou, no content", 4, R"({"chapter_name":"n"})", std::nullopt, std::nullopt},
        {"YiSou, empty content", 4, R"({"content":""})", "", std::nullopt},

        {"ZhuiShu", 5, R"({"ok":true,"chapter":{"title":"t","body":"甲\n乙"}})", "甲\n乙", u"\n    甲\n  乙"},
        {"ZhuiShu, an array", 5, "[1]", std::nullopt, std::nullopt, Failure::NotParsable},
        {"ZhuiShu, chapter not an object", 5, R"({"ok":true,"chapter":"body"})", std::nullopt, std::nullopt},
        {"ZhuiShu, no body", 5, R"({"ok":true,"chapter":{"title":"t"}})", std::nullopt, std::nullopt},
        {"ZhuiShu, empty body", 5, R"({"chapter":{"body":""}})", "", u"\n    "},

        {"LeiDian", 6, R"({"errno":0,"data":{"chapter":[{"content":"丁<br>"},{"content":"x"}]}})", "丁<br>",
         u"丁<br>"},
        {"LeiDian, cut short", 6, R"({"errno":0,"data":{"chapter":[{"content":"丁)", std::nullopt,
         std::nullopt, Failure::NotParsable},
        {"LeiDian, no chapters", 6, R"({"errno":1,"data":{"chapter":[]}})", std::nullopt, std::nullopt},
        {"LeiDian, no content", 6, R"({"data":{"chapter":[{"title":"t"}]}})", std::nullopt, std::nullopt},
        {"LeiDian, empty content", 6, R"({"data":{"chapter":[{"content":""}]}})", "", u""},
    };
    // A failure is compared only where a reading is expected to be empty. For a row such as "first
    // service, empty content", `located` is "" and only the page's failure (Missing) is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engines' reading is keyed by the source code alone.
        const ChapterText::Result<std::string> located = ChapterText::locate(c.body, c.source);
        EXPECT_EQ(located.text, c.located);
        if (!c.located) {
            EXPECT_EQ(located.failure, c.failure);
        }
        // The page reading takes the source's table row rather than its code, so what the reader
        // shows follows that row.
        const ChapterText::Result<std::u16string> page = ChapterText::forPage(c.body, *sourceInfo(c.source));
        EXPECT_EQ(page.text, c.page);
        if (!c.page) {
            EXPECT_EQ(page.failure, c.failure);
        }
    }
    // A code no source has finds nothing.
    EXPECT_EQ(ChapterText::locate(R"({"content":"x"})", 7), (ChapterText::Result<std::string>{}));
}

// The engines keep an answer only when all of it is the source's answer shape: the front of an
// answer with something else after it reads as a chapter, but is none.
TEST(ChapterText, OnlyAWholeAnswerIsAChapter) {
    // A complete SouGou front: a JSON object whose end is the "}]}" mark that the chapter text
    // follows.
    const std::string head = R"({"chapter":[{"cmd":"1","name":"第1章"}]})";
    // `whole` says whether all of `body` is one answer of the source's shape.
    struct Case {
        const char* name;
        std::int64_t source;
        std::string body;
        bool whole;
    };
    // Traced rows: for SouGou, text may follow the head, end at a closing mark, and carry anything
    // after that mark, even another head ("in four pieces"). A second head, an answer of another
    // shape, an HTML page, trailing zeros, or a GB18030 character cut short before any closing
    // mark make it not whole. For the JSON sources anything after the object fails, including a
    // single NUL. Code 7 is never whole.
    const std::vector<Case> cases = {
        {"SouGou", 3, gb(head + "　　正文一段\n　　正文二段"), true},
        {"SouGou, a closing mark and white space", 3, gb(head + "正文}]}\r\n "), true},
        {"SouGou, no text", 3, gb(head), false},
        {"SouGou, the front then another answer", 3, gb(head + "正文" + head + "别的正文"), false},
        // The reader shows the piece between the first two marks: whatever follows a closing mark.
        {"SouGou in three pieces", 3, gb(head + "正文}]}尾巴"), true},
        {"SouGou in four pieces", 3, gb(head + "正文}]}尾巴}]}" + head), true},
        {"SouGou, braces and quotes in the text", 3, gb(head + "他说{\"好\"}]}尾巴"), true},
        {"SouGou, the front then another answer in three pieces", 3, gb(head + "正文" + head + "别的}]}尾"),
         false},
        {"SouGou, the front then an answer of another shape", 3,
         gb(head + "正文{\"error\":[{\"code\":502}]}"), false},
        {"SouGou, the front then a head with a quote in a string", 3,
         gb(head + "正文{\"a\":\"}\\\"[\",\"b\":[{}]}"), false},
        {"SouGou, a head that is no JSON object", 3, gb("头}]}正文"), false},
        {"SouGou, the front then an error page", 3, gb(head + "正文<!DOCTYPE html><title>502</title>"),
         false},
        {"SouGou, the front then an HTML page", 3, gb(head + "正文\n<HTML><body>502</body></HTML>"), false},
        {"SouGou, the front then zeros", 3, gb(head + "正文") + std::string(16, '\0'), false},
        {"SouGou, a character cut in two", 3, gb(head + "正文").substr(0, gb(head + "正文").size() - 1),
         false},
        {"first service", 1, R"({"data":{"content":"甲"}})", true},
        {"first service, the front then an error page", 1, R"({"data":{"content":"甲<html></html>)", false},
        {"first service, a whole answer then more", 1, R"({"data":{"content":"甲"}}{"data":{}})", false},
        {"YiSou, a whole answer then an error page", 4, R"({"content":"甲"}<html></html>)", false},
        // A NUL after a whole answer ends nothing: what follows is still part of the answer.
        {"first service, a whole answer, a NUL and an error page", 1,
         std::string(R"({"data":{"content":"甲"}})") + '\0' + "<html>502 Bad Gateway</html>", false},
        {"YiSou, a whole answer, a NUL and another answer", 4,
         std::string(R"({"content":"甲"})") + '\0' + R"({"content":"乙"})", false},
        {"ZhuiShu, a whole answer then a NUL", 5,
         std::string(R"({"ok":true,"chapter":{"body":"甲"}})") + '\0', false},
        {"LeiDian, a whole answer, a NUL and an error page", 6,
         std::string(R"({"data":{"chapter":[{"content":"丁"}]}})") + '\0' + "<html>502</html>", false},
        {"ZhuiShu", 5, R"({"ok":true,"chapter":{"body":"甲"}})", true},
        {"LeiDian, the front then zeros", 6, std::string(R"({"data":{"chapter":[{"content":"丁)") + '\0',
         false},
        {"a code no source has", 7, R"({"content":"x"})", false},
    };
    // Only the verdict is checked here; the text found is left to the lines below the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChapterText::isWholeAnswer(c.body, c.source), c.whole);
    }
    // The front of an answer reads as a chapter: only the whole shape tells it apart.
    EXPECT_TRUE(ChapterText::locate(gb(head + "正文" + head + "别的正文"), 3));
    // locate stops at the second mark, so the tail after "}]}" is dropped and "正文" alone is the
    // chapter.
    EXPECT_EQ(ChapterText::locate(gb(head + "正文}]}尾巴"), 3).text, "正文");
    // An error page after the front still locates, since locate never checks the whole shape; only
    // isWholeAnswer rejects it.
    EXPECT_TRUE(ChapterText::locate(gb(head + "正文<!DOCTYPE html><title>502</title>"), 3));
}

// Each chain's steps in their order: which tags break paragraphs, that the breaks outlive the HTML
// step's white-space collapsing, and how paragraphs are indented.
TEST(ChapterText, CleaningChainsRunTheirStepsInOrder) {
    // The advertising line is taken from AdvertisingLines' own table, so these cases follow
    // whatever its first row holds.
    const std::string ad(AdvertisingLines::rows()[0]);
    struct Case {
        const char* name;
        CleaningChain chain;
        std::string text;
        std::u16string page;
    };
    // Expected pages show each chain's paragraph marks. The first service turns a break into "\n\r
    // ", a newline, a carriage return and four spaces, with no leading indent. YiSou and ZhuiShu
    // open with "\n    " and start each later paragraph with "\n  ". None returns the text
    // unchanged.
    const Case cases[] = {
        {"first service: a break", CleaningChain::WebSearch, "甲<br>乙", u"甲\n\r    乙"},
        {"YiSou: a break", CleaningChain::YiSou, "甲<br>乙", u"\n    甲\n  乙"},
        {"ZhuiShu: a line feed", CleaningChain::ZhuiShu, "甲\n乙", u"\n    甲\n  乙"},
        {"none: as received", CleaningChain::None, "甲<br>\n乙&amp;", u"甲<br>\n乙&amp;"},

        // "<p " is marked before "<p />" is replaced: two breaks in a row.
        {"first service: <p />", CleaningChain::WebSearch, "甲<p />乙", u"甲\n\r    \n\r    乙"},
        {"first service: a heading", CleaningChain::WebSearch, "甲</h1>乙", u"甲\n\r     乙"},
        // A line feed is white space to the HTML step unless the chain marks it first.
        {"first service: a line feed", CleaningChain::WebSearch, "甲\n\n乙", u"甲 乙"},
        {"YiSou: line feeds and breaks", CleaningChain::YiSou, "甲\n乙<BR/>丙", u"\n    甲\n  乙\n  丙"},
        // ZhuiShu has no break list: the tag is only dropped.
        {"ZhuiShu: a break tag", CleaningChain::ZhuiShu, "甲<br>乙", u"\n    甲乙"},
        {"first service: references", CleaningChain::WebSearch, "甲&amp;<b>乙</b>", u"甲&乙"},
        {"first service: advertising", CleaningChain::WebSearch, "甲" + ad + "<br>乙", u"甲\n\r    乙"},
        {"YiSou: advertising", CleaningChain::YiSou, "甲\n" + ad + "乙", u"\n    甲\n  乙"},
        {"ZhuiShu: empty", CleaningChain::ZhuiShu, "", u"\n    "},
        {"first service: outside the BMP", CleaningChain::WebSearch, "𠮷<br>😀", u"𠮷\n\r    😀"},

        // A shelf book's stored files: the reader's own chains leave the cleaner out.
        {"folder YiSou: line feeds and breaks", CleaningChain::FolderYiSou, "甲\n乙<br>丙",
         u"\n    甲\n  乙\n  丙"},
        {"folder YiSou: advertising stays", CleaningChain::FolderYiSou, "甲" + ad,
         u"\n    甲" + ns::toUtf16(ad)},
        {"folder YiSou at opening: line feeds collapse", CleaningChain::FolderOpenYiSou, "甲<br>乙\n丙",
         u"甲\n\r    乙 丙"},
        {"folder ZhuiShu: tags and references stay", CleaningChain::FolderZhuiShu, "<b>甲</b>&amp;\n乙",
         u"\n    <b>甲</b>&amp;\n  乙"},
    };
    // This loop has no SCOPED_TRACE, so the case name is streamed into the failure message
    // instead.
    for (const Case& c : cases) {
        EXPECT_EQ(ChapterText::clean(c.text, c.chain), c.page) << c.name;
    }
}

}  // namespace
