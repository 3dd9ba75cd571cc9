// The chapter source of the earlier reader views: stepping, the joined text and its keyword search.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/foundation/RangeString.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"
#include "reader/E_CommonManager.h"
#include "reader/E_HUDView.h"
#include "reader/E_ReaderDataSource.h"
#include "support/UiDriver.h"

namespace {

// A data source over chapters given by the test, with a fixed sequence of random numbers.
struct SourceFixture {
    // Each chapter number is looked up in the test's map, so a number with no entry reads as
    // std::nullopt rather than an empty string. The lambdas capture this, so the fixture must stay
    // at the address where it was built.
    explicit SourceFixture(std::map<std::int64_t, std::string> chapters) : m_chapters(std::move(chapters)) {
        source.chapterText = [this](std::int64_t n) -> std::optional<std::string> {
            const auto it = m_chapters.find(n);
            return it == m_chapters.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        // Post-increment hands out 0, 1, 2 and so on, one number per call. The snippet lengths in
        // HitsReportTheirChapterAndSnippet are traced from these numbers.
        source.randomSource = [this] { return m_random++; };
    }

    E_ReaderDataSource source;
    std::map<std::int64_t, std::string> m_chapters;
    std::uint32_t m_random = 0;
};

TEST(ReaderDataSourceTest, JoinedTextChapterRangesAndStarts) {
    // Chapter 4 is absent, so the joined text stops after chapter 3 and chapter 5's text never
    // joins it. The empty chapter 2 still gets a range of its own.
    SourceFixture f({{1, "第一章abc"}, {2, ""}, {3, "xyz"}, {5, "unreachable"}});
    f.source.resetTotalString();
    EXPECT_EQ(ns::fromUtf16(f.source.totalString), "第一章abcxyz");
    // Ranges are {location, length} in UTF-16 units: the six characters of chapter 1 give {0, 6},
    // the empty chapter 2 sits at {6, 0}, and chapter 3 follows at {6, 3}.
    EXPECT_EQ(f.source.everyChapterRange, (std::vector<std::string>{"{0, 6}", "{6, 0}", "{6, 3}"}));
    // Chapter numbers out of range are clamped: -1 gives 0, like chapter 1, and 4 and 9 both give
    // 9, the joined text's length.
    const std::pair<std::int64_t, std::int64_t> starts[] = {{-1, 0}, {1, 0}, {2, 6}, {3, 6}, {4, 9}, {9, 9}};
    for (const auto& [chapter, start] : starts) {
        EXPECT_EQ(f.source.getChapterBeginIndex(chapter), start) << chapter;
    }
}

TEST(ReaderDataSourceTest, SearchCapsAtTwentyHitsInOrderAndRepeats) {
    std::string text;
    for (int i = 0; i < 25; ++i) {
        // Each block is one keyword character plus 40 dots, 41 units, so the i-th hit sits at 41 *
        // i; 25 blocks give more hits than the 20 the search keeps.
        text += "龙" + std::string(40, '.');
    }
    SourceFixture f({{1, text}});
    f.source.resetTotalString();
    const auto first = f.source.searchWithKeyWords("龙");
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->ranges.size(), 20U);
    for (std::size_t i = 0; i < first->ranges.size(); ++i) {
        // Hits come in text order, for example the fourth at {123, 1}.
        EXPECT_EQ(first->ranges[i], ns::stringFromRange({41 * i, 1}));
    }
    // A second search over the same joined text finds the same hits.
    const auto second = f.source.searchWithKeyWords("龙");
    EXPECT_EQ(second->ranges, first->ranges);
    // An empty keyword gives no result at all, while a keyword with no hits gives a result whose
    // ranges are empty.
    EXPECT_FALSE(f.source.searchWithKeyWords("").has_value());
    EXPECT_TRUE(f.source.searchWithKeyWords("虎")->ranges.empty());
}

TEST(ReaderDataSourceTest, HitsReportTheirChapterAndSnippet) {
    // Chapter 2 starts with the keyword; a hit near the end of the text gets a snippet of the
    // keyword's length.
    SourceFixture f({{1, "Alpha beta\r\n gamma  "}, {2, "Beta delta"}, {3, "tail beta"}});
    f.source.resetTotalString();
    // Matching ignores case, so the upper-case keyword finds "beta", "Beta" and "beta". Traced:
    // chapter 1 is 20 units long, so chapter 2 starts at 20 and chapter 3 at 30, with its hit 5
    // units in, at 35; the joined text is 39 long.
    const auto result = f.source.searchWithKeyWords("BETA");
    ASSERT_TRUE(result.has_value());
    // Chapters are reported as decimal strings, one per hit.
    EXPECT_EQ(result->chapters, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(result->ranges, (std::vector<std::string>{"{6, 4}", "{20, 4}", "{35, 4}"}));
    // Random numbers 0, 1, 2: a length of 20 fits for the first hit; 21 and 22 run past the end.
    EXPECT_EQ(result->snippets, (std::vector<std::string>{"beta gamma  Beta d", "Beta", "beta"}));
}

TEST(ReaderDataSourceTest, KeywordsThatMatchAtAnotherLengthOrAreBlankEnd) {
    SourceFixture f({{1, "STRASSE  ende   "}});
    f.source.resetTotalString();
    // "ß" matches the two units "SS" at 4, so a hit can be longer than its keyword.
    EXPECT_EQ(f.source.searchWithKeyWords("ß")->ranges, (std::vector<std::string>{"{4, 2}"}));
    // Hits do not overlap: after the hit at 7 the search goes on from 9, and of the three trailing
    // spaces only 13 and 14 form a hit.
    EXPECT_EQ(f.source.searchWithKeyWords("  ")->ranges, (std::vector<std::string>{"{7, 2}", "{13, 2}"}));
}

// Each step sets the chapter count and the current index, steps once, and checks the new index and
// either the chapter or a HUD view added to the window.
TEST(ReaderDataSourceTest, SteppingStopsAtBothEndsWithAToast) {
    UiDriver ui;
    ui::Window* window = &ui.window();
    SourceFixture f({{1, "一"}, {2, "二"}});

    struct Step {
        const char* what;
        std::uint64_t total;
        std::uint64_t from;
        bool next;
        std::optional<std::string> text;  // nothing: no chapter, a toast
        std::uint64_t after;
    };
    // With a chapter count of 0 there is no next chapter. Stepping onto chapter 3, which the map
    // lacks, still moves the index and returns a chapter with no content.
    const Step steps[] = {
        {"next inside the book", 2, 1, true, "二", 2},
        {"next at the last chapter", 2, 2, true, std::nullopt, 2},
        {"next with no chapter count", 0, 1, true, std::nullopt, 1},
        {"previous at the first chapter", 2, 1, false, std::nullopt, 1},
        {"previous inside the book", 2, 2, false, "一", 1},
        {"next onto a missing chapter", 5, 2, true, "", 3},
    };
    for (const Step& s : steps) {
        f.source.totalChapter = s.total;
        f.source.currentChapterIndex = s.from;
        // The window's subview count before the step shows that exactly one HUD view was added.
        const std::size_t before = window->subviews().size();
        const auto chapter = s.next ? f.source.nextChapter() : f.source.preChapter();
        EXPECT_EQ(f.source.currentChapterIndex, s.after) << s.what;
        if (!s.text) {
            EXPECT_EQ(chapter, nullptr) << s.what;
            ASSERT_EQ(window->subviews().size(), before + 1) << s.what;
            auto toast = std::dynamic_pointer_cast<E_HUDView>(window->subviews().back());
            ASSERT_NE(toast, nullptr) << s.what;
            EXPECT_EQ(toast->msg, s.next ? "没有更多内容了" : "已经是第一页了") << s.what;
        } else {
            ASSERT_NE(chapter, nullptr) << s.what;
            EXPECT_EQ(chapter->chapterContent.value_or(""), *s.text) << s.what;
            // An empty expected text stands for content that is absent, not for an empty string.
            EXPECT_EQ(chapter->chapterContent.has_value(), !s.text->empty()) << s.what;
        }
        ui.advance(2);
    }
    // With no window that qualifies the toast is dropped quietly.
    window->setHidden(true);
    f.source.currentChapterIndex = 1;
    // At the first chapter preChapter still answers null when the message has nowhere to go.
    EXPECT_EQ(f.source.preChapter(), nullptr);
}

TEST(ReaderDataSourceTest, BundleChaptersAreReadInOrder) {
    // The shared instance reads the bundled chapters and keeps its index across tests; this test
    // leaves it on chapter 1.
    E_ReaderDataSource& source = E_ReaderDataSource::shareInstance();
    const auto first = source.openChapter(1);
    ASSERT_TRUE(first->chapterContent.has_value());
    EXPECT_TRUE(ns::hasPrefix(*first->chapterContent, "第一章"));
    EXPECT_EQ(source.currentChapterIndex, 1U);
    // A chapter number past the bundle still yields a chapter object, only without content.
    EXPECT_FALSE(source.openChapter(999)->chapterContent.has_value());
    source.resetTotalString();
    EXPECT_GE(source.everyChapterRange.size(), 3U);
}

TEST(ReaderDataSourceTest, OpensTheSavedChapterAndPage) {
    SourceFixture f({{1, "一"}, {2, "二"}});
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    // The saved chapter and page live under "open" and "savePage" in the standard defaults. They
    // are removed before and after the test so no other test sees them.
    defaults.removeObjectForKey("open");
    defaults.removeObjectForKey("savePage");
    EXPECT_EQ(f.source.openChapter()->chapterContent, "一");
    EXPECT_EQ(f.source.currentChapterIndex, 1U);
    // With nothing saved, the source opens chapter 1 at page 0.
    EXPECT_EQ(f.source.openPage(), 0U);

    E_CommonManager::saveCurrentChapter(2);
    E_CommonManager::saveCurrentPage(5);
    EXPECT_EQ(f.source.openChapter()->chapterContent, "二");
    EXPECT_EQ(f.source.currentChapterIndex, 2U);
    EXPECT_EQ(f.source.openPage(), 5U);
    defaults.removeObjectForKey("open");
    defaults.removeObjectForKey("savePage");
}

}  // namespace
