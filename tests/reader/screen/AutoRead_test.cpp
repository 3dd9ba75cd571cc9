// Auto-read in the reading screen on the virtual clock: the curtain's passes with the page index and
// the two page images at each step, the hand-over to the next chapter (from the book folder and from
// each source), stops, the speed panel, the end of the book, the screen lock, leaving, the
// background, a pad's rotation, and what a frame of the curtain shows.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <set>

#include "core/AppSession.h"
#include "core/Common.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/net/TextEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "reader/AutoReadBookView.h"
#include "reader/AutoReadSettingView.h"
#include "reader/PageReadingViewController.h"
#include "sources/download/BookFolder.h"
#include "sources/download/IdleTimerHold.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

using reader_support::FolderBook;
using reader_support::FolderChapter;

// An application delegate holding the shared state: the session's isAutoRead is what the screen
// and its turning code read.
struct StateDelegate : ui::ApplicationDelegate, AppStateOwner {
    AppState state;
    AppState& appState() override { return state; }
};

bool samePixels(const gfx::ImagePtr& a, const gfx::ImagePtr& b) {
    if (!a || !b) {
        return a == b;
    }
    if (a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) {
        return false;
    }
    cairo_surface_flush(a->surface());
    cairo_surface_flush(b->surface());
    const int strideA = cairo_image_surface_get_stride(a->surface());
    const int strideB = cairo_image_surface_get_stride(b->surface());
    const unsigned char* rowA = cairo_image_surface_get_data(a->surface());
    const unsigned char* rowB = cairo_image_surface_get_data(b->surface());
    for (int y = 0; y < a->pixelHeight(); ++y, rowA += strideA, rowB += strideB) {
        if (std::memcmp(rowA, rowB, static_cast<std::size_t>(a->pixelWidth()) * 4) != 0) {
            return false;
        }
    }
    return true;
}

// An image of its own with the same pixels.
gfx::ImagePtr copyOf(const gfx::ImagePtr& image) {
    auto copy = gfx::Image::blank(image->pixelWidth(), image->pixelHeight(), image->scale());
    cairo_t* cr = cairo_create(copy->surface());
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

// The page images of the chapter on screen, as the screen renders them ("c0p2": chapter 0, page 2).
// Copies are kept, so that the screen may draw into its own bitmaps again.
struct PageImages {
    std::vector<std::pair<std::string, gfx::ImagePtr>> named;

    void addChapter(LookChapterViewController& screen) {
        for (std::int64_t i = 0; i < screen.totalPages(); ++i) {
            named.emplace_back("c" + std::to_string(screen.currentChapter) + "p" + std::to_string(i),
                               copyOf(screen.autoRead().pageImage(i)));
        }
    }
    std::string nameOf(const std::shared_ptr<const gfx::Image>& image) const {
        if (!image) {
            return "none";
        }
        for (const auto& [name, known] : named) {
            if (samePixels(std::const_pointer_cast<gfx::Image>(image), known)) {
                return name;
            }
        }
        return "?";
    }
};

// "index uncovered/covered" of the running curtain.
std::string curtainState(const LookChapterViewController& screen, const PageImages& images) {
    const auto& curtain = screen.autoRead().curtain();
    if (!curtain || !curtain->superview()) {
        return "no curtain";
    }
    return std::to_string(screen.currentPage()) + " " + images.nameOf(curtain->backgroundColor().pattern) +
           "/" + images.nameOf(curtain->currentWaterColor().pattern);
}

bool hudSaid(kit::HUDKind kind, const std::string& text) {
    for (const kit::HUDRecord& record : kit::HUD::history()) {
        if (record.kind == kind && record.text == text) {
            return true;
        }
    }
    return false;
}

// A chapter of the first service of about `pages` pages on a phone at the reading defaults.
FolderChapter chapterOf(int number, int paragraphs) {
    FolderChapter chapter = reader_support::webSearchChapters(number, paragraphs).back();
    return chapter;
}

const ui::Transition* transitionOn(ui::Layer& layer) {
    return dynamic_cast<const ui::Transition*>(
        layer.animationForKey(LookChapterViewController::kTransitionKey));
}

bool screenHeld() {
    return IdleTimerHold::holdCount() > 0 && ui::Application::shared().isIdleTimerDisabled();
}

// Where a running auto-read is interrupted: mid-pass, or with the next chapter pending.
struct StopPoint {
    const char* what;
    bool betweenChapters;
};
constexpr StopPoint kStopPoints[] = {{"mid-pass", false}, {"with the next chapter pending", true}};

class AutoRead : public ::testing::Test {
protected:
    static constexpr int kThreePages = 11;
    static constexpr int kOnePage = 1;

    void SetUp() override {
        m_delegate = std::make_shared<StateDelegate>();
        reader_support::readingDefaults();
        ns::UserDefaults::standard().setInteger("AutoReadSpeed", 10);
        kit::HUD::reset();
    }
    void TearDown() override {
        m_screen.reset();
        m_ui.reset();
        ns::UserDefaults::standard().removeObjectForKey("AutoReadSpeed");
        ui::Application::shared().setDelegate(nullptr);
        while (IdleTimerHold::holdCount() > 0) {
            IdleTimerHold::release();
        }
    }

    UiDriver& ui(const std::string& profile = "phone") {
        if (!m_ui) {
            m_ui = std::make_unique<UiDriver>(profile);
            // The driver starts the application afresh; the state goes in after it.
            ui::Application::shared().setDelegate(m_delegate);
        }
        return *m_ui;
    }

    // A folder book of chapters of the given paragraph counts, opened on its first chapter.
    LookChapterViewController& open(const std::vector<int>& paragraphs, FolderBook book = {}) {
        if (book.chapters.empty()) {
            for (std::size_t i = 0; i < paragraphs.size(); ++i) {
                book.chapters.push_back(chapterOf(static_cast<int>(i) + 1, paragraphs[i]));
            }
        }
        m_path = reader_support::writeFolder(book);
        // Every run starts on the first page, whatever an earlier reader of the book saved.
        reader_support::forgetBook(book);
        m_screen = reader_support::folderReader(book, m_path);
        ui().show(m_screen);
        ui().pump();
        return *m_screen;
    }

    bool autoReading() { return m_delegate->state.session().isAutoRead(); }

    // Auto-read started on a book of two three-page chapters and run for a second, or until the
    // first chapter's last pass is over and the next chapter is pending (the mode off between).
    bool startOnTwoChapters(bool untilTheNextChapterIsPending) {
        auto& screen = open({kThreePages, kThreePages});
        screen.openAutoRead();
        if (!untilTheNextChapterIsPending) {
            ui().wait(1);
            return true;
        }
        return runPass(screen) && runPass(screen) && !autoReading();
    }

    // Moves the clock until the curtain's line has passed its foot once.
    bool runPass(LookChapterViewController& screen) {
        auto curtain = screen.autoRead().curtain();
        if (!curtain) {
            return false;
        }
        std::int32_t last = curtain->aHeight;
        for (int i = 0; i < 400; ++i) {
            ui().wait(0.05);
            if (curtain->aHeight < last || !curtain->superview()) {
                return true;
            }
            last = curtain->aHeight;
        }
        return false;
    }

    std::shared_ptr<StateDelegate> m_delegate;
    std::unique_ptr<UiDriver> m_ui;
    std::shared_ptr<LookChapterViewController> m_screen;
    std::string m_path;
};

}  // namespace

TEST_F(AutoRead, ChaptersOfThreePages) {
    // The test book's chapters are cut as the other tests expect.
    auto& screen = open({kThreePages, kOnePage});
    EXPECT_EQ(screen.totalPages(), 3);
}

TEST_F(AutoRead, StartsAreRefusedOnOnePageAndOnTheLastPage) {
    auto& onePage = open({kOnePage, kThreePages});
    onePage.openAutoRead();
    EXPECT_TRUE(hudSaid(kit::HUDKind::Success, "此章就一页不用自动阅读"));
    EXPECT_FALSE(autoReading());
    EXPECT_FALSE(onePage.autoRead().curtain());

    kit::HUD::reset();
    auto& last = open({kThreePages});
    for (int i = 0; i < 2; ++i) {
        ui().wait(0.5);
        last.gotoNextPage();
    }
    ASSERT_EQ(last.currentPage(), 2);
    last.openAutoRead();
    EXPECT_TRUE(hudSaid(kit::HUDKind::Success, "最后一页不用自动阅读"));
    EXPECT_FALSE(autoReading());
    EXPECT_EQ(IdleTimerHold::holdCount(), 0);
}

TEST_F(AutoRead, PassAfterPassAcrossAChapter) {
    auto& screen = open({kThreePages, kThreePages, kThreePages});
    PageImages images;
    images.addChapter(screen);
    ASSERT_EQ(screen.currentPage(), 0);
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());

    screen.openAutoRead();
    EXPECT_TRUE(autoReading());
    EXPECT_TRUE(screenHeld());
    EXPECT_EQ(curtainState(screen, images), "1 c0p1/c0p0");
    EXPECT_EQ(images.nameOf(screen.autoRead().lastPageImage()), "c0p1");
    // Opening again while it runs changes nothing.
    screen.openAutoRead();
    EXPECT_EQ(screen.currentPage(), 1);

    ASSERT_TRUE(runPass(screen));
    EXPECT_EQ(curtainState(screen, images), "2 c0p2/c0p1");
    EXPECT_EQ(reader_support::pageText(screen), ns::toUtf16(screen.paginater()->stringOfPage(0)))
        << "the page under the curtain is not turned";

    // The chapter's last page has been uncovered: it is shown in place with the 0.3 s fade, and the
    // next chapter follows half a second later.
    ASSERT_TRUE(runPass(screen));
    EXPECT_EQ(curtainState(screen, images), "no curtain");
    EXPECT_FALSE(autoReading());
    EXPECT_TRUE(screenHeld()) << "between chapters the screen stays awake";
    EXPECT_EQ(screen.currentPage(), 2);
    EXPECT_EQ(reader_support::pageText(screen), ns::toUtf16(screen.paginater()->stringOfPage(2)));
    auto fade = transitionOn(screen.pageViewController()->view()->layer());
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->type, ui::TransitionType::Fade);
    EXPECT_EQ(fade->subtype, ui::TransitionSubtype::FromRight);
    EXPECT_DOUBLE_EQ(fade->duration, 0.3);
    EXPECT_EQ(fade->fillMode, ui::FillMode::Both);
    EXPECT_EQ(screen.currentChapter, 0);
    const auto lastPage = screen.pageOnScreen();
    ui().wait(0.3);
    EXPECT_EQ(screen.currentChapter, 0);
    ui().wait(0.25);
    EXPECT_EQ(screen.currentChapter, 1);
    images.addChapter(screen);
    // The title of the page that was on screen fades as the next chapter is asked for.
    auto titleFade = transitionOn(lastPage->chapterNameLabel()->layer());
    ASSERT_TRUE(titleFade);
    EXPECT_DOUBLE_EQ(titleFade->duration, 0.4);
    EXPECT_FALSE(titleFade->timingFunction);
    EXPECT_EQ(screen.pageOnScreen()->chapterNameLabel()->text(), "第2章");

    // The new chapter's first pass uncovers its page 0 over the last page read; the index stays 0.
    EXPECT_TRUE(autoReading());
    EXPECT_EQ(curtainState(screen, images), "0 c1p0/c0p2");
    std::set<const gfx::Image*> bitmaps;
    auto noteBitmaps = [&] {
        bitmaps.insert(screen.autoRead().curtain()->backgroundColor().pattern.get());
        bitmaps.insert(screen.autoRead().curtain()->currentWaterColor().pattern.get());
    };
    noteBitmaps();
    ASSERT_TRUE(runPass(screen));
    EXPECT_EQ(curtainState(screen, images), "1 c1p1/c1p0");
    noteBitmaps();
    ASSERT_TRUE(runPass(screen));
    EXPECT_EQ(curtainState(screen, images), "2 c1p2/c1p1");
    noteBitmaps();
    // Page ends draw into the bitmaps the curtain has let go of.
    EXPECT_LE(bitmaps.size(), 4u);
    ASSERT_TRUE(runPass(screen));
    EXPECT_EQ(curtainState(screen, images), "no curtain");
    EXPECT_EQ(screen.currentChapter, 1);
}

TEST_F(AutoRead, AStopShowsThePageBeingRead) {
    // Passes run before the stop, and the chapter and page it shows.
    struct Case {
        int passes;
        std::int64_t chapter;
        std::int64_t page;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 0, "during the first pass"},
        {1, 0, 1, "during the second pass"},
        {2, 1, 0, "during a new chapter's first pass: its page 0"},
        {3, 1, 0, "during a new chapter's second pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& screen = open({kThreePages, kThreePages});
        screen.openAutoRead();
        for (int i = 0; i < c.passes; ++i) {
            ASSERT_TRUE(runPass(screen));
            if (!screen.autoRead().curtain()->superview()) {
                ui().wait(0.55);
            }
        }
        ui().wait(1.0);
        // The panel's stop button.
        screen.menuViewShow();
        ASSERT_TRUE(screen.autoRead().panel());
        screen.autoRead().panel()->btnStop->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_FALSE(autoReading());
        EXPECT_FALSE(screen.autoRead().panel());
        EXPECT_FALSE(screen.autoRead().curtain()->superview());
        EXPECT_FALSE(screen.autoRead().lastPageImage());
        EXPECT_EQ(screen.currentChapter, c.chapter);
        EXPECT_EQ(screen.currentPage(), c.page);
        EXPECT_EQ(reader_support::pageText(screen),
                  ns::toUtf16(screen.paginater()->stringOfPage(static_cast<std::uint64_t>(c.page))));
        auto fade = transitionOn(screen.pageViewController()->view()->layer());
        ASSERT_TRUE(fade);
        EXPECT_DOUBLE_EQ(fade->duration, 0.3);
        EXPECT_FALSE(screenHeld());
        // Nothing runs on.
        ui().wait(5);
        EXPECT_EQ(screen.currentPage(), c.page);
        EXPECT_FALSE(autoReading());
        // Turning works again.
        ui().wait(0.5);
        screen.gotoNextPage();
        EXPECT_EQ(screen.currentPage(), c.page + 1);
    }
}

TEST_F(AutoRead, ThePanelPausesAndTheNextTapResumesAtTheNewSpeed) {
    ns::UserDefaults::standard().setInteger("AutoReadSpeed", 5);
    auto& screen = open({kThreePages});
    screen.openAutoRead();
    auto curtain = screen.autoRead().curtain();
    ui().wait(1.0);
    // Side turns do nothing while it runs.
    screen.gotoNextPage();
    screen.gotoLastPage();
    EXPECT_EQ(screen.currentPage(), 1);

    screen.menuViewShow();
    auto panel = screen.autoRead().panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->superview(), screen.view().get());
    EXPECT_FALSE(curtain->isAuto);
    EXPECT_TRUE(autoReading()) << "paused is still on";
    const std::int32_t line = curtain->aHeight;
    ui().wait(2.0);
    EXPECT_EQ(curtain->aHeight, line);
    EXPECT_DOUBLE_EQ(panel->frame().y(), 667 - AutoReadSettingView::kTravel);
    screen.gotoNextPage();
    screen.gotoLastPage();
    EXPECT_EQ(screen.currentPage(), 1);

    panel->btnAddSpeed->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    screen.menuViewShow();
    EXPECT_FALSE(screen.autoRead().panel());
    EXPECT_TRUE(curtain->isAuto);
    EXPECT_FLOAT_EQ(curtain->speed, AutoReadBookView::speedDivisor(6));
    ui().wait(1.0);
    EXPECT_GT(curtain->aHeight, line);
    EXPECT_TRUE(screenHeld());
}

TEST_F(AutoRead, AOnePageChapterIsShownWithoutACurtainAndTheBookEnds) {
    auto& screen = open({kThreePages, kOnePage, kThreePages, kOnePage});
    PageImages images;
    images.addChapter(screen);
    screen.openAutoRead();
    ASSERT_TRUE(runPass(screen));
    ASSERT_TRUE(runPass(screen));
    EXPECT_EQ(curtainState(screen, images), "no curtain");

    // The one-page chapter is shown and passed over half a second later.
    ui().wait(0.55);
    EXPECT_EQ(screen.currentChapter, 1);
    EXPECT_EQ(screen.totalPages(), 1);
    EXPECT_FALSE(autoReading());
    EXPECT_FALSE(screen.autoRead().curtain()->superview());
    EXPECT_TRUE(screenHeld());
    ui().wait(0.5);
    EXPECT_EQ(screen.currentChapter, 2);
    images.addChapter(screen);
    // The third chapter's curtain starts from the image kept from the first chapter.
    EXPECT_EQ(curtainState(screen, images), "0 c2p0/c0p2");

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(runPass(screen));
    }
    kit::HUD::reset();
    ui().wait(0.55);
    EXPECT_EQ(screen.currentChapter, 3);
    // The last chapter, of one page: the end of the book.
    auto shake = dynamic_cast<const ui::PropertyAnimation*>(screen.view()->layer().animationForKey("shake"));
    ASSERT_TRUE(shake);
    EXPECT_EQ(shake->keyPath, "transform.translation.y");
    EXPECT_TRUE(hudSaid(kit::HUDKind::Warning, "已到本书最终页"));
    EXPECT_TRUE(screen.autoRead().reachedEnd());
    EXPECT_FALSE(autoReading());
    EXPECT_FALSE(screenHeld());
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
    ui().wait(2);
    EXPECT_EQ(screen.currentChapter, 3);

    // A one-page chapter after a run that was not stopped: the kept image makes it the last page.
    kit::HUD::reset();
    screen.openAutoRead();
    EXPECT_TRUE(hudSaid(kit::HUDKind::Success, "最后一页不用自动阅读"));
    EXPECT_FALSE(autoReading());
}

TEST_F(AutoRead, TheNextFolderChapterOfEachKind) {
    const std::string longText = LookChapterViewController::kLongMissingText;
    const std::string shortText = LookChapterViewController::kShortMissingText;
    struct Case {
        const char* what;
        std::int64_t source;
        bool builtIn;
        std::optional<std::string> second;  // nothing: no file
        std::string shown;                  // the chapter text, or the HUD's error
    };
    auto gb = [](const std::string& text) { return *net::encodeText(text, net::TextEncoding::GB18030); };
    const Case cases[] = {
        {"no file", 1, false, std::nullopt, "此章节读取出错"},
        {"not the source's JSON", 1, false, "<html>", longText},
        {"SouGou without marks", 3, false, gb("正文"), longText},
        {"SouGou with an empty piece", 3, false, gb("{}}]}}]}"), shortText},
        {"SouGou's piece", 3, false, gb("{}}]}正文}]}"), "正文"},
        {"LeiDian's content as stored", 6, false, "{\"data\":{\"chapter\":[{\"content\":\"<b>甲</b>\"}]}}",
         "<b>甲</b>"},
        {"a built-in book's text", 2, true, "原样的正文", "原样的正文"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::HUD::reset();
        FolderBook book;
        book.source = c.source;
        book.builtIn = c.builtIn;
        const std::string first = c.source == 3 ? gb("{}}]}第一章的正文}]}")
                                  : c.builtIn   ? "第一章的正文"
                                                : reader_support::webSearchBody("第一章的正文");
        book.chapters = {{"第1章", first}, {"第2章", c.second.value_or("")}, {"第3章", first}};
        auto& screen = open({}, book);
        if (!c.second) {
            ns::FileManager::defaultManager().removeItem(
                BookFolder(Common::saveBookPath(m_path)).chapterPath(1));
        }
        ASSERT_EQ(screen.currentChapter, 0);
        screen.autoRead().nextChapter();
        if (!c.second) {
            EXPECT_TRUE(hudSaid(kit::HUDKind::Error, c.shown));
            EXPECT_EQ(screen.currentChapter, 0);
            EXPECT_EQ(screen.pageOnScreen()->chapterNameLabel()->text(), "第1章");
            EXPECT_FALSE(autoReading());
            continue;
        }
        EXPECT_EQ(screen.currentChapter, 1);
        EXPECT_EQ(screen.contentText(), ns::toUtf16(c.shown));
        EXPECT_EQ(screen.pageOnScreen()->chapterNameLabel()->text(), "第2章");
    }
}

TEST_F(AutoRead, AnUnreadableNextFileEndsItAndFreesTheScreen) {
    auto& screen = open({kThreePages, kThreePages});
    ns::FileManager::defaultManager().removeItem(BookFolder(Common::saveBookPath(m_path)).chapterPath(1));
    screen.openAutoRead();
    ASSERT_TRUE(runPass(screen));
    ASSERT_TRUE(runPass(screen));
    ui().wait(0.55);
    EXPECT_TRUE(hudSaid(kit::HUDKind::Error, "此章节读取出错"));
    EXPECT_EQ(screen.currentChapter, 0);
    EXPECT_EQ(screen.currentPage(), 2);
    EXPECT_FALSE(autoReading());
    EXPECT_FALSE(screenHeld());
}

// The way a reader starts it: the middle tap, the font panel, its "自动阅读" button; the next middle
// tap then brings the speed panel, not the bars.
TEST_F(AutoRead, TheFontPanelsButtonStartsItAndTheMiddleTapThenPausesIt) {
    auto& screen = open({kThreePages});
    screen.menuViewShow();
    screen.showMoreSettingView();
    ui().wait(0.5);
    ASSERT_TRUE(screen.menus().fontPanel());
    ASSERT_TRUE(ui().tapText("自动阅读"));
    ui().pump();
    EXPECT_TRUE(autoReading());
    ASSERT_TRUE(screen.autoRead().curtain());
    EXPECT_TRUE(screen.autoRead().curtain()->isAuto);
    ui().wait(0.5);
    screen.menuViewShow();
    EXPECT_FALSE(screen.autoRead().curtain()->isAuto);
    EXPECT_TRUE(screen.autoRead().panel());
    EXPECT_FALSE(screen.menus().topBar());
}

TEST_F(AutoRead, LeavingEndsItAndNothingRunsOn) {
    for (const StopPoint& c : kStopPoints) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startOnTwoChapters(c.betweenChapters));
        auto& screen = *m_screen;
        const std::int64_t page = screen.currentPage();
        screen.comeBackBeforeviewController();
        EXPECT_FALSE(autoReading());
        EXPECT_FALSE(screenHeld());
        EXPECT_FALSE(screen.autoRead().curtain()->isAuto);
        ui().wait(10);
        EXPECT_EQ(screen.currentChapter, 0);
        EXPECT_EQ(screen.currentPage(), page);
        EXPECT_FALSE(autoReading());

        // The next reader turns pages.
        auto& next = open({kThreePages});
        ui().wait(0.5);
        next.gotoNextPage();
        EXPECT_EQ(next.currentPage(), 1);
    }
}

TEST_F(AutoRead, TheBackgroundPausesItAndActivationResumesIt) {
    auto& screen = open({kThreePages});
    screen.openAutoRead();
    auto curtain = screen.autoRead().curtain();
    ui().wait(1);
    auto& center = ns::NotificationCenter::defaultCenter();
    center.post(ui::ApplicationDidEnterBackgroundNotification);
    ui().pump();
    EXPECT_FALSE(curtain->isAuto);
    EXPECT_TRUE(autoReading());
    const std::int32_t line = curtain->aHeight;
    ui().wait(1);
    EXPECT_EQ(curtain->aHeight, line);
    center.post(ui::ApplicationDidBecomeActiveNotification);
    ui().pump();
    ui().wait(1);
    EXPECT_GT(curtain->aHeight, line);

    // Paused by the panel, it stays paused after activation.
    screen.menuViewShow();
    center.post(ui::ApplicationDidEnterBackgroundNotification);
    center.post(ui::ApplicationDidBecomeActiveNotification);
    ui().pump();
    EXPECT_FALSE(curtain->isAuto);
}

TEST_F(AutoRead, APadRotationStopsIt) {
    ui("pad");
    auto& screen = open({kThreePages, kThreePages});
    m_delegate->state.session().setCurrentviewType(ViewType::Reader);
    ASSERT_GT(screen.totalPages(), 1);
    screen.openAutoRead();
    // The curtain ends at the top of the pad's 90-point band.
    EXPECT_DOUBLE_EQ(screen.autoRead().curtain()->frame().maxY(), 1024 - 90);
    ui().wait(1);
    ns::NotificationCenter::defaultCenter().post(ui::ApplicationDidChangeStatusBarOrientationNotification);
    ui().pump();
    EXPECT_FALSE(autoReading());
    EXPECT_FALSE(screen.autoRead().curtain()->superview());
    EXPECT_EQ(screen.currentPage(), 0);
    EXPECT_FALSE(screenHeld());
}

TEST_F(AutoRead, AFrameMidPassShowsBothPagesAndTheLine) {
    auto& screen = open({kThreePages});
    screen.openAutoRead();
    auto curtain = screen.autoRead().curtain();
    EXPECT_DOUBLE_EQ(curtain->frame().maxY(), 667 - 50);
    ui().wait(1.5);
    curtain->autoReadSuspended();
    const double line = curtain->lineY();
    ASSERT_GT(line, 100);
    ASSERT_LT(line, 500);
    auto next = screen.autoRead().pageImage(1);
    auto read = screen.autoRead().pageImage(0);
    // Without the brightness overlay's tint (alpha 0) the frame shows the images as they are.
    auto frame = ui().render(*screen.view());
    const gfx::Point origin = curtain->frame().origin;
    int above = 0, below = 0, checked = 0;
    for (double y = 30; y < curtain->frame().height() - 10; y += 7) {
        for (double x = 5; x < curtain->frame().width(); x += 11) {
            if (std::abs(y - line) < 8) {
                continue;
            }
            const gfx::Color shown = UiDriver::pixelAt(frame, {origin.x + x, origin.y + y});
            const gfx::Color expected = UiDriver::pixelAt(y < line ? next : read, {x, y});
            const gfx::Color other = UiDriver::pixelAt(y < line ? read : next, {x, y});
            if (UiDriver::near(expected, other)) {
                continue;
            }
            ++checked;
            (y < line ? above : below) += UiDriver::near(shown, expected) ? 1 : 0;
        }
    }
    ASSERT_GT(checked, 50);
    EXPECT_GT(above + below, checked * 95 / 100);
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    // The shadow at the line darkens the page.
    const gfx::Point at{origin.x + 5, origin.y + line + 1};
    const gfx::Color shadow = UiDriver::pixelAt(frame, at);
    const gfx::Color page = UiDriver::pixelAt(read, {5, line + 1});
    EXPECT_FALSE(UiDriver::near(shadow, page, 0.01));
}

TEST_F(AutoRead, AViewDroppedWhileCoveredEndsItAndComesBackWithoutIt) {
    for (const StopPoint& c : kStopPoints) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startOnTwoChapters(c.betweenChapters));
        auto& screen = *m_screen;
        const std::int64_t page = screen.currentPage();
        screen.presentViewController(std::make_shared<ui::ViewController>(), false);
        ui::ViewController::sendMemoryWarning();
        ASSERT_TRUE(screen.viewDropped());
        EXPECT_FALSE(autoReading());
        EXPECT_FALSE(screenHeld());
        EXPECT_FALSE(screen.autoRead().curtain());
        ui().wait(10);
        EXPECT_TRUE(screen.viewDropped()) << "nothing ran on";
        EXPECT_EQ(screen.currentChapter, 0);

        screen.dismissViewController(false);
        ui().pump();
        EXPECT_EQ(screen.currentChapter, 0);
        EXPECT_EQ(screen.currentPage(), page);
        EXPECT_FALSE(screen.autoRead().curtain());
        EXPECT_FALSE(autoReading());
        ui().wait(0.5);
        screen.gotoLastPage();
        EXPECT_EQ(screen.currentPage(), page - 1) << "pages turn again";
    }
}

TEST_F(AutoRead, TheEndOfChapterPromptAndTheOtherClosings) {
    auto& screen = open({kThreePages, kThreePages});

    // The prompt: "好的" asks for the next chapter half a second later; "不了" lets the screen lock.
    screen.autoRead().alertNextChapter();
    auto alert = screen.autoRead().nextChapterAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(screen.autoRead().alertShown());
    EXPECT_EQ(alert->title(), "本章自动阅读结束");
    EXPECT_EQ(alert->message(), "是否对下一章进行自动阅读");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "不了");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "好的");
    screen.autoRead().alertNextChapter();
    EXPECT_EQ(screen.autoRead().nextChapterAlert(), alert) << "one prompt at a time";
    alert->onClick(1);
    EXPECT_FALSE(screen.autoRead().alertShown());
    EXPECT_TRUE(hudSaid(kit::HUDKind::Spinner, LookChapterViewController::kLoadingText));
    ui().wait(0.55);
    EXPECT_EQ(screen.currentChapter, 1);
    EXPECT_TRUE(autoReading());
    EXPECT_TRUE(screenHeld());
    screen.autoRead().alertNextChapter();
    screen.autoRead().nextChapterAlert()->onClick(0);
    EXPECT_FALSE(screen.autoRead().alertShown());
    EXPECT_FALSE(screenHeld());

    // Closing "complete" reloads the chapter at its last page and leaves the mode.
    ASSERT_TRUE(autoReading());
    screen.autoRead().endClose();
    EXPECT_FALSE(autoReading());
    EXPECT_TRUE(screen.menus().isHidden());
    EXPECT_EQ(screen.currentChapter, 1);
    EXPECT_EQ(screen.currentPage(), screen.totalPages() - 1);
    EXPECT_EQ(
        reader_support::pageText(screen),
        ns::toUtf16(screen.paginater()->stringOfPage(static_cast<std::uint64_t>(screen.totalPages() - 1))));
}

TEST_F(AutoRead, TapsOnTheCurtain) {
    auto& screen = open({kThreePages});
    screen.openAutoRead();
    auto curtain = screen.autoRead().curtain();
    ui().wait(0.5);
    // The outer thirds turn no page, running or paused.
    auto sideTaps = [&] {
        ui().tap({340, 300});
        ui().wait(0.4);
        ui().tap({30, 300});
        ui().wait(0.4);
    };
    sideTaps();
    EXPECT_EQ(screen.currentPage(), 1);
    EXPECT_TRUE(curtain->isAuto);

    // The middle pauses and brings up the panel.
    ui().tap({187, 300});
    ui().wait(0.5);
    auto panel = screen.autoRead().panel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(curtain->isAuto);
    sideTaps();
    EXPECT_EQ(screen.currentPage(), 1);
    EXPECT_EQ(screen.autoRead().panel(), panel);

    // Its stop button shows the page being read.
    const gfx::Rect button = panel->btnStop->frame();
    ui().tap({panel->frame().x() + button.midX(), panel->frame().y() + button.midY()});
    ui().wait(0.5);
    EXPECT_FALSE(autoReading());
    EXPECT_EQ(screen.currentPage(), 0);
    EXPECT_FALSE(curtain->superview());
}

TEST_F(AutoRead, AnEmptyCatalogueIsTheEndOfTheBook) {
    auto& screen = open({kThreePages});
    // An online book whose catalogue holds nothing.
    screen.isLocalBookReading = false;
    screen.bookDetailSubDict.clear();
    screen.autoRead().readNextChapterOrEnd();
    EXPECT_TRUE(hudSaid(kit::HUDKind::Warning, "已到本书最终页"));
    EXPECT_TRUE(screen.autoRead().reachedEnd());
    ui().wait(1);
    EXPECT_EQ(screen.currentChapter, 0);
}
