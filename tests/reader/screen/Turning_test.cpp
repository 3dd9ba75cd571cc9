// Turning pages in the reading screen: across chapter edges and back, the ends of the book, the turn
// guard, the tap zones, the transitions of each style, the text area and stored positions.
#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "reader/PageReadingViewController.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

using reader_support::FolderBook;
using reader_support::readingDefaults;

// The FolderBook has no name, and each of its chapters has `paragraphs` paragraphs. The tests pass
// 60 when they need several pages and 2 when they need a single page.
std::shared_ptr<LookChapterViewController> openBook(UiDriver& ui, int chapters = 3, int paragraphs = 30) {
    FolderBook book;
    book.chapters = reader_support::webSearchChapters(chapters, paragraphs);
    auto screen = reader_support::folderReader(book, reader_support::writeFolder(book));
    ui.show(screen);
    ui.pump();
    return screen;
}

// The page the paginator cut for the page on screen.
std::u16string paginated(const LookChapterViewController& screen) {
    // The tests compare this text with the text on screen to check that the page shown is the page
    // that was cut.
    return ns::toUtf16(screen.paginater()->stringOfPage(static_cast<std::uint64_t>(screen.currentPage())));
}

// Only the latest message counts, and an empty history gives false.
bool lastHudSays(const std::string& text) {
    auto history = kit::HUD::history();
    return !history.empty() && history.back().text == text;
}

}  // namespace

TEST(Turning, PagesTurnAcrossAChapterEdgeAndBack) {
    UiDriver ui("phone");
    readingDefaults();
    auto screen = openBook(ui);
    const std::int64_t pages = screen->totalPages();
    ASSERT_GT(pages, 1);
    // Each 0.5 s wait keeps the turn clear of the guard. The label is one-based and has a space at
    // each end, for example " 2 / 5 ".
    for (std::int64_t i = 1; i < pages; ++i) {
        ui.wait(0.5);
        screen->gotoNextPage();
        EXPECT_EQ(screen->currentPage(), i);
        EXPECT_EQ(reader_support::pageText(*screen), paginated(*screen));
        EXPECT_EQ(screen->pageOnScreen()->pageNumLabel()->text(),
                  " " + std::to_string(i + 1) + " / " + std::to_string(pages) + " ");
    }
    // Past the last page: the next chapter after the loading pause, on its first page.
    ui.wait(0.5);
    // The chapter index does not change at once. It changes after a loading pause that ends within
    // 0.6 s, and the new chapter opens on its first page.
    screen->gotoNextPage();
    EXPECT_EQ(screen->currentChapter, 0);
    ui.wait(0.6);
    EXPECT_EQ(screen->currentChapter, 1);
    EXPECT_EQ(screen->currentPage(), 0);
    EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), "第2章");
    EXPECT_EQ(reader_support::pageText(*screen), paginated(*screen));

    // Back from page 0: the previous chapter on its last page, and a turn right after is dropped.
    ui.wait(0.5);
    // From page 0 the previous chapter loads on its last page. A second request 0.2 s after that
    // load is dropped.
    screen->gotoLastPage();
    ui.wait(0.6);
    EXPECT_EQ(screen->currentChapter, 0);
    EXPECT_EQ(screen->currentPage(), screen->totalPages() - 1);
    EXPECT_EQ(reader_support::pageText(*screen), paginated(*screen));
    ui.wait(0.2);
    screen->gotoLastPage();
    EXPECT_EQ(screen->currentPage(), screen->totalPages() - 1) << "within the guard after a last-page load";
}

TEST(Turning, BothEndsOfTheBookShowAMessageAndShake) {
    UiDriver ui("phone");
    readingDefaults();
    auto screen = openBook(ui, 1, 2);
    ASSERT_EQ(screen->totalPages(), 1);
    kit::HUD::clearHistory();
    // With a single page, going back at the start and going forward at the end each show a message
    // and add a "shake" animation. The animation is removed between the two, so the second check
    // sees a new one.
    screen->gotoLastPage();
    EXPECT_TRUE(lastHudSays("已到本书第一页"));
    EXPECT_TRUE(screen->view()->layer().animationForKey("shake"));
    screen->view()->layer().removeAnimationForKey("shake");
    ui.wait(0.5);
    screen->gotoNextPage();
    EXPECT_TRUE(lastHudSays("已到本书最终页"));
    EXPECT_TRUE(screen->view()->layer().animationForKey("shake"));
    EXPECT_EQ(screen->currentChapter, 0);
    EXPECT_EQ(screen->currentPage(), 0);

    // The chapter buttons' steps say the same at the ends.
    kit::HUD::clearHistory();
    // The chapter steps show the same two messages and leave the chapter at 0.
    screen->gotoNextChapter();
    EXPECT_TRUE(lastHudSays("已到本书最终页"));
    screen->gotoLastChapter();
    EXPECT_TRUE(lastHudSays("已到本书第一页"));
    EXPECT_EQ(screen->currentChapter, 0);
}

TEST(Turning, TheTurnGuardDropsRequestsBetweenATenthAndThreeTenths) {
    struct Case {
        double gap;
        std::int64_t turned;
    };
    // The second request turns the page at a gap of 0.05 s and again at 0.5 s. It is dropped at
    // gaps from 0.1 s to 0.3 s, both ends included. Each case opens a new screen, so no guard
    // carries over between cases.
    const Case cases[] = {{0.05, 2}, {0.1, 1}, {0.2, 1}, {0.3, 1}, {0.5, 2}};
    UiDriver ui("phone");
    readingDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        auto screen = openBook(ui, 1, 60);
        ASSERT_GT(screen->totalPages(), 3);
        screen->gotoNextPage();
        ui.wait(c.gap);
        screen->gotoNextPage();
        EXPECT_EQ(screen->currentPage(), c.turned);
    }
}

TEST(Turning, TapZonesFollowTheStyleAndTheBars) {
    struct Case {
        const char* what;
        std::int64_t animType;
        double x, y;  // fractions of the view
        bool bars;
        std::int64_t page;  // after one tap from page 1
    };
    // With style 0, a tap exactly on the one-third line goes back, a tap on the two-thirds line
    // goes forward, and a tap between them opens the menu. Style 3 also decides by x. Style 2
    // decides by y. When bars are shown, a tap at x 0.9 does not turn the page.
    const Case cases[] = {
        {"on the one-third line: back", 0, 1.0 / 3, 0.5, false, 0},
        {"on the two-thirds line: forward", 0, 2.0 / 3, 0.5, false, 2},
        {"the middle: the menu", 0, 0.5, 0.5, false, 1},
        {"style 3 turns by x", 3, 0.9, 0.1, false, 2},
        {"style 2 turns by y: top", 2, 0.9, 0.2, false, 0},
        {"style 2 turns by y: bottom", 2, 0.1, 0.7, false, 2},
        {"bars shown: the menu", 0, 0.9, 0.5, true, 1},
    };
    UiDriver ui("phone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        readingDefaults(c.animType);
        auto screen = openBook(ui, 1, 60);
        ui.wait(0.5);
        screen->gotoNextPage();
        ASSERT_EQ(screen->currentPage(), 1);
        if (c.bars) {
            // Setting a top bar view stands in for bars that are shown.
            screen->menus().setTopBar(std::make_shared<ui::View>(gfx::Rect{0, 0, 375, 64}));
        }
        ui.wait(0.5);
        const gfx::Rect frame = screen->view()->frame();
        ui.tap({frame.width() * c.x, frame.height() * c.y});
        ui.pump();
        EXPECT_EQ(screen->currentPage(), c.page);
    }
}

TEST(Turning, TransitionsByStyle) {
    struct Case {
        std::int64_t animType;
        bool next;
        std::optional<ui::TransitionType> type;
        ui::TransitionSubtype subtype;
        double duration;
    };
    using T = ui::TransitionType;
    using S = ui::TransitionSubtype;
    // Style 1 adds no animation. The 0.3 s of style 3 is compared as float 0.3f widened to double,
    // so the expected value matches a duration stored as float.
    const Case cases[] = {
        {0, true, T::Reveal, S::FromRight, 0.5},
        {0, false, T::MoveIn, S::FromLeft, 0.5},
        {1, true, std::nullopt, S::None, 0},
        {2, true, T::Push, S::FromTop, 0.5},
        {2, false, T::Push, S::FromBottom, 0.5},
        {3, true, T::Push, S::FromRight, double(0.3f)},
        {3, false, T::Push, S::FromLeft, double(0.3f)},
        {7, true, T::Fade, S::None, 0.25},
    };
    UiDriver ui("phone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animType);
        readingDefaults(c.animType);
        auto screen = openBook(ui, 1, 60);
        ui.wait(0.5);
        screen->gotoNextPage();
        if (!c.next) {
            // Waiting 0.6 s clears the guard. The animation checked afterwards is then the
            // backward turn's.
            ui.wait(0.6);
            screen->gotoLastPage();
        }
        auto* animation = screen->pageViewController()->view()->layer().animationForKey("animation");
        if (!c.type) {
            EXPECT_FALSE(animation);
            continue;
        }
        auto* transition = dynamic_cast<ui::Transition*>(animation);
        ASSERT_TRUE(transition);
        EXPECT_EQ(transition->type, *c.type);
        EXPECT_EQ(transition->subtype, c.subtype);
        EXPECT_DOUBLE_EQ(transition->effectiveDuration(), c.duration);
        EXPECT_EQ(transition->fillMode, ui::FillMode::Both);
    }
}

TEST(Turning, TheTextAreaOfEachScreen) {
    struct Case {
        const char* profile;
        gfx::Size area;
    };
    const Case cases[] = {
        {"phone", {365, 547}},
        {"pad", {758, 859}},
        // An old system reports the bounds upright: the width is the screen's height.
        {"pad-7,orientation=landscape-left", {1014, 603}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        UiDriver ui(c.profile);
        // textArea depends only on the device profile that UiDriver sets, so it is called with no
        // screen open.
        EXPECT_EQ(LookChapterViewController::textArea(), c.area);
    }
}

TEST(Turning, StoredPositionsFindTheirPage) {
    UiDriver ui("phone");
    readingDefaults();
    auto screen = openBook(ui, 1, 60);
    const auto pages = static_cast<std::int64_t>(screen->bookEachTextCount().size());
    ASSERT_GT(pages, 2);
    for (std::int64_t p = 0; p < pages; ++p) {
        // inThepage returns a one-based page: the first word of page p gives p + 1. Word 0 gives
        // 0, and a word past the end gives the last page.
        EXPECT_EQ(screen->inThepage(screen->chaptersTotalNumberWords(p) + 1), p + 1) << p;
    }
    EXPECT_EQ(screen->inThepage(0), 0);
    EXPECT_EQ(screen->inThepage(screen->chaptersTotalNumberWords(pages) + 5), pages);
    // chaptersTotalNumberWords(n) is the total of the first n page counts. It is 0 for no pages
    // and the full content length for all pages.
    EXPECT_EQ(screen->chaptersTotalNumberWords(0), 0);
    EXPECT_EQ(screen->chaptersTotalNumberWords(pages),
              static_cast<std::int64_t>(screen->contentText().size()));
}
