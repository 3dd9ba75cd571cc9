// The reading screen's chapter loads (page and transition by chapter type and how the chapter was
// reached), its notices, and its life: observers that end with leaving, and a screen that is freed
// with steps still pending.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/DataController.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/SystemSound.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "reader/PageReadingViewController.h"
#include "sources/download/DownloadNotifications.h"
#include "support/DownloadBooks.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

// Any earlier record of the book is forgotten first, so every call opens a fresh folder book; the
// pump puts its first page up before it is returned.
std::shared_ptr<LookChapterViewController> openBook(UiDriver& ui, int chapters = 3) {
    reader_support::FolderBook book;
    book.chapters = reader_support::webSearchChapters(chapters, 40);
    reader_support::forgetBook(book);
    auto screen = reader_support::folderReader(book, reader_support::writeFolder(book));
    ui.show(screen);
    ui.pump();
    return screen;
}

}  // namespace

TEST(ChapterLoad, PageAndTransitionByChapterTypeAndHowTheChapterWasReached) {
    using T = ui::TransitionType;
    using S = ui::TransitionSubtype;
    struct Case {
        const char* what;
        std::int64_t animType;
        ChapterPage chapterType;
        ChapterMove animation;
        std::int64_t markWordFromPage;  // -1: none; otherwise offset of that page + 1 (99: beyond)
        // nullopt when no transition should be left on the page view's layer.
        std::optional<T> type;
        S subtype;
        double duration;
        // When true the expected page is the chapter's last one and page is not used.
        bool lastPage;
        std::int64_t page;
    };
    // The expected style-3 duration is 0.3f widened to double, which is not the double 0.3, so
    // EXPECT_DOUBLE_EQ needs exactly this value.
    const double push = static_cast<double>(0.3f);
    using P = ChapterPage;
    using M = ChapterMove;
    // Style 0 reveals from the right going forward, moves in from the left going back to the last
    // page, and fades to a stored position; a position past the end lands on the last page; a
    // source change and style 1 leave no transition.
    const Case cases[] = {
        {"next chapter", 0, P::First, M::Forward, -1, T::Reveal, S::FromRight, 0.5, false, 0},
        {"previous chapter", 0, P::Last, M::Back, -1, T::MoveIn, S::FromLeft, 0.5, true, 0},
        {"a stored position", 0, P::HoldingWord, M::AutoRead, 2, T::Fade, S::None, 0.5, false, 2},
        {"a position beyond the chapter", 0, P::HoldingWord, M::AutoRead, 99, T::Fade, S::None, 0.5, true, 0},
        {"style 3, a stored position", 3, P::HoldingWord, M::AutoRead, 1, T::Push, S::None, push, false, 1},
        {"style 2, previous chapter", 2, P::Last, M::Back, -1, T::Push, S::FromBottom, 0.5, true, 0},
        {"a change of source", 0, P::First, M::SourceChange, -1, std::nullopt, S::None, 0, false, 0},
        {"style 1", 1, P::First, M::Forward, -1, std::nullopt, S::None, 0, false, 0},
    };
    UiDriver ui("phone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the animation style before the book opens, so the screen reads it for this case.
        reader_support::readingDefaults(c.animType);
        auto screen = openBook(ui);
        // Longer than the 0.5 s transitions, so the opening load's animation is over before the
        // load under test.
        ui.wait(0.6);
        std::int64_t markWord = 0;
        if (c.markWordFromPage >= 0) {
            // Chapter 1 paginates as chapter 0 does (same length of text).
            markWord = c.markWordFromPage == 99 ? 1'000'000
                                                : screen->chaptersTotalNumberWords(c.markWordFromPage) + 1;
        }
        screen->currentChapter = 1;
        screen->loadLocalBookChapter(1, c.chapterType, markWord, c.animation, false);
        EXPECT_EQ(screen->currentPage(), c.lastPage ? screen->totalPages() - 1 : c.page);
        auto* transition =
            dynamic_cast<ui::Transition*>(screen->pageViewController()->view()->layer().animationForKey(
                LookChapterViewController::kTransitionKey));
        if (!c.type) {
            EXPECT_FALSE(transition);
            // Nothing else to check once no transition is expected.
            continue;
        }
        ASSERT_TRUE(transition);
        EXPECT_EQ(transition->type, *c.type);
        EXPECT_EQ(transition->subtype, c.subtype);
        EXPECT_DOUBLE_EQ(transition->effectiveDuration(), c.duration);
    }
}

TEST(ChapterLoad, ALoadWithoutAFolderTakesTheLoadingMessageDown) {
    UiDriver ui("phone");
    reader_support::readingDefaults();
    auto screen = openBook(ui);
    // The loading HUD is put up by hand; with bookPath cleared the load reads nothing, yet the HUD
    // goes and the chapter stays 0.
    kit::HUD::show(LookChapterViewController::kLoadingText, kit::HUDMask::Clear);
    screen->bookPath.clear();
    screen->loadLocalBookChapter(1, ChapterPage::First, 0, ChapterMove::Forward, false);
    ui.pump();
    EXPECT_FALSE(kit::HUD::isVisible());
    EXPECT_EQ(screen->currentChapter, 0);
}

TEST(ScreenNotices, ADownloadOfTheSameNameByAnotherAuthorIsNotThisBook) {
    UiDriver ui("phone");
    reader_support::readingDefaults();
    auto screen = openBook(ui);
    // A finished-download post carries [name, author]; only a match on both turns the button into
    // the update button.
    const auto post = [&](const std::string& author) {
        ns::Value object = ns::Value::array();
        object.append(ns::Value(screen->bookName));
        object.append(ns::Value(author));
        ns::NotificationCenter::defaultCenter().post(DownloadNotifications::kBookDownloadFinishedNotification,
                                                     object);
        ui.pump();
    };
    post("另一位作者");
    EXPECT_FALSE(screen->isUpdateButton());
    post(screen->bookAuthor);
    EXPECT_TRUE(screen->isUpdateButton());
    EXPECT_TRUE(screen->localBookModel) << "a shelf book keeps its shelf row";
}

TEST(ScreenLife, ObserversEndWithLeavingAndAScreenIsFreedWithStepsPending) {
    UiDriver ui("phone");
    reader_support::readingDefaults();
    auto screen = openBook(ui);
    const gfx::Color day = screen->view()->backgroundColor();
    // Once the screen has left, a theme change no longer reaches it.
    screen->comeBackBeforeviewController();
    ns::UserDefaults::standard().setString("NightModelKey", "ThemeName_Night");
    ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
    ui.pump();
    EXPECT_EQ(screen->view()->backgroundColor(), day) << "a left screen is not recoloured";
    // The day theme is set back so later tests start by day.
    ns::UserDefaults::standard().setString("NightModelKey", "ThemeName_Normal");

    // A turn past the last page leaves a step pending; dropping the screen frees it all the same.
    reader_support::FolderBook book;
    // Two chapters; one turn past the last page leaves a step pending.
    book.chapters = reader_support::webSearchChapters(2, 1);
    auto other = reader_support::folderReader(book, reader_support::writeFolder(book));
    other->view();
    other->gotoNextPage();
    std::weak_ptr<LookChapterViewController> weak = other;
    other.reset();
    // Expiring right after reset shows the pending step holds no strong reference; the wait then
    // lets that step come due with the screen gone.
    EXPECT_TRUE(weak.expired());
    ui.wait(1.0);
}

TEST(ScreenSettings, ANewFontSizeKeepsThePageIndexInsideTheNewCount) {
    UiDriver ui("phone");
    reader_support::readingDefaults();
    auto screen = openBook(ui, 1);
    while (screen->currentPage() + 1 < screen->totalPages()) {
        // Each turn is given 0.35 s to finish before the next.
        ui.wait(0.35);
        screen->gotoNextPage();
    }
    const std::int64_t last = screen->currentPage();
    ns::UserDefaults::standard().setString("Corvanthe_Font_Size", "12");
    // Font size 12 repaginates into fewer pages than the old last index + 1, so the index is
    // clamped to the new last page.
    screen->preferredContentSizeChanged();
    ui.wait(0.2);
    ASSERT_LT(screen->totalPages(), last + 1);
    EXPECT_EQ(screen->currentPage(), screen->totalPages() - 1) << "the last page of the new count";
    EXPECT_EQ(
        reader_support::pageText(*screen),
        ns::toUtf16(screen->paginater()->stringOfPage(static_cast<std::uint64_t>(screen->currentPage()))));

    ui.wait(0.35);
    screen->gotoLastPage();
    const std::int64_t page = screen->currentPage();
    // The same settings give the same count, so the index is kept.
    screen->preferredContentSizeChanged();
    ui.wait(0.2);
    EXPECT_EQ(screen->currentPage(), page) << "the same count keeps the index";
}

TEST(ScreenShake, RecoloursTheLastStyleOnlyWhenTheSettingIsOnByDay) {
    struct Case {
        const char* what;
        bool wave;
        const char* night;
        ui::EventSubtype motion;
        bool sound;
        bool recoloured;
    };
    // Vibration is expected for a shake with the setting on by day and for a non-shake motion;
    // only the first recolours.
    const Case cases[] = {
        {"off", false, "ThemeName_Normal", ui::EventSubtype::MotionShake, false, false},
        {"on by day", true, "ThemeName_Normal", ui::EventSubtype::MotionShake, true, true},
        {"on at night", true, "ThemeName_Night", ui::EventSubtype::MotionShake, false, false},
        {"another motion", false, "ThemeName_Normal", ui::EventSubtype::None, true, false},
    };
    UiDriver ui("phone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reader_support::readingDefaults();
        auto screen = openBook(ui, 1);
        ns::UserDefaults::standard().setBool("Corvanthe_Wave_Switch", c.wave);
        ns::UserDefaults::standard().setString("NightModelKey", c.night);
        ui::SystemSound::clearPlayed();
        screen->motionEnded(c.motion, ui::Event{});
        EXPECT_EQ(!ui::SystemSound::played().empty(), c.sound);
        if (c.sound) {
            EXPECT_EQ(ui::SystemSound::played().back(), ui::SystemSound::kVibrate);
        }
        // Recolouring is read as the stored read mode becoming 8.
        EXPECT_EQ(ns::UserDefaults::standard().integerForKey("Corvanthe_readmodeal") == 8, c.recoloured);
    }
}

TEST(ScreenBookmark, APageHoldingABookmarkShowsTheBadge) {
    download_support::prepareDatabase();
    UiDriver ui("phone");
    reader_support::readingDefaults();
    reader_support::FolderBook book;
    book.name = "书签书";
    book.chapters = reader_support::webSearchChapters(1, 40);
    auto screen = reader_support::folderReader(book, reader_support::writeFolder(book));
    // The row's key must match the bookmark's bookPK set below.
    screen->localBookModel->bookPK = 77;
    ui.show(screen);
    ui.pump();
    ASSERT_GT(screen->totalPages(), 3);
    BookModel mark;
    mark.bookPK = 77;
    mark.bookName = book.name;
    mark.BookAuthor = book.author;
    mark.bookDownloadFirstAddress = LookChapterViewController::interceptionLink(book.webPath);
    mark.markChapter = 0;
    mark.rScheduleStoring = 1;
    // One word into page 2, so the mark belongs to page 2 alone.
    mark.markWordNumber = screen->chaptersTotalNumberWords(2) + 1;
    const std::int64_t id = DataController::addBookMark(mark);
    ASSERT_GT(id, 0);
    for (std::int64_t page = 1; page <= 3; ++page) {
        ui.wait(0.35);
        screen->gotoNextPage();
        ASSERT_EQ(screen->currentPage(), page);
        auto badge = screen->pageOnScreen()->bookMarkImageView();
        ASSERT_TRUE(badge);
        // Of pages 1 to 3, only page 2 shows the badge.
        EXPECT_EQ(!badge->isHidden(), page == 2) << page;
    }
    EXPECT_EQ(screen->position().bookmarkId(), id);
}
