#include <gtest/gtest.h>

#include <numeric>

#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/text/CharacterClasses.h"
#include "platform/text/Frame.h"
#include "reader/E_Paging.h"
#include "reader/ReaderSettings.h"
#include "support/TextSample.h"

namespace {

// The phone's text area (screen width − 10; screen height − band − 20 − 35 − gap).
const gfx::Size kArea{365, 547};

class PagingTest : public ::testing::Test {
protected:
    void SetUp() override { setSettings("18", 12, 4); }
    void TearDown() override {
        auto& d = ns::UserDefaults::standard();
        for (const char* k : {"Corvanthe_Font_Size", "Corvanthe_Font_Spacing", "Corvanthe_Font_Style"}) {
            d.removeObjectForKey(k);
        }
    }
    static void setSettings(const std::string& size, double spacing, int64_t style) {
        auto& d = ns::UserDefaults::standard();
        d.setObject("Corvanthe_Font_Size", ns::Value(size));
        d.setObject("Corvanthe_Font_Spacing", ns::Value(spacing));
        d.setObject("Corvanthe_Font_Style", ns::Value(style));
    }
    static E_Paging paginate(const std::string& text, gfx::Size area = kArea, uint64_t contentFont = 18) {
        E_Paging p;
        p.setContentFont(contentFont);
        p.setTextRenderSize(area);
        p.setTextAttributes(readerPageAttributes());
        p.setContentText(text);
        p.paginate();
        return p;
    }
    // The page starts of the same text laid out frame after frame without windows.
    static std::vector<uint64_t> unwindowedStarts(const std::u16string& text, const E_Paging& p) {
        text::Framesetter fs(text::AttributedString(text, p.stringAttrWithFont(0)));
        std::vector<uint64_t> starts;
        size_t at = 0;
        do {
            starts.push_back(at);
            at = fs.createFrame({at, 0}, gfx::Rect(0, 0, kArea.width, kArea.height))
                     .visibleStringRange()
                     .end();
        } while (at < text.size());
        return starts;
    }
};

void expectInvariants(const E_Paging& p, const std::u16string& text) {
    const auto& offsets = p.pageOffsets();
    ASSERT_FALSE(offsets.empty());
    EXPECT_EQ(offsets[0], 0u);
    for (size_t i = 1; i < offsets.size(); ++i) {
        EXPECT_LT(offsets[i - 1], offsets[i]);
        EXPECT_FALSE(text::isLowSurrogate(text[offsets[i]])) << "page " << i << " splits a surrogate pair";
    }
    if (!text.empty()) {
        EXPECT_LT(offsets.back(), text.size()) << "empty trailing page";
    }
    auto lengths = p.pageCountNumber();
    ASSERT_EQ(lengths.size(), p.pageCount());
    EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), int64_t{0}), static_cast<int64_t>(text.size()));
    for (size_t i = 0; i + 1 < offsets.size(); ++i) {
        EXPECT_EQ(lengths[i], static_cast<int64_t>(offsets[i + 1] - offsets[i]));
    }
    std::string joined;
    for (uint64_t i = 0; i < p.pageCount(); ++i) {
        joined += p.stringOfPage(i);
    }
    EXPECT_EQ(joined, p.contentText());
}

}  // namespace

TEST_F(PagingTest, PagesTileChaptersAndBooksAcrossWindows) {
    textsample::Generator gen(42);
    struct Case {
        const char* name;
        std::u16string text;
    } cases[] = {
        {"short", gen.text(120)},
        {"a few pages", gen.text(2500)},
        {"one window exactly", gen.text(E_Paging::kWindowLength)},
        {"three windows", gen.text(130000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E_Paging p = paginate(ns::fromUtf16(c.text));
        expectInvariants(p, c.text);
        // Windows leave no trace: the pages are those of one uninterrupted layout.
        EXPECT_EQ(p.pageOffsets(), unwindowedStarts(c.text, p));
    }
    E_Paging shortChapter = paginate(ns::fromUtf16(cases[0].text));
    EXPECT_EQ(shortChapter.pageOffsets(), std::vector<uint64_t>{0});
    EXPECT_EQ(shortChapter.pageCountNumber(), std::vector<int64_t>{120});

    // A book: every chapter keeps the invariants.
    for (const auto& chapter : gen.book(60000)) {
        E_Paging p = paginate(ns::fromUtf16(chapter));
        expectInvariants(p, chapter);
    }
}

TEST_F(PagingTest, WindowNeverSplitsASurrogatePair) {
    // Unit 49,999 is the first half of 𠮷: the first window stops before the pair.
    std::u16string text(E_Paging::kWindowLength - 1, u'中');
    for (size_t i = 200; i < text.size(); i += 200) {
        text[i] = u'\n';
    }
    text += u"𠮷";
    text += std::u16string(3000, u'国');
    ASSERT_TRUE(text::isHighSurrogate(text[E_Paging::kWindowLength - 1]));
    E_Paging p = paginate(ns::fromUtf16(text));
    expectInvariants(p, text);
    EXPECT_EQ(p.pageOffsets(), unwindowedStarts(text, p));
}

TEST_F(PagingTest, TextEndingAtThePageBottomMakesNoEmptyPage) {
    // Noto Sans CJK SC at 18 points: 26.064-point lines 12 apart, 14 of them in 547 points.
    std::u16string text;
    for (int i = 0; i < 14; ++i) {
        text += u"一行字\n";
    }
    E_Paging p = paginate(ns::fromUtf16(text));
    EXPECT_EQ(p.pageOffsets(), std::vector<uint64_t>{0});
    text += u"多";
    E_Paging two = paginate(ns::fromUtf16(text));
    EXPECT_EQ(two.pageOffsets(), (std::vector<uint64_t>{0, 56}));
}

TEST_F(PagingTest, SettingsDecideTheLayoutAndContentFontDoesNot) {
    std::u16string text = textsample::Generator(3).text(20000);
    std::string utf8 = ns::fromUtf16(text);
    const uint64_t base = paginate(utf8).pageCount();
    EXPECT_EQ(paginate(utf8, kArea, 40).pageCount(), base);

    setSettings("21", 12, 4);
    EXPECT_GT(paginate(utf8).pageCount(), base);
    setSettings("18", 20, 4);
    EXPECT_GT(paginate(utf8).pageCount(), base);
    // WenQuanYi Micro Hei has shorter lines (1.17 em against 1.45 em): more lines per page.
    setSettings("18", 12, 0);
    EXPECT_LT(paginate(utf8).pageCount(), base);

    // A style outside the list, or a negative one, reads as the default style 4.
    for (int64_t style : {5, -1, 99}) {
        setSettings("18", 12, style);
        EXPECT_EQ(paginate(utf8).pageCount(), base) << style;
    }
}

TEST_F(PagingTest, EdgeCasesAnswerWithoutFailing) {
    E_Paging empty = paginate("");
    EXPECT_EQ(empty.pageOffsets(), std::vector<uint64_t>{0});
    EXPECT_EQ(empty.stringOfPage(0), "");
    EXPECT_EQ(empty.pageCountNumber(), std::vector<int64_t>{0});

    // An area lower than one line: one page holding the whole text.
    std::string text = ns::fromUtf16(textsample::Generator(8).text(3000));
    E_Paging tiny = paginate(text, {365, 10});
    EXPECT_EQ(tiny.pageOffsets(), std::vector<uint64_t>{0});
    EXPECT_EQ(tiny.stringOfPage(0), text);

    E_Paging p = paginate("第一章　开始\n　　他说：“你好。”𠮷");
    EXPECT_EQ(p.pageCount(), 1u);
    EXPECT_EQ(p.stringOfPage(1), "");
    EXPECT_EQ(p.rangeOfPage(1), (ns::Range{ns::NotFound, 0}));
    EXPECT_EQ(p.rangeOfPage(0), (ns::Range{0, 19}));
    struct Sub {
        ns::Range range;
        const char* expected;
    } subs[] = {
        {{0, 3}, "第一章"},
        {{15, 100}, "。”𠮷"},
        {{17, 1}, "\xEF\xBF\xBD"},  // half of 𠮷: no UTF-8 for it, the replacement character
        {{19, 1}, ""},
        {{ns::NotFound, 2}, ""},
        {{3, 0}, ""},
    };
    for (const auto& s : subs) {
        EXPECT_EQ(p.subStringWithRange(s.range), s.expected) << s.range.location;
    }

    // The attributes: the reader font at the stored size, justified, with the stored spacing.
    text::Attributes a = p.stringAttrWithFont(99);
    ASSERT_TRUE(a.font);
    EXPECT_EQ(a.font->pointSize, 18);
    EXPECT_EQ(a.font->familyName(), "Noto Sans CJK SC");
    ASSERT_TRUE(a.paragraphStyle);
    EXPECT_EQ(a.paragraphStyle->lineSpacing, 12);
    EXPECT_EQ(a.paragraphStyle->alignment, text::TextAlignment::Justified);
    EXPECT_FALSE(a.foregroundColor);
}

TEST_F(PagingTest, APageThatFillsAWholeWindowStillEnds) {
    // A window that would end inside 😀 is one unit short; a page holding all of it from its own
    // start must be taken as it is, not laid out again from the same start.
    std::u16string text = std::u16string(10, u'a') + u"\n" + std::u16string(49999, u'a') + u"😀b";
    ASSERT_TRUE(text::isHighSurrogate(text[11 + E_Paging::kWindowLength - 1]));
    // An area one line high, as wide as 49,999 "a" and a half.
    const text::Attributes attributes = readerPageAttributes();
    text::Framesetter fs(text::AttributedString(std::u16string(1000, u'a'), attributes));
    const text::Frame line = fs.createFrame({0, 0}, gfx::Rect(0, 0, 1e6, 1000));
    ASSERT_EQ(line.lines().size(), 1u);
    const text::Line& first = line.lines()[0];
    const gfx::Size area{first.width / 1000 * 49999.5, first.ascent + first.descent + first.leading + 1};

    E_Paging p = paginate(ns::fromUtf16(text), area);
    expectInvariants(p, text);
    EXPECT_EQ(p.pageOffsets(), (std::vector<uint64_t>{0, 11, 11 + 49999}));
}

TEST_F(PagingTest, TextGivenInUtf16PagesAsTheSameTextInUtf8) {
    const std::u16string text = textsample::Generator(5).text(3000) + u"𠮷";
    const E_Paging fromUtf8 = paginate(ns::fromUtf16(text));
    E_Paging p;
    p.setTextRenderSize(kArea);
    p.setTextAttributes(readerPageAttributes());
    p.setContentText(text);
    p.paginate();
    EXPECT_EQ(p.pageOffsets(), fromUtf8.pageOffsets());
    EXPECT_EQ(p.contentText(), ns::fromUtf16(text));
    expectInvariants(p, text);
}
