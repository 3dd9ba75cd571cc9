// An online book in the reading screen against the stand-in services: each source's first load and
// chapter change as the service received them, answers of every kind, failures with their undo and
// retry, and the one-request-in-flight rule when answers come late or out of order.
#include <gtest/gtest.h>

#include <functional>

#include "core/Common.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "reader/PageReadingViewController.h"
#include "sources/requests/BookDetailModel.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/ChapterRequests.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/LeiDianDetailModel.h"
#include "sources/requests/SourceTable.h"
#include "sources/requests/YiSouBookDetailModel.h"
#include "support/DownloadBooks.h"
#include "support/ReaderOpeners.h"
#include "support/RunLoopWait.h"
#include "support/ServicesFixture.h"

namespace {

using services::FaultKind;
using services::ServiceRole;
using testsupport::runUntil;

const std::u16string kShort = ns::toUtf16(LookChapterViewController::kShortMissingText);

ServiceRole chapterRole(int source) {
    switch (source) {
        case 1:
            return ServiceRole::WebSearch;
        case 3:
            return ServiceRole::SouGou;
        case 4:
            return ServiceRole::YiSou;
        case 5:
            return ServiceRole::ZhuiShuChapter;
        default:
            return ServiceRole::LeiDian;
    }
}

// A failed chapter change names the network when there is none, else an unknown fault.
std::string kTransportMessage() {
    return Common::checkNetworkType() ? "发生未知错误请重试!" : "请检查您的网络";
}

// What the service should have received for chapter `index` of the screen's catalogue: the path
// and query the chapter request builder makes from the record and the book's ids. (ZhuiShu's key and
// time stamp are left out: the key is drawn and the time is the second of sending.)
std::string expectedTarget(const LookChapterViewController& screen, int source, std::size_t index) {
    net::HttpRequest request;
    if (source == 1) {
        request = ChapterRequests::webSearchRequest(std::get<ns::Value>(screen.bookDetailSubDict[index]));
    } else {
        const auto& entry = std::get<std::shared_ptr<ChapterEntry>>(screen.bookDetailSubDict[index]);
        std::string first, second;
        if (source == 3) {
            first = std::get<std::shared_ptr<BookDetailModel>>(screen.detailRecord)->bookID;
            second = std::get<std::shared_ptr<BookDetailModel>>(screen.detailRecord)->bookMD;
        } else if (source == 4) {
            first =
                std::get<std::shared_ptr<YiSouBookDetailModel>>(screen.detailRecord)->bookGID.value_or("");
            second =
                std::get<std::shared_ptr<YiSouBookDetailModel>>(screen.detailRecord)->bookNID.value_or("");
        } else if (source == 6) {
            first = std::get<std::shared_ptr<LeiDianDetailModel>>(screen.detailRecord)->bookLeiDianID;
        }
        request = sourceInfo(source)->chapterRequest(entry.get(), first, second);
    }
    std::string target = request.url() ? request.url()->pathAndQuery() : "";
    if (source == 5) {
        target = target.substr(0, target.find("?k="));
    }
    return target;
}

class OnlineBook : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        reader_support::readingDefaults();
        kit::HUD::reset();
    }

    // The book's screen pushed on a navigation stack over a catalogue screen, opened at `index`.
    // `beforeLoad` runs once the catalogue is in, before the chapter is asked for.
    std::shared_ptr<LookChapterViewController> open(int source,
                                                    std::int64_t index = 0,
                                                    const std::function<void()>& beforeLoad = {}) {
        const services::FixedBook which = services::FixedBook::Standard;
        const services::SampleBook& book = stub().library().fixed(source, which);
        auto catalogue = download_support::fetchCatalogue(book);
        EXPECT_TRUE(catalogue);
        if (!catalogue) {
            return nullptr;
        }
        auto screen = reader_support::onlineReader(stub().library(), book, *catalogue, index);
        if (beforeLoad) {
            beforeLoad();
        }
        screen->setFirstLoadTimeout(m_firstLoadTimeout);
        m_navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        m_navigation->pushViewController(screen, false);
        screen->view();
        return screen;
    }

    bool waitForPage(const LookChapterViewController& screen) {
        return runUntil([&] { return screen.pageOnScreen() != nullptr && !kit::HUD::isVisible(); });
    }

    std::shared_ptr<ui::NavigationController> m_navigation;
    // The first load's time-out of the screens `open` makes.
    double m_firstLoadTimeout = LookChapterViewController::kFirstLoadTimeout;
};

}  // namespace

TEST_F(OnlineBook, EachSourceOpensAndChangesChapterAsTheServiceReceivedIt) {
    for (int source : {1, 3, 4, 5, 6}) {
        SCOPED_TRACE(source);
        stub().reset();
        auto screen = open(source, 2);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitForPage(*screen));
        EXPECT_EQ(screen->currentChapter, 2);
        EXPECT_FALSE(screen->contentText().empty());
        EXPECT_NE(screen->contentText(), kShort);
        EXPECT_EQ(reader_support::pageText(*screen), ns::toUtf16(screen->paginater()->stringOfPage(0)));

        auto first = stub().requests().last(chapterRole(source));
        ASSERT_TRUE(first);
        EXPECT_EQ(source == 5 ? first->target.substr(0, first->target.find("?k=")) : first->target,
                  expectedTarget(*screen, source, 2));
        if (source == 6) {
            // The first load sends the book-level header set, the change the lower-case one.
            EXPECT_EQ(first->header("Connection").value_or(""), "Keep-Alive");
        }

        screen->gotoNextChapter();
        ASSERT_TRUE(runUntil([&] { return screen->onLineLookChapter() == 1; }));
        EXPECT_EQ(screen->currentChapter, 3);
        EXPECT_EQ(screen->currentPage(), 0);
        auto change = stub().requests().last(chapterRole(source));
        ASSERT_TRUE(change);
        EXPECT_EQ(source == 5 ? change->target.substr(0, change->target.find("?k=")) : change->target,
                  expectedTarget(*screen, source, 3));
        EXPECT_NE(change->target, first->target);
        if (source == 6) {
            EXPECT_EQ(change->header("Connection").value_or(""), "keep-alive");
        }
        // The page names the new chapter.
        const std::string title = screen->pageOnScreen()->chapterNameLabel()->text();
        EXPECT_FALSE(title.empty());
        EXPECT_EQ(title,
                  source == 1
                      ? screen->chapter["text"].stringValue()
                      : std::get<std::shared_ptr<ChapterEntry>>(screen->bookDetailSubDict[3])->chapterName);
    }
}

TEST_F(OnlineBook, AnswersOfEveryKind) {
    struct Case {
        const char* what;
        int source;
        std::string body;
        std::optional<std::u16string> text;  // nothing: a parse error
    };
    const std::vector<Case> cases = {
        {"first service: <p /> gives two breaks", 1, reader_support::webSearchBody("甲<p />乙"),
         u"甲\n\r    \n\r    乙"},
        {"first service: empty content", 1, reader_support::webSearchBody(""), kShort},
        {"first service: not JSON", 1, "<html>", std::nullopt},
        {"first service: another JSON shape", 1, "[1,2,3]", kShort},
        {"YiSou: empty content", 4, "{\"content\":\"\"}", kShort},
        {"YiSou: not JSON", 4, "oops", std::nullopt},
        {"ZhuiShu: <br> dropped without a break", 5, "{\"chapter\":{\"body\":\"甲<br>乙\"}}", u"\n    甲乙"},
        {"ZhuiShu: chapter is a list", 5, "{\"chapter\":[]}", kShort},
        {"LeiDian: empty chapter list", 6, "{\"data\":{\"chapter\":[]}}", kShort},
        {"LeiDian: used as received", 6, "{\"data\":{\"chapter\":[{\"content\":\"<b>甲</b>\"}]}}",
         u"<b>甲</b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub().reset();
        kit::HUD::reset();
        auto screen = open(c.source, 0, [&] {
            stub().faults().failNext(1, {FaultKind::Body, 200, 0, std::nullopt, c.body},
                                     chapterRole(c.source));
        });
        ASSERT_TRUE(screen);
        if (c.text) {
            ASSERT_TRUE(waitForPage(*screen));
            EXPECT_EQ(screen->contentText(), *c.text);
            continue;
        }
        ASSERT_TRUE(runUntil(
            [&] { return kit::HUD::current() && kit::HUD::current()->text == "数据解析错误，请稍后再试"; }));
        EXPECT_FALSE(screen->pageOnScreen());
        ASSERT_TRUE(runUntil([&] { return screen->hasLeft(); }, 60));
    }
}

TEST_F(OnlineBook, SouGouAnswersAreCutAtTheirMarks) {
    const std::string body = "{\"a\":1}}]}正文在此}]}尾巴";
    auto screen = open(3, 0, [&] {
        stub().faults().failNext(
            1, {FaultKind::Body, 200, 0, std::nullopt, *net::encodeText(body, net::TextEncoding::GB18030)},
            ServiceRole::SouGou);
    });
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_EQ(screen->contentText(), u"正文在此");
}

TEST_F(OnlineBook, AFailedFirstLoadOffersTheRetry) {
    // "返回" leaves the screen; "刷新" asks again and shows the chapter.
    // (No window shows the alert here; its button's action is what the tap would run.)
    for (const int button : {0, 1}) {
        SCOPED_TRACE(button);
        stub().reset();
        kit::HUD::reset();
        auto screen = open(4, 0, [&] {
            stub().faults().failNext(1, {FaultKind::Status, 500}, ServiceRole::YiSou);
        });
        ASSERT_TRUE(runUntil([&] { return screen->retryAlert() != nullptr; }, 60));
        EXPECT_EQ(screen->retryAlert()->title(), "提示");
        EXPECT_EQ(screen->retryAlert()->message(), "本章加载失败是否重试?");
        EXPECT_EQ(screen->retryAlert()->tag(), LookChapterViewController::kRetryAlertTag);
        EXPECT_EQ(screen->retryAlert()->buttonTitleAtIndex(0), "返回");
        EXPECT_EQ(screen->retryAlert()->buttonTitleAtIndex(1), "刷新");
        EXPECT_FALSE(screen->pageOnScreen());
        // Held while its click runs, as a tapped alert holds itself.
        auto alert = screen->retryAlert();
        alert->onClick(button);
        if (button == 0) {
            EXPECT_TRUE(screen->hasLeft());
            EXPECT_NE(m_navigation->topViewController(), screen.get());
            EXPECT_FALSE(screen->retryAlert());
            EXPECT_FALSE(kit::HUD::isVisible());
        } else {
            ASSERT_TRUE(waitForPage(*screen));
            EXPECT_NE(screen->contentText(), kShort);
            EXPECT_FALSE(screen->hasLeft());
        }
    }
}

// A first load that fails says why only when it knows: no connection, or a time-out (the screen's
// time-out shortened here from its 10 s, the answer held back longer); a server's error leaves the
// waiting HUD up. The retry alert follows in every case, and its "刷新" then shows the chapter.
TEST_F(OnlineBook, AFailedFirstLoadSaysWhyWhenItKnows) {
    struct Case {
        const char* what;
        services::Fault fault;
        bool reachable;
        std::optional<std::string> error;  // the error HUD's text, if any
        double timeout = LookChapterViewController::kFirstLoadTimeout;
    };
    const std::vector<Case> cases = {
        {"no connection", {FaultKind::Truncate, std::nullopt, 0, std::size_t{10}}, false, "请检查您的网络"},
        {"server error", {FaultKind::Status, 500}, true, std::nullopt},
        {"time-out", {FaultKind::Delay, std::nullopt, 10.0}, true, "请求超时!", 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub().reset();
        kit::HUD::reset();
        m_firstLoadTimeout = c.timeout;
        auto screen = open(4, 0, [&] {
            stub().faults().failNext(1, c.fault, ServiceRole::YiSou);
            ns::DeviceProfile profile = ns::DeviceProfile::current();
            profile.reachability = c.reachable ? ns::ReachabilityKind::WiFi : ns::ReachabilityKind::None;
            ns::DeviceProfile::setCurrent(profile);
        });
        ASSERT_TRUE(runUntil([&] { return screen->retryAlert() != nullptr; }, 60));
        std::optional<std::string> error;
        for (const kit::HUDRecord& record : kit::HUD::history()) {
            if (record.kind == kit::HUDKind::Error) {
                error = record.text;
            }
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(screen->retryAlert()->message(), "本章加载失败是否重试?");
        if (!c.error) {
            EXPECT_TRUE(kit::HUD::isVisible());
        }
        ns::DeviceProfile profile = ns::DeviceProfile::current();
        profile.reachability = ns::ReachabilityKind::WiFi;
        ns::DeviceProfile::setCurrent(profile);
        // (An offline device sent nothing, so its fault is still waiting.)
        stub().faults().clear();
        // The retry is not about time: on a busy machine its answer may take longer than the
        // shortened limit.
        screen->setFirstLoadTimeout(LookChapterViewController::kFirstLoadTimeout);
        auto alert = screen->retryAlert();
        alert->onClick(1);
        ASSERT_TRUE(waitForPage(*screen));
        EXPECT_NE(screen->contentText(), kShort);
    }
}

TEST_F(OnlineBook, AFailedChangePutsBackTheChapterOnDisplay) {
    struct Case {
        const char* what;
        services::Fault fault;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"transport failure", {FaultKind::Truncate, std::nullopt, 0, std::size_t{10}}, kTransportMessage()},
        {"unparsable answer",
         {FaultKind::Body, 200, 0, std::nullopt, "not json"},
         "数据解析错误，请稍后再试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub().reset();
        kit::HUD::reset();
        auto screen = open(1, 4);
        ASSERT_TRUE(waitForPage(*screen));
        const ns::Value shown = screen->chapter;
        stub().faults().failNext(1, c.fault, ServiceRole::WebSearch);
        screen->gotoNextChapter();
        ASSERT_TRUE(runUntil([&] { return kit::HUD::current() && kit::HUD::current()->text == c.message; }));
        EXPECT_EQ(screen->currentChapter, 4);
        EXPECT_EQ(screen->chapter, shown);
        EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), shown["text"].stringValue());
    }
}

// A change answered with a status outside 200–299 is a failed request on every source, whatever the
// error page says: the unknown fault's message, the step undone, the chapter on display kept, and
// the reader left in the book.
TEST_F(OnlineBook, AChangeAnsweredWithAFailingStatusPutsBackTheChapterOnDisplay) {
    for (const int source : {1, 3, 4, 5, 6}) {
        SCOPED_TRACE(source);
        stub().reset();
        kit::HUD::reset();
        auto screen = open(source, 4);
        ASSERT_TRUE(waitForPage(*screen));
        const std::string shownName = screen->pageOnScreen()->chapterNameLabel()->text();
        const ns::Value shownRecord = screen->chapter;
        const ChapterEntry* shownEntry = screen->chapterEntry.get();
        for (const int status : {500, 404, 503}) {
            SCOPED_TRACE(status);
            kit::HUD::reset();
            stub().faults().failNext(1, {FaultKind::Status, status}, chapterRole(source));
            screen->gotoNextChapter();
            ASSERT_TRUE(runUntil(
                [] { return kit::HUD::current() && kit::HUD::current()->kind == kit::HUDKind::Error; }));
            EXPECT_EQ(kit::HUD::current()->text, "发生未知错误请重试!");
            EXPECT_EQ(screen->currentChapter, 4);
            EXPECT_EQ(screen->chapter, shownRecord);
            EXPECT_EQ(screen->chapterEntry.get(), shownEntry);
            EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), shownName);
            EXPECT_EQ(screen->onLineLookChapter(), 0);
        }
        // A parse error would have taken the reader out of the book a second later.
        runUntil([] { return false; }, 1.2);
        EXPECT_FALSE(screen->hasLeft());
    }
}

TEST_F(OnlineBook, AJumpToTheFirstChapterThatFailsStaysOnTheChapterShown) {
    auto screen = open(3, 5);
    ASSERT_TRUE(waitForPage(*screen));
    stub().faults().failNext(1, {FaultKind::Truncate, std::nullopt, 0, std::size_t{10}}, ServiceRole::SouGou);
    // The chapter list's jump: the index and record first, then the load.
    screen->currentChapter = 0;
    screen->chapterEntry = std::get<std::shared_ptr<ChapterEntry>>(screen->bookDetailSubDict[0]);
    screen->readingAbookFixedChapters(screen->chapter, ChapterPage::First, 0, ChapterMove::Forward);
    ASSERT_TRUE(
        runUntil([&] { return kit::HUD::current() && kit::HUD::current()->text == kTransportMessage(); }));
    EXPECT_EQ(screen->currentChapter, 5);
    EXPECT_EQ(screen->chapterEntry.get(),
              std::get<std::shared_ptr<ChapterEntry>>(screen->bookDetailSubDict[5]).get());
}

TEST_F(OnlineBook, TwoQuickStepsAnsweredOutOfOrderEndOnTheLaterChapter) {
    auto screen = open(6, 2);
    ASSERT_TRUE(waitForPage(*screen));
    // The first step's answer comes late; the second's at once.
    stub().faults().failNext(1, {FaultKind::Delay, std::nullopt, 1.0}, ServiceRole::LeiDian);
    screen->gotoNextChapter();
    ASSERT_TRUE(runUntil([&] { return stub().faults().pending() == 0; }));
    screen->gotoNextChapter();
    ASSERT_TRUE(runUntil([&] { return screen->onLineLookChapter() >= 1; }));
    // Let the late answer arrive: it changes nothing.
    runUntil([] { return false; }, 1.5);
    EXPECT_EQ(screen->onLineLookChapter(), 1);
    EXPECT_EQ(screen->currentChapter, 4);
    const auto& entry = std::get<std::shared_ptr<ChapterEntry>>(screen->bookDetailSubDict[4]);
    EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), entry->chapterName);
    EXPECT_EQ(screen->chapterEntry.get(), entry.get());
}

TEST_F(OnlineBook, ACompletionAfterLeavingChangesNothing) {
    auto screen = open(5, 1);
    ASSERT_TRUE(waitForPage(*screen));
    const std::u16string before = reader_support::pageText(*screen);
    stub().faults().failNext(1, {FaultKind::Delay, std::nullopt, 0.5}, ServiceRole::ZhuiShuChapter);
    screen->gotoNextChapter();
    screen->comeBackBeforeviewController();
    EXPECT_TRUE(screen->hasLeft());
    runUntil([] { return false; }, 1.0);
    EXPECT_EQ(screen->onLineLookChapter(), 0);
    EXPECT_EQ(reader_support::pageText(*screen), before);
}
