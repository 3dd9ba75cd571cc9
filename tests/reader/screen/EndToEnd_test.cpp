// The reading screen driven as a person drives it, against the stand-in services: a book the
// download engine fetched into its folder, and an online book, of each source. Taps on the page's
// outer thirds turn every page of a chapter, cross into the next chapter and back, and reach both
// ends of the book; every page shows exactly the text pagination cut for it.
#include <gtest/gtest.h>

#include "core/DataController.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SystemSound.h"
#include "platform/ui/Window.h"
#include "reader/PageReadingViewController.h"
#include "sources/download/EngineFixture.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

class ReadingEndToEnd : public EngineTest {
protected:
    // A tap on the page's right (forward) or left (back) third, after the turn guard has passed;
    // a turn across a chapter edge waits for the loading pause too.
    void tapSide(UiDriver& ui, bool forward) {
        ui.wait(0.35);
        ui.tap({forward ? 330.0 : 40.0, 300.0});
        ui.wait(0.6);
    }

    // The small book of `source` pushed over a catalogue screen in the driver's window, opened at
    // its first chapter and waited for; nullptr when its catalogue cannot be had.
    std::shared_ptr<LookChapterViewController> openOnline(UiDriver& ui, int source) {
        const services::SampleBook& sampleBook = sample(source, services::FixedBook::Small);
        auto catalogue = download_support::fetchCatalogue(sampleBook);
        if (!catalogue) {
            return nullptr;
        }
        reader_support::readingDefaults();
        kit::HUD::reset();
        auto screen = reader_support::onlineReader(stub().library(), sampleBook, *catalogue, 0);
        m_navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        ui.show(m_navigation);
        m_navigation->pushViewController(screen, false);
        download_support::runUntil([&] { return screen->pageOnScreen() != nullptr; });
        ui.pump();
        return screen;
    }

    static bool showsPaginatedText(const LookChapterViewController& screen) {
        return reader_support::pageText(screen) == ns::toUtf16(screen.paginater()->stringOfPage(
                                                       static_cast<std::uint64_t>(screen.currentPage())));
    }

    static bool lastHudSays(const std::string& text) {
        auto history = kit::HUD::history();
        return !history.empty() && history.back().text == text;
    }

    std::shared_ptr<ui::NavigationController> m_navigation;
};

}  // namespace

TEST_F(ReadingEndToEnd, ADownloadedBookOfEachSourceTurnsAcrossChaptersToBothEnds) {
    // Every book is fetched before any screen runs on the driver's clock.
    std::vector<Book> books;
    for (int source : services::kSources) {
        books.push_back(shelve(source, services::FixedBook::Small));
        download(books.back());
        ASSERT_TRUE(waitIdle());
    }
    for (const Book& book : books) {
        const std::int64_t source = book.row->bookSource;
        SCOPED_TRACE(source);
        // The shelf's row, every column read as the shelf reads it.
        DataController::BookRef row;
        for (const auto& shelved : DataController::getDataFromDL().value_or(DataController::BookList{})) {
            if (shelved->bookPK == book.row->bookPK) {
                row = shelved;
            }
        }
        ASSERT_TRUE(row);
        ASSERT_EQ(row->bookSubCount, 3) << row->bookName << " " << book.row->bookName;

        UiDriver ui("phone");
        reader_support::readingDefaults();
        kit::HUD::reset();
        auto screen = reader_support::shelfReader(row);
        ui.show(screen);
        ui.pump();
        ASSERT_TRUE(screen->pageOnScreen());
        EXPECT_EQ(screen->currentChapter, 0);
        EXPECT_NE(screen->contentText(), ns::toUtf16(LookChapterViewController::kLongMissingText));
        EXPECT_TRUE(showsPaginatedText(*screen));

        // Forward through chapter 0 into chapter 1, each page as cut.
        int taps = 0;
        while (screen->currentChapter == 0 && ++taps < 400) {
            tapSide(ui, true);
            EXPECT_TRUE(showsPaginatedText(*screen))
                << "chapter " << screen->currentChapter << " page " << screen->currentPage();
        }
        ASSERT_EQ(screen->currentChapter, 1);
        EXPECT_EQ(screen->currentPage(), 0);
        EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), screen->chapters()[1]);

        // Back: chapter 0 on its last page.
        tapSide(ui, false);
        ASSERT_EQ(screen->currentChapter, 0);
        EXPECT_EQ(screen->currentPage(), screen->totalPages() - 1);
        EXPECT_TRUE(showsPaginatedText(*screen));

        // On to the end of the book.
        taps = 0;
        while ((screen->currentChapter < 2 || screen->currentPage() + 1 < screen->totalPages()) &&
               ++taps < 1200) {
            tapSide(ui, true);
        }
        ASSERT_EQ(screen->currentChapter, 2);
        ui.wait(0.35);
        ui.tap({330, 300});
        EXPECT_TRUE(lastHudSays("已到本书最终页"));
        EXPECT_TRUE(screen->view()->layer().animationForKey("shake"));
        EXPECT_EQ(screen->currentPage(), screen->totalPages() - 1);

        // And back to its start.
        screen->gotoLastChapter();
        screen->gotoLastChapter();
        ASSERT_EQ(screen->currentChapter, 0);
        EXPECT_EQ(screen->currentPage(), 0);
        tapSide(ui, false);
        EXPECT_TRUE(lastHudSays("已到本书第一页"));
        EXPECT_EQ(screen->currentChapter, 0);
        ui.window().setRootViewController(nullptr);
    }
}

TEST_F(ReadingEndToEnd, AnOnlineBookOfEachSourceOpensAndTurnsIntoItsNextChapter) {
    for (int source : services::kSources) {
        SCOPED_TRACE(source);
        UiDriver ui("phone");
        auto screen = openOnline(ui, source);
        ASSERT_TRUE(screen && screen->pageOnScreen());
        EXPECT_TRUE(showsPaginatedText(*screen));
        int taps = 0;
        while (screen->currentChapter == 0 && ++taps < 400) {
            tapSide(ui, true);
            download_support::runUntil([&] { return !kit::HUD::isVisible(); }, 60);
        }
        EXPECT_EQ(screen->currentChapter, 1);
        EXPECT_EQ(screen->onLineLookChapter(), 1);
        EXPECT_TRUE(showsPaginatedText(*screen));
    }
}

TEST_F(ReadingEndToEnd, AScriptSwitchesTheNetworkStepsThroughAHookAndShakes) {
    UiDriver ui("phone");
    auto screen = openOnline(ui, 3);
    ASSERT_TRUE(screen && screen->pageOnScreen());
    // The next chapter, until it is shown or its failure is told.
    shell::HeadlessDriver::registerHook("next-chapter", [&] {
        const std::int64_t shown = screen->onLineLookChapter();
        const std::size_t told = kit::HUD::history().size();
        screen->gotoNextChapter();
        return download_support::runUntil(
            [&] {
                const auto history = kit::HUD::history();
                return screen->onLineLookChapter() != shown ||
                       (history.size() > told + 1 && history.back().kind == kit::HUDKind::Error);
            },
            5);
    });

    stub().faults().failNext(1, {services::FaultKind::Truncate, std::nullopt, 0, std::size_t{10}},
                             services::ServiceRole::SouGou);
    auto result = ui.runScript("reachability none\ncall next-chapter\n", "");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(lastHudSays("请检查您的网络"));
    EXPECT_EQ(screen->currentChapter, 0);

    // Two steps: the HTTP client may meet the connection the cut answer left behind on the first.
    result = ui.runScript("reachability wifi\ncall next-chapter\ncall next-chapter\n", "");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_GE(screen->currentChapter, 1);
    EXPECT_EQ(screen->currentChapter, screen->onLineLookChapter()) << "the index names the chapter shown";

    ns::UserDefaults::standard().setBool("Corvanthe_Wave_Switch", true);
    ui::SystemSound::clearPlayed();
    result = ui.runScript("shake\n", "");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ui::SystemSound::played(), std::vector<std::uint32_t>{ui::SystemSound::kVibrate});
    shell::HeadlessDriver::registerHook("next-chapter", {});
}
