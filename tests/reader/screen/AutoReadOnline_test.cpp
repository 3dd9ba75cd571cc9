// Auto-read of an online book against the stand-in services: the next chapter asked of each source
// as a chapter change asks it, answers of every kind with what is put back when they fail, a late
// answer after leaving, and a whole run driven by the clock from a chapter's first page into the next.
#include <gtest/gtest.h>

#include "core/AppSession.h"
#include "core/Common.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "reader/AutoReadBookView.h"
#include "reader/AutoReadSettingView.h"
#include "reader/PageReadingViewController.h"
#include "sources/download/EngineFixture.h"
#include "sources/download/IdleTimerHold.h"
#include "sources/requests/ChapterModel.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

using services::FaultKind;

const std::u16string kShort = ns::toUtf16(LookChapterViewController::kShortMissingText);

// The title of catalogue entry `index` as the page shows it.
std::string titleAt(const LookChapterViewController& screen, std::size_t index) {
    const ChapterListItem& item = screen.bookDetailSubDict[index];
    if (const auto* dict = std::get_if<ns::Value>(&item)) {
        return (*dict)["text"].stringValue();
    }
    return std::get<std::shared_ptr<ChapterEntry>>(item)->chapterName;
}

void setReachable(bool reachable) {
    ns::DeviceProfile profile = ns::DeviceProfile::current();
    profile.reachability = reachable ? ns::ReachabilityKind::WiFi : ns::ReachabilityKind::None;
    ns::DeviceProfile::setCurrent(profile);
}

std::optional<kit::HUDRecord> lastHud(kit::HUDKind kind) {
    std::optional<kit::HUDRecord> found;
    for (const kit::HUDRecord& record : kit::HUD::history()) {
        if (record.kind == kind) {
            found = record;
        }
    }
    return found;
}

class AutoReadOnline : public EngineTest {
protected:
    void TearDown() override {
        if (m_screen) {
            m_screen->comeBackBeforeviewController();
        }
        m_screen.reset();
        m_navigation.reset();
        m_ui.reset();
        ns::UserDefaults::standard().removeObjectForKey("AutoReadSpeed");
        EngineTest::TearDown();
    }

    UiDriver& ui() {
        if (!m_ui) {
            m_ui = std::make_unique<UiDriver>("phone");
            // The driver starts the application afresh; the delegate goes back in after it.
            ui::Application::shared().setDelegate(delegate);
        }
        return *m_ui;
    }

    bool autoReading() { return AppState::current() && AppState::current()->session().isAutoRead(); }

    // The book of `source` pushed over a catalogue screen in the driver's window, opened at `index`
    // and waited for; `beforeLoad` runs before the chapter is asked for.
    LookChapterViewController* open(int source,
                                    std::int64_t index,
                                    services::FixedBook which = services::FixedBook::Standard) {
        const services::SampleBook& book = stub().library().fixed(source, which);
        auto catalogue = download_support::fetchCatalogue(book);
        if (!catalogue) {
            return nullptr;
        }
        reader_support::readingDefaults();
        ns::UserDefaults::standard().setInteger("AutoReadSpeed", 10);
        kit::HUD::reset();
        if (m_screen) {
            m_screen->comeBackBeforeviewController();
        }
        m_screen = reader_support::onlineReader(stub().library(), book, *catalogue, index);
        m_navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        ui().show(m_navigation);
        m_navigation->pushViewController(m_screen, false);
        if (!download_support::runUntil([&] { return m_screen->pageOnScreen() && !kit::HUD::isVisible(); })) {
            return nullptr;
        }
        ui().pump();
        return m_screen.get();
    }

    // Waits until the next chapter's answer has been taken (a curtain, a page of one chapter, or a
    // message).
    bool waitForAnswer(const LookChapterViewController& screen, std::int64_t before) {
        return download_support::runUntil([&] {
            auto hud = kit::HUD::current();
            const bool message = hud && (hud->kind == kit::HUDKind::Error);
            return message || (!kit::HUD::isVisible() && screen.currentChapter != before &&
                               screen.pageOnScreen()->chapterNameLabel()->text() != titleAt(screen, 2));
        });
    }

    std::unique_ptr<UiDriver> m_ui;
    std::shared_ptr<ui::NavigationController> m_navigation;
    std::shared_ptr<LookChapterViewController> m_screen;
};

}  // namespace

TEST_F(AutoReadOnline, EachSourceAsksForTheNextChapterAsAChapterChangeDoes) {
    for (int source : services::kSources) {
        SCOPED_TRACE(source);
        stub().reset();
        LookChapterViewController* screen = open(source, 2);
        ASSERT_TRUE(screen);
        const std::size_t asked = stub().requests().all().size();
        screen->autoRead().nextChapter();
        // Touches stay allowed while the first service answers.
        auto loading = lastHud(kit::HUDKind::Spinner);
        ASSERT_TRUE(loading);
        EXPECT_EQ(loading->text, LookChapterViewController::kLoadingText);
        EXPECT_EQ(loading->mask, source == 1 ? kit::HUDMask::None : kit::HUDMask::Clear);
        ASSERT_TRUE(waitForAnswer(*screen, 2));
        EXPECT_FALSE(lastHud(kit::HUDKind::Error));
        EXPECT_EQ(screen->currentChapter, 3);
        EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), titleAt(*screen, 3));
        EXPECT_EQ(screen->currentPage(), 0);
        EXPECT_NE(screen->contentText(), kShort);
        ASSERT_GT(screen->totalPages(), 1);
        EXPECT_TRUE(autoReading());
        ASSERT_TRUE(screen->autoRead().curtain());
        EXPECT_TRUE(screen->autoRead().curtain()->isAuto);
        EXPECT_EQ(stub().requests().all().size(), asked + 1);
        const services::RecordedRequest sent = stub().requests().all().back();
        if (source == 6) {
            EXPECT_EQ(sent.header("Connection").value_or(""), "keep-alive");
        }
        // The screen's own chapter change would have asked for the same address.
        screen->closeAutoRead();
        ui().wait(0.5);
        screen->gotoLastChapter();
        ASSERT_TRUE(download_support::runUntil(
            [&] { return screen->currentChapter == 2 && !kit::HUD::isVisible(); }));
        screen->gotoNextChapter();
        ASSERT_TRUE(download_support::runUntil(
            [&] { return screen->currentChapter == 3 && !kit::HUD::isVisible(); }));
        const services::RecordedRequest changed = stub().requests().all().back();
        // (ZhuiShu's key and time stamp differ from request to request.)
        const auto cut = [&](const std::string& target) {
            return source == 5 ? target.substr(0, target.find("?k=")) : target;
        };
        EXPECT_EQ(changed.role, sent.role);
        EXPECT_EQ(cut(changed.target), cut(sent.target));
    }
}

TEST_F(AutoReadOnline, AnswersThatGiveNoChapterPutBackTheChapterShown) {
    struct Case {
        const char* what;
        int source;
        services::Fault fault;
        bool reachable;
        std::optional<std::string> error;  // nothing: the short missing-chapter text is shown
    };
    const services::Fault truncate{FaultKind::Truncate, std::nullopt, 0, std::size_t{10}};
    auto body = [](std::string text) {
        return services::Fault{FaultKind::Body, 200, 0, std::nullopt, std::move(text)};
    };
    const std::vector<Case> cases = {
        {"transport failure, network up", 4, truncate, true, "抱歉，此书发生未知错误"},
        {"transport failure, network down", 1, truncate, false, "请检查您的网络"},
        {"first service: not JSON", 1, body("<html>"), true, "数据解析错误，请稍后再试"},
        {"first service: an empty object", 1, body("{}"), true, "数据解析错误，请稍后再试"},
        {"SouGou: no marks", 3, body("没有标记"), true, "数据解析错误，请稍后再试"},
        {"YiSou: not UTF-8", 4, services::Fault{FaultKind::Garble}, true, "数据解析错误，请稍后再试"},
        {"YiSou: an empty object", 4, body("{}"), true, std::nullopt},
        {"ZhuiShu: an empty object", 5, body("{}"), true, std::nullopt},
        {"ZhuiShu: not JSON", 5, body("<html>"), true, std::nullopt},
        {"LeiDian: an empty object", 6, body("{}"), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub().reset();
        setReachable(true);
        LookChapterViewController* screen = open(c.source, 2);
        ASSERT_TRUE(screen);
        const std::u16string shown = reader_support::pageText(*screen);
        const ns::Value record = screen->chapter;
        // The next request is the chapter's.
        stub().faults().failNext(1, c.fault);
        setReachable(c.reachable);
        screen->autoRead().nextChapter();
        if (!c.error) {
            ASSERT_TRUE(download_support::runUntil([&] { return screen->contentText() == kShort; }));
            EXPECT_EQ(screen->currentChapter, 3);
            EXPECT_EQ(screen->totalPages(), 1);
            EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), titleAt(*screen, 3));
            continue;
        }
        ASSERT_TRUE(download_support::runUntil([&] { return lastHud(kit::HUDKind::Error).has_value(); }));
        EXPECT_EQ(lastHud(kit::HUDKind::Error)->text, *c.error);
        EXPECT_EQ(screen->currentChapter, 2);
        EXPECT_EQ(screen->chapter, record);
        if (c.source != 1) {
            EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), titleAt(*screen, 2));
        }
        EXPECT_EQ(reader_support::pageText(*screen), shown);
        EXPECT_FALSE(autoReading());
        EXPECT_TRUE(screen->menus().isHidden());
        EXPECT_EQ(IdleTimerHold::holdCount(), 0);
    }
    setReachable(true);
}

TEST_F(AutoReadOnline, ALateAnswerAfterLeavingChangesNothing) {
    LookChapterViewController* screen = open(5, 2);
    ASSERT_TRUE(screen);
    const std::u16string shown = reader_support::pageText(*screen);
    stub().faults().failNext(1, {FaultKind::Delay, std::nullopt, 0.5});
    screen->autoRead().nextChapter();
    screen->comeBackBeforeviewController();
    // What leaving keeps names the chapter on screen.
    EXPECT_EQ(screen->currentChapter, 2);
    download_support::runUntil([] { return false; }, 1.5);
    EXPECT_EQ(screen->currentChapter, 2);
    EXPECT_EQ(reader_support::pageText(*screen), shown);
    EXPECT_FALSE(autoReading());
    EXPECT_FALSE(screen->autoRead().curtain());
    EXPECT_EQ(IdleTimerHold::holdCount(), 0);
}

TEST_F(AutoReadOnline, ARunFromAChaptersFirstPageIntoTheNextAndAStop) {
    LookChapterViewController* screen = open(4, 0, services::FixedBook::Small);
    ASSERT_TRUE(screen);
    const std::int64_t pages = screen->totalPages();
    ASSERT_GE(pages, 2);
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
    screen->openAutoRead();
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    // The pages are uncovered in order, each in one pass of the line (617 points at 166.7 a second).
    for (std::int64_t page = 1; page < pages; ++page) {
        EXPECT_EQ(screen->currentPage(), page);
        auto curtain = screen->autoRead().curtain();
        double waited = 0;
        for (std::int32_t line = curtain->aHeight; waited < 10; waited += 0.05) {
            ui().wait(0.05);
            if (curtain->aHeight < line || !curtain->superview()) {
                break;
            }
            line = curtain->aHeight;
            EXPECT_EQ(screen->currentPage(), page);
        }
        EXPECT_NEAR(waited, 3.7, 0.1);
    }
    // The last page is shown, and the next chapter is asked for half a second later, without a tap.
    EXPECT_FALSE(autoReading());
    EXPECT_EQ(screen->currentPage(), pages - 1);
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    ui().wait(0.5);
    ASSERT_TRUE(download_support::runUntil([&] { return autoReading(); }));
    EXPECT_EQ(screen->currentChapter, 1);
    EXPECT_EQ(screen->currentPage(), 0);
    ASSERT_GT(screen->totalPages(), 1);
    ui().wait(4.0);
    EXPECT_EQ(screen->currentPage(), 1);

    // The panel's stop shows the page being read, and the screen may lock again.
    ui().wait(1.0);
    screen->menuViewShow();
    ASSERT_TRUE(screen->autoRead().panel());
    screen->autoRead().panel()->btnStop->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(screen->currentPage(), 0);
    EXPECT_EQ(reader_support::pageText(*screen), ns::toUtf16(screen->paginater()->stringOfPage(0)));
    EXPECT_FALSE(autoReading());
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
}
