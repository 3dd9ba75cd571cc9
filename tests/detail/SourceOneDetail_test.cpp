// The first service's detail screen against the stand-in service: what one answer shows, the covers,
// the latest chapter and the failed loads; its actions, the cache branches and the finish notices.
#include <any>
#include <filesystem>

#include "CoverImage.h"
#include "DetailFixture.h"
#include "IndexWriteFails.h"
#include "RecordingReaderScene.h"
#include "core/DataController.h"
#include "core/MainStoryboard.h"
#include "detail/BookDetailViewController.h"
#include "detail/MuLuTableViewController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/kit/ImageLoader.h"
#include "platform/kit/Toast.h"
#include "platform/sdk/SocialShare.h"
#include "sources/NetWork.h"
#include "sources/download/BookFolder.h"
#include "sources/text/HtmlText.h"

using services::Fault;
using services::FaultKind;
using services::FixedBook;
using services::ServiceRole;

// Gives each test the library's fixed standard book of source 1 as m_book and an empty in-memory
// image cache. Screens open with the book's catalogue address.
class SourceOneDetailTest : public DetailFixture {
protected:
    void SetUp() override {
        DetailFixture::SetUp();
        // The book is looked up by source 1 and the library's fixed id for that source. If it is
        // missing, the ASSERT below fails SetUp and gtest skips the test body, so every test can
        // use m_book without a null check.
        m_book = stub().library().find(1, services::SampleLibrary::fixedId(1, FixedBook::Standard));
        ASSERT_TRUE(m_book);
        // Covers loaded by an earlier test would otherwise come from memory without a request. The
        // cover test counts requests and waits for a new cover to replace the placeholder, so both
        // would fail.
        kit::ImageLoader::shared().clearMemory();
    }

    // Builds the detail screen from the storyboard, hands it the opener's name and the catalogue
    // address, and pushes it without animation. It then waits until the screen is either shown or
    // failed; callers check which one happened.
    std::shared_ptr<BookDetailViewController> openScreen(const std::string& name = "墨页试读") {
        auto screen = std::dynamic_pointer_cast<BookDetailViewController>(
            mainStoryboard().instantiate(BookDetailViewController::kSceneIdentifier));
        EXPECT_TRUE(screen);
        screen->bookName = name;
        screen->detailListUrl = stub().library().catalogueAddress(*m_book);
        // The HUD history is emptied before the push. Afterwards it holds only what this load
        // showed, and the failure test reads its last entry.
        kit::HUD::clearHistory();
        navigation().pushViewController(screen, false);
        ui().pump();
        waitLoaded([&] { return screen->isShown() || screen->isFailed(); });
        return screen;
    }
    // Answers the next detail request with `body`.
    void answerDetailWith(const std::string& body) {
        // Detail addresses carry "gid=", as in "tc?gid=1". This sets a 200 answer carrying `body`
        // for that path under the WebSearch role. The count of 1 lets each loop case set its own
        // answer.
        stub().faults().failPath("gid=", Fault{FaultKind::Body, 200, 0, {}, body}, 1, ServiceRole::WebSearch);
    }

    // Points into the library owned by the fixture's service. It is set in SetUp and only read
    // afterwards.
    const services::SampleBook* m_book = nullptr;
};

TEST_F(SourceOneDetailTest, TheAnswerFillsTheScreenAndMissingValuesShowTheirStandIns) {
    // Two chapter entries keep the group non-empty, since an empty group fails the load. "末章" is
    // the last entry's text, which the latest-chapter line shows when the answer has no usable
    // "last_chapter_title".
    const std::string group =
        R"([{"text":"第一章","href":"http://www.shuwu.test/1.html","cid":"1","index":"1"},)"
        R"({"text":"末章","href":"http://www.shuwu.test/2.html","cid":"2","index":"2"}])";
    struct Case {
        const char* name;
        std::optional<std::string> body;  // nothing: the stand-in's own answer
        const char* author;
        const char* category;
        const char* source;
        const char* latest;
        std::optional<std::string> summary;
    };
    const std::string host = "来源：" + ServiceHosts::hostName(ServiceHosts::Host::WebSearch);
    // A missing key, null, a number where text is expected, or an empty string all give the same
    // fallbacks: category 5 shows as "未知 | 未知", and an empty "site" falls back to the WebSearch
    // host name. Only string values are shown, each behind its caption.
    const std::vector<Case> cases = {
        {"missing keys", R"({"data":{"title":"t","group":)" + group + "}}", "作者：未知", "未知 | 未知",
         host.c_str(), "末章", "暂无"},
        {"null and numbers where text is expected",
         R"({"data":{"author":null,"category":5,"status":"","site":"","summary":null,)"
         R"("last_chapter_title":null,"group":)" +
             group + "}}",
         "作者：未知", "未知 | 未知", host.c_str(), "末章", "暂无"},
        {"every value",
         R"({"data":{"author":"甲","category":"玄幻","status":"连载","site":"m.site.test",)"
         R"("summary":"<p>一&amp;二</p>","last_chapter_title":"第二章 终","group":)" +
             group + "}}",
         "作者：甲", "玄幻 | 连载", "来源：m.site.test", "第二章 终", "<p>一&amp;二</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case here carries a body. A case without one would get the service's usual answer.
        if (c.body) {
            answerDetailWith(*c.body);
        }
        // The name label shows the opener's name "开书名", not the answer's title "t".
        auto screen = openScreen("开书名");
        ASSERT_TRUE(screen->isShown());
        EXPECT_EQ(screen->title(), "图书详情");
        EXPECT_EQ(screen->booksName->text(), "开书名");
        EXPECT_EQ(screen->booksAuthor->text(), c.author);
        EXPECT_EQ(screen->booksCategory->text(), c.category);
        EXPECT_EQ(screen->booksStatus->text(), c.source);
        EXPECT_EQ(screen->zuiXinhapterLabel->text(), c.latest);
        // The fallback "暂无" is shown exactly as written. A real summary is compared with
        // HtmlText::plainText of the answer's HTML, so markup and entities never reach the label
        // as they arrived.
        EXPECT_EQ(screen->booksSummary->text(),
                  *c.summary == "暂无" ? *c.summary : HtmlText::plainText(*c.summary));
        // A book that is not on the shelf offers the full cache.
        EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "缓存全本");
        EXPECT_TRUE(screen->btnReadBook->isUserInteractionEnabled());
        EXPECT_TRUE(screen->middleView->isUserInteractionEnabled());
        // Popping the screen lets the next case push onto the same stack the first case had.
        navigation().popViewController(false);
        ui().pump();
    }
}

TEST_F(SourceOneDetailTest, FailedLoadsGreyAndDisableTheButtons) {
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        const char* message;
    };
    // Every answer here has status 200, so each load fails because of its content rather than its
    // status.
    auto body = [](std::string text) { return Fault{FaultKind::Body, 200, 0, {}, std::move(text)}; };
    // Malformed shapes: invalid UTF-8 bytes, text that is not JSON, no "data", an array at the
    // root, "data" as an array, and a null or empty "group". Each one shows kLoadFailed. A dropped
    // connection has no single expected message.
    const Case cases[] = {
        {"not UTF-8", body("{\"data\":{\"title\":\"\xff\xfe\",\"group\":[{\"text\":\"a\"}]}}"),
         BookDetailViewController::kLoadFailed},
        {"not JSON", body("<html></html>"), BookDetailViewController::kLoadFailed},
        {"empty object", body("{}"), BookDetailViewController::kLoadFailed},
        {"root is an array", body("[1]"), BookDetailViewController::kLoadFailed},
        {"data is an array", body(R"({"data":[{"group":[1]}]})"), BookDetailViewController::kLoadFailed},
        {"null group", body(R"({"data":{"group":null}})"), BookDetailViewController::kLoadFailed},
        {"empty group", body(R"({"data":{"group":[]}})"), BookDetailViewController::kLoadFailed},
        {"dropped", Fault{FaultKind::Drop}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub().faults().failPath("gid=", *c.fault, -1, ServiceRole::WebSearch);
        auto screen = openScreen();
        // The fault is cleared as soon as the screen has settled, so it cannot reach the next case
        // or a later test.
        stub().faults().clear();
        ASSERT_TRUE(screen->isFailed());
        // openScreen cleared the history before loading, so its last entry is this load's error.
        const auto shown = kit::HUD::history();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().kind, kit::HUDKind::Error);
        if (c.message) {
            EXPECT_EQ(shown.back().text, c.message);
        } else {
            // A dropped connection may be reported either as a failed detail or as a network
            // problem, so either text passes.
            EXPECT_TRUE(shown.back().text == "详情加载失败" || shown.back().text == "请检查您的网络")
                << shown.back().text;
        }
        // On a failed load, all four actions are disabled. The latest-chapter line (middleView,
        // which another test taps) also stops taking touches.
        for (ui::Button* button :
             {screen->btnReadBook, screen->btnHuanCunload, screen->btnMuluButton, screen->btnShareButton}) {
            EXPECT_FALSE(button->isEnabled());
        }
        EXPECT_FALSE(screen->middleView->isUserInteractionEnabled());
        // The buttons are drawn grey.
        ui().wait(1.2);
        const gfx::ImagePtr shot = ui().screenshot();
        // The button's bounds are converted into the coordinates of the whole screenshot.
        const gfx::Rect r =
            screen->btnHuanCunload->convertRectToView(screen->btnHuanCunload->bounds(), nullptr);
        EXPECT_TRUE(
            UiDriver::near(UiDriver::pixelAt(shot, {r.x() + 4, r.midY()}), gfx::Color::gray(0.5), 0.05));
        navigation().popViewController(false);
        ui().pump();
    }
}

TEST_F(SourceOneDetailTest, AScreenLeftWhileLoadingIsFreedAtOnceWithItsRequestAndRing) {
    // Delaying the single detail answer by 0.5 seconds keeps the request running while the screen
    // is popped.
    Fault slow{FaultKind::Delay};
    slow.delaySeconds = 0.5;
    stub().faults().failPath("gid=", slow, 1, ServiceRole::WebSearch);
    auto screen = std::dynamic_pointer_cast<BookDetailViewController>(
        mainStoryboard().instantiate(BookDetailViewController::kSceneIdentifier));
    ASSERT_TRUE(screen);
    screen->bookName = "墨页试读";
    screen->detailListUrl = stub().library().catalogueAddress(*m_book);
    navigation().pushViewController(screen, false);
    ui().pump();
    // Waiting until the service has seen the request ensures getBookDetailTask exists and is in
    // flight before the screen is left.
    ASSERT_TRUE(
        testsupport::runUntil([&] { return !stub().requests().forRole(ServiceRole::WebSearch).empty(); }));
    // The test keeps only a weak pointer and the task, then drops its own reference. After the
    // pop, nothing but a pending callback could keep the screen alive, so weak.expired() shows the
    // request does not hold it.
    std::weak_ptr<BookDetailViewController> weak = screen;
    const std::shared_ptr<net::DataTask> task = screen->getBookDetailTask;
    screen.reset();
    kit::HUD::clearHistory();

    navigation().popViewController(false);
    ui().pump();
    EXPECT_TRUE(weak.expired());
    // Once the screen is freed, its request no longer runs, and the loading HUD is hidden too.
    EXPECT_NE(task->state(), net::DataTask::State::Running);
    EXPECT_FALSE(kit::HUD::isVisible());
    // The answer's time passes: nothing shows over the screen now in front.
    ui().wait(1);
    EXPECT_TRUE(kit::HUD::history().empty());
}

TEST_F(SourceOneDetailTest, CoversAreAskedWithPlainAmpersandsAndTinyOnesAreNoCover) {
    // The stand-in's own answer writes its cover address with "&amp;".
    auto screen = openScreen();
    // The cover is asked for only after the detail answer names it, so the test waits for the
    // first Covers request.
    ASSERT_TRUE(
        testsupport::runUntil([&] { return !stub().requests().forRole(ServiceRole::Covers).empty(); }));
    const std::string asked = stub().requests().forRole(ServiceRole::Covers).back().target;
    // "&amp;" must become "&" before the request goes out. Otherwise "&h=160" would not appear as
    // a query parameter of its own.
    EXPECT_EQ(asked.find("&amp;"), std::string::npos) << asked;
    EXPECT_NE(asked.find("&h=160"), std::string::npos) << asked;
    navigation().popViewController(false);
    ui().pump();

    // The image the cover view holds until a cover arrives. It is also kept when the cover is too
    // small.
    const gfx::ImagePtr placeholder = gfx::Image::named("book_Cover");
    int round = 0;
    // A 10 by 10 cover leaves the placeholder, while 11 by 1 and 90 by 120 are shown as covers at
    // their own size.
    for (auto [width, height, real] :
         {std::tuple{10, 10, false}, std::tuple{11, 1, true}, std::tuple{90, 120, true}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // A cover address of its own each time, so that nothing is taken from a cache.
        const std::string cover =
            stub().library().coverAddress(*m_book) + "?round=" + std::to_string(++round);
        answerDetailWith(R"({"data":{"title":"t","coverImage":")" + cover +
                         R"(","group":[{"text":"a","href":"http://x.test/1.html","cid":"1","index":"1"}]}})");
        // Only the cover request of this round matches "round=", and it gets a PNG of exactly
        // width by height.
        stub().faults().failPath(
            "round=", Fault{FaultKind::Body, 200, 0, {}, services::coverPng(7, width, height)}, 1,
            ServiceRole::Covers);
        // Counting the requests first lets the wait below notice this round's request rather than
        // one from an earlier round.
        const std::size_t before = stub().requests().forRole(ServiceRole::Covers).size();
        auto shown = openScreen();
        ASSERT_TRUE(testsupport::runUntil(
            [&] { return stub().requests().forRole(ServiceRole::Covers).size() > before; }));
        ui().wait(0.5);
        // A real cover gets up to 60 seconds to replace the placeholder. A tiny one is expected
        // never to replace it, so only 0.5 seconds are spent and the result of the wait is not
        // checked.
        testsupport::runUntil([&] { return shown->bookCoverImageView->image() != placeholder; },
                              real ? 60 : 0.5);
        const gfx::ImagePtr image = shown->bookCoverImageView->image();
        ASSERT_TRUE(image);
        // The exact placeholder image must remain if and only if the cover counts as no cover.
        EXPECT_EQ(image == placeholder, !real);
        if (real) {
            EXPECT_EQ(image->size().width, width);
            EXPECT_EQ(image->size().height, height);
        }
        navigation().popViewController(false);
        ui().pump();
    }
}

TEST(SourceOneDetail, LatestChapterAndAddressKey) {
    struct Latest {
        ns::Value index;
        std::size_t count;
        std::size_t chapter;
    };
    // The index may come as a string or an integer. "57" of 40 chapters gives the last entry, 39,
    // while of 100 it gives 57. A missing or negative index gives the last entry, 99. "12章" gives
    // its leading 12, "x12" gives 0, and "0" of a single chapter gives 0.
    const Latest latest[] = {
        {ns::Value("57"), 40, 39},    {ns::Value(57), 40, 39},  {ns::Value("57"), 100, 57},
        {ns::Value(57), 100, 57},     {ns::Value(), 100, 99},   {ns::Value("x12"), 100, 0},
        {ns::Value("12章"), 100, 12}, {ns::Value(-3), 100, 99}, {ns::Value("0"), 1, 0},
    };
    for (const Latest& c : latest) {
        EXPECT_EQ(BookDetailViewController::latestChapter(c.index, c.count), c.chapter)
            << c.index.description() << " of " << c.count;
    }
    const std::pair<const char*, const char*> keys[] = {
        {"http://m.search.test/tc?gid=1", "m.search.test"},
        {"https://m.search.test/tc?gid=1", "https:"},
        {"plain", "plain"},
        {"see http://a.test/b", "p:"},
        {"http://only.test", "only.test"},
    };
    for (const auto& [path, key] : keys) {
        EXPECT_EQ(BookDetailViewController::interceptionLink(path), key) << path;
    }
}

// ---------------------------------------------------------------------------------------------
// The actions

class SourceOneActionsTest : public WithRecordingReader<SourceOneDetailTest> {
protected:
    // The queue key of this book under source 1, built from the library's title and author. The
    // tests count it and look for it.
    std::string key() const { return NetWork::downloadKey(m_book->title, m_book->author, 1); }
};

// Read, the latest chapter and the catalogue hand on the answer's chapter dictionaries, source 1,
// the opener's title and the answer's author; the saved position is looked up under the address
// key of the detail address.
TEST_F(SourceOneActionsTest, ReadLatestChapterAndCatalogueHandOnTheAnswersChapters) {
    auto screen = openScreen("开书名");
    ASSERT_TRUE(screen->isShown());
    // The cover the actions hand on is the one shown, once it has come.
    ASSERT_TRUE(testsupport::runUntil(
        [&] { return screen->bookCoverImageView->image() != gfx::Image::named("book_Cover"); }, 60));
    const ns::Value group = screen->bookDetailSubDict;
    // The service's usual answer has 20 chapter entries, so index 19 is the last one.
    ASSERT_EQ(group.count(), 20u);
    const std::string address = BookDetailViewController::interceptionLink(screen->detailListUrl);
    struct Position {
        const char* what;
        std::string address;
        std::int64_t chapter;
        std::int64_t opens;
    };
    // The cases run in order and their rows stay. With no row, chapter 0 opens. A row under the
    // address key at 4 opens 4. A later row under "ZhuiShu" at 7 is ignored, so 4 still opens. A
    // position of 40 past the 20 entries opens 19.
    const std::vector<Position> positions = {
        {"no position", "", -1, 0},
        {"under the address key", address, 4, 4},
        {"under another key", "ZhuiShu", 7, 4},
        {"beyond the list", address, 40, 19},
    };
    for (const Position& p : positions) {
        SCOPED_TRACE(p.what);
        // A chapter of -1 means this case saves no position.
        if (p.chapter >= 0) {
            BookModel saved;
            saved.bookName = "开书名";
            saved.BookAuthor = m_book->author;
            saved.bookDownloadFirstAddress = p.address;
            saved.rScheduleChapter = p.chapter;
            saved.rScheduleChapterName = "某章";
            saved.rSchedulePercentage = "0.3";
            // addRschedule returns the new row's id. A value of 0 or less means the position was
            // not stored.
            ASSERT_GT(DataController::addRschedule(saved), 0);
        }
        screen->btnReadBook->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        ui().pump();
        // Each opening builds a new recording reader through the registered scene, and last() is
        // the newest one.
        auto read = reader().last();
        ASSERT_TRUE(read);
        const ReaderOpening& got = read->received;
        expectFirstServiceOpening(got, group, p.opens, screen->detailListUrl);
        EXPECT_EQ(got.bookName, "开书名");
        EXPECT_EQ(got.bookAuthor, m_book->author);
        EXPECT_EQ(got.shareImage, screen->bookCoverImageView->image());
        // The reading screen is pushed on top of the detail screen. Popping it returns to the
        // detail screen for the next case.
        EXPECT_EQ(navigation().topViewController(), read.get());
        navigation().popViewController(false);
        ui().pump();
    }

    // A tap on the latest-chapter line: "last_chapter_index" past the list opens the last one.
    screen->view()->layoutIfNeeded();
    ASSERT_TRUE(ui().tapView(*screen->middleView));
    ui().pump();
    auto latest = reader().last();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->received.currentChapter, 19);
    EXPECT_EQ(latest->received.chapterDict, group.elementAt(19));
    navigation().popViewController(false);
    ui().pump();

    // The catalogue is pushed with the WebSearch source and the detail address. It lists the
    // answer's 20 chapters without another load being awaited.
    screen->btnMuluButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ui().pump();
    auto* catalogue = dynamic_cast<MuLuTableViewController*>(navigation().topViewController());
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->source(), BookSource::WebSearch);
    EXPECT_EQ(catalogue->bookName, "开书名");
    EXPECT_EQ(catalogue->bookAuthor, m_book->author);
    EXPECT_EQ(catalogue->detailListUrl, screen->detailListUrl);
    EXPECT_EQ(catalogue->chapterCount(), 20u);
    EXPECT_EQ(catalogue->bookShareImage, screen->bookCoverImageView->image());

    // The share button offers nothing here.
    sdk::SocialShare::shared().resetForTesting();
    screen->btnShareButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(sdk::SocialShare::shared().shareRequests().empty());
}

// A new cache: the row of source 1 under the answer's title, the folder with its index, one key and
// one task carrying the answer (no chapter list, no ids); the button "缓存中" in grey. A second
// tap, a second screen of the book and the reader's request add nothing; the second screen shows
// the queued task.
TEST_F(SourceOneActionsTest, ANewCacheShelvesTheBookOnceWithTheAnswerAsItsCatalogue) {
    // Under holdQueue the queue starts with one task of its own, as the size of 1 in a later test
    // shows. This book's task is therefore the second one, at index 1.
    holdQueue();
    auto screen = openScreen("开书名");
    ASSERT_TRUE(screen->isShown());
    EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "缓存全本");
    screen->btnHuanCunload->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(screen->lastCacheResult.outcome, CacheOutcome::Queued);
    // The shelf row is keyed by the answer's title and author under source 1, not by the opener's
    // name. Its id must match the screen's PK.
    const std::int64_t pk = DataController::haveDL(m_book->title, m_book->author, 1);
    ASSERT_GT(pk, 0);
    EXPECT_TRUE(screen->haveDL);
    EXPECT_EQ(screen->PK, pk);
    EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "缓存中");
    // While caching, the button keeps taking taps, and a second tap reports AlreadyQueued.
    EXPECT_TRUE(screen->btnHuanCunload->isEnabled());
    ASSERT_EQ(kit::Toast::history().size(), 1u);
    EXPECT_EQ(kit::Toast::history()[0].text, BookCaching::kStarted);
    // Drawn grey, beside a read button in the normal style.
    ui().wait(0.6);
    const gfx::ImagePtr shot = ui().screenshot();
    auto leftEdge = [&](ui::Button* button) {
        const gfx::Rect r = button->convertRectToView(button->bounds(), nullptr);
        return UiDriver::pixelAt(shot, {r.x() + 4, r.midY()});
    };
    EXPECT_TRUE(UiDriver::near(leftEdge(screen->btnHuanCunload), gfx::Color::gray(0.5), 0.05));
    EXPECT_FALSE(UiDriver::near(leftEdge(screen->btnReadBook), gfx::Color::gray(0.5), 0.05));

    ASSERT_EQ(queue().size(), 2u);
    auto task = queue().tasks()[1];
    EXPECT_EQ(task->bookPK, pk);
    EXPECT_EQ(task->bookSource, 1);
    // A new cache is queued with download type 0 and the whole answer as DownLoadInfoDic. No
    // chapter list or ids are attached, and the count is the 20 entries of "group".
    EXPECT_EQ(task->downLoadType, 0);
    EXPECT_EQ(task->bookName, m_book->title);
    EXPECT_EQ(task->DownLoadInfoDic, screen->bookDetailDict);
    EXPECT_TRUE(task->arrayOfChapterDetail.empty());
    EXPECT_TRUE(task->souGouBookID.empty());
    EXPECT_EQ(task->bookSubCount, 20);
    EXPECT_EQ(task->bookDownloadWebPath, screen->detailListUrl);
    EXPECT_EQ(task->bookSummary, screen->booksSummary->text());
    EXPECT_EQ(task->bookStatus, screen->booksStatus->text());
    auto row = DataController::getBookDownloadLocalPath(pk);
    ASSERT_TRUE(row);
    // The row stores a path relative to the downloads folder. The folder must lie inside
    // downloads, already hold its index file, and have a name that starts with the title.
    BookFolder folder = BookFolder::atRelativePath(*row);
    EXPECT_TRUE(folder.isInsideDownloads());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.indexPath()));
    EXPECT_EQ(folder.name().rfind(m_book->title, 0), 0u) << folder.name();

    // A repeated tap, a second screen, and the reading screen's request each find the book's key
    // already queued. The key stays single, the queue stays at 2, and no second toast appears.
    screen->btnHuanCunload->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(screen->lastCacheResult.outcome, CacheOutcome::AlreadyQueued);
    auto second = openScreen("开书名");
    EXPECT_EQ(second->btnHuanCunload->currentTitle(), "缓存中");
    second->downBookBtnClick();
    EXPECT_EQ(second->lastCacheResult.outcome, CacheOutcome::AlreadyQueued);
    // The request names the opener's name "开书名" with the answer's author. That pair is the one
    // this screen acts on.
    ns::NotificationCenter::defaultCenter().post(BookDetailViewController::kDownloadRequestNotification,
                                                 ns::Value::array({"开书名", m_book->author}));
    ui().pump();
    std::size_t keys = 0;
    for (const auto& queued : queue().keys()) {
        keys += queued == key() ? 1 : 0;
    }
    EXPECT_EQ(keys, 1u);
    EXPECT_EQ(queue().size(), 2u);
    EXPECT_EQ(kit::Toast::history().size(), 1u);
    EXPECT_EQ(DataController::haveDL(m_book->title, m_book->author, 1), pk);

    // A later action makes a task of its own: the one waiting in the queue keeps what it was given.
    queue().setKeys({"排队中_某人_5"});
    DataController::updateBookDownloadStatus(pk, 5, 0);
    DataController::updateBookSubCount(pk, 10);
    screen->downBookBtnClick();
    ASSERT_EQ(screen->lastCacheResult.outcome, CacheOutcome::Queued);
    ASSERT_EQ(queue().size(), 3u);
    EXPECT_NE(queue().tasks()[2], task);
    EXPECT_EQ(queue().tasks()[2]->downLoadType, 1);
    EXPECT_EQ(task->downLoadType, 0);
    EXPECT_EQ(task->bookSubCount, 20);
    // The queue is emptied so later tests do not find these tasks.
    queue().setTasks({});
    queue().setKeys({});
}

// A shelf book: the table of its branches, by chapters fetched, the answer's count against the
// stored count, a queued key and the reading screen in front.
TEST_F(SourceOneActionsTest, ShelfBookBranches) {
    auto screen = openScreen("开书名");
    ASSERT_TRUE(screen->isShown());
    const std::int64_t n = 20;
    // Each row gives the chapters fetched, the stored count against the answer's 20, whether a key
    // is queued, and whether the reader is in front. With 0 fetched a full download (type 0) is
    // queued. With 5 fetched and 18 stored an update (type 1) is queued. With 20 stored there is
    // no update. With 25 stored the book is downloaded again (type 0). A queued key gives
    // AlreadyQueued and no task.
    const std::vector<ShelfBranch> cases = {
        {"nothing fetched", 0, n, false, false, CacheOutcome::Queued, 0, nullptr},
        {"nothing fetched, reader in front", 0, n, false, true, CacheOutcome::Queued, 0, "开书名开始下载"},
        {"grown", 5, n - 2, false, true, CacheOutcome::Queued, 1, nullptr},
        {"grown, queued", 5, n - 2, true, false, CacheOutcome::AlreadyQueued, std::nullopt, nullptr},
        {"unchanged", 5, n, false, true, CacheOutcome::NoUpdate, std::nullopt, nullptr},
        {"shrunk", 5, n + 5, false, false, CacheOutcome::Queued, 0, nullptr},
        {"shrunk, reader in front", 5, n + 5, false, true, CacheOutcome::Queued, 0, BookCaching::kStarted},
        {"shrunk, queued", 5, n + 5, true, true, CacheOutcome::AlreadyQueued, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // prepareShelfBranch puts the row in place and returns its id, and expectShelfBranch
        // checks the queue and notes the row expects.
        const std::int64_t pk = prepareShelfBranch(c, m_book->title, m_book->author, 1);
        const std::string title = screen->btnHuanCunload->currentTitle();
        screen->downBookBtnClick();
        EXPECT_EQ(screen->lastCacheResult.outcome, c.outcome);
        EXPECT_EQ(screen->PK, pk);
        expectShelfBranch(c, pk);
        // Whenever a task is expected, it carries the whole answer and this book's key.
        if (c.downLoadType) {
            EXPECT_EQ(queue().tasks().back()->DownLoadInfoDic, screen->bookDetailDict);
            EXPECT_TRUE(queue().containsKey(key()));
        }
        // Re-downloads and updates leave the button as it was.
        EXPECT_EQ(screen->btnHuanCunload->currentTitle(), title);
        // Deleting the row lets the next case start with a book that is not on the shelf.
        DataController::delDL(pk);
    }
    queue().setTasks({});
    queue().setKeys({});
}

// The engine's finish notices: a note while a detail screen is in front; only this book's own
// notice moves its button, which then follows the shelf as it is now.
TEST_F(SourceOneActionsTest, FinishNoticesMoveOnlyTheirOwnBooksButton) {
    auto screen = openScreen("开书名");
    ASSERT_TRUE(screen->isShown());
    // Another book finishes while a task of it is still queued: this screen's button stays.
    auto other = std::make_shared<BookModel>();
    other->bookName = "别的书";
    other->BookAuthor = "别人";
    queue().setTasks({other});
    queue().setKeys({"别的书_别人_1"});
    kit::HUD::clearHistory();
    auto& center = ns::NotificationCenter::defaultCenter();
    center.post(NetWork::kBookDownloadFinishedNotification, ns::Value::array({"别的书", "别人"}));
    center.post(NetWork::kBookUpdateFinishedNotification, ns::Value("别的书"));
    ui().pump();
    EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "缓存全本");
    EXPECT_TRUE(screen->btnHuanCunload->isEnabled());
    std::vector<std::string> notes;
    for (const auto& shown : kit::HUD::history()) {
        notes.push_back(shown.text);
    }
    // With a detail screen in front, each of the two notices, for download and for update, leaves
    // its own note in the HUD, in the order they were posted.
    EXPECT_EQ(notes, (std::vector<std::string>{"下载完成", "更新完成"}));
    queue().setTasks({});
    queue().setKeys({});

    // The book was put on the shelf elsewhere (another screen, the reading screen): its own notice
    // reads the shelf again.
    BookModel shelf;
    shelf.bookName = m_book->title;
    shelf.BookAuthor = m_book->author;
    shelf.bookSource = 1;
    shelf.bookDownloadLocalPath = "BooksDownloads/elsewhere20160101000000";
    // The row is added directly, the way another screen would add it, so the screen only learns of
    // it through the notice.
    const std::int64_t pk = DataController::addDL(shelf);
    ASSERT_GT(pk, 0);
    // With the reading screen marked as the current view, the notice shows no note. The button
    // still reads the shelf again, finds the row, and offers the chapter update.
    app().delegate().appState().session().setCurrentviewType(ViewType::Reader);
    kit::HUD::clearHistory();
    center.post(NetWork::kBookUpdateFinishedNotification, ns::Value(m_book->title));
    ui().pump();
    EXPECT_TRUE(kit::HUD::history().empty());
    EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "更新章节");
    EXPECT_TRUE(screen->haveDL);
    EXPECT_EQ(screen->PK, pk);
    // And when the row is gone, the button offers the cache again.
    DataController::delDL(pk);
    center.post(NetWork::kBookDownloadFinishedNotification,
                ns::Value::array({m_book->title, m_book->author}));
    ui().pump();
    EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "缓存全本");
    EXPECT_FALSE(screen->haveDL);
}

// Requests of the reading screen act only on this book, and only on well-formed objects; a failed
// new cache leaves no row and no key and gives the button back.
TEST_F(SourceOneActionsTest, RequestsAndAFailedNewCache) {
    holdQueue();
    auto screen = openScreen("开书名");
    ASSERT_TRUE(screen->isShown());
    // None of these requests act: no object, a bare string, a one-element array, numbers, a
    // different title, the book's own title rather than the opener's name, and a different author.
    // The queue keeps its single task.
    for (const std::any& object :
         {std::any(), std::any(ns::Value("开书名")), std::any(ns::Value::array({"开书名"})),
          std::any(ns::Value::array({ns::Value(1), ns::Value(2)})),
          std::any(ns::Value::array({"别的书", m_book->author})),
          std::any(ns::Value::array({m_book->title, m_book->author})),
          std::any(ns::Value::array({"开书名", "别人"}))}) {
        ns::NotificationCenter::defaultCenter().post(BookDetailViewController::kDownloadRequestNotification,
                                                     object);
        ui().pump();
    }
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_FALSE(screen->haveDL);

    // The empty index cannot be written.
    const std::string downloads = BookFolder::downloadsDirectory();
    // The downloads folder is created first so the folder count is made on a folder that exists.
    std::filesystem::create_directories(downloads);
    const std::size_t before = foldersIn(downloads);
    {
        // While this object lives, the temporary index file cannot be created. Its scope ends
        // before the checks, so the file operations are restored for the rest of the test.
        IndexWriteFails failing;
        ns::NotificationCenter::defaultCenter().post(BookDetailViewController::kDownloadRequestNotification,
                                                     ns::Value::array({"开书名", m_book->author}));
        ui().pump();
    }
    // A failed new cache leaves no row, no key and no new task. The button returns to the full
    // cache, the HUD shows kFailed, no toast appears, and no folder is left behind.
    EXPECT_EQ(screen->lastCacheResult.outcome, CacheOutcome::Failed);
    EXPECT_FALSE(screen->haveDL);
    EXPECT_EQ(DataController::haveDL(m_book->title, m_book->author, 1), 0);
    EXPECT_FALSE(queue().containsKey(key()));
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "缓存全本");
    EXPECT_EQ(kit::HUD::history().back().text, BookCaching::kFailed);
    EXPECT_TRUE(kit::Toast::history().empty());
    EXPECT_EQ(foldersIn(downloads), before);
    queue().setTasks({});
    queue().setKeys({});
}

// The author line's caption that the service sometimes sends is not part of the shelf's author.
TEST_F(SourceOneActionsTest, TheShelfAuthorDropsTheServicesCaption) {
    holdQueue();
    const std::string group = R"([{"text":"a","href":"http://x.test/1.html","cid":"1","index":"1"}])";
    struct Case {
        const char* author;
        const char* shelf;
    };
    // The caption and its space are dropped: "作者： 甲" becomes "甲", "作者： 未知" becomes an empty
    // author, and an uncaptioned "乙" is kept as is.
    for (const Case& c : {Case{"作者： 甲", "甲"}, Case{"作者： 未知", ""}, Case{"乙", "乙"}}) {
        SCOPED_TRACE(c.author);
        answerDetailWith(std::string(R"({"data":{"title":"标题书","author":")") + c.author + R"(","group":)" +
                         group + "}}");
        auto screen = openScreen("开书名");
        ASSERT_TRUE(screen->isShown());
        EXPECT_EQ(screen->shelfAuthor(), c.shelf);
        screen->downBookBtnClick();
        ASSERT_EQ(screen->lastCacheResult.outcome, CacheOutcome::Queued);
        // The row, the queue key and the task all use the author without its caption.
        EXPECT_EQ(DataController::haveDL("标题书", c.shelf, 1), screen->PK);
        EXPECT_TRUE(queue().containsKey(NetWork::downloadKey("标题书", c.shelf, 1)));
        EXPECT_EQ(queue().tasks().back()->BookAuthor, c.shelf);
        // The reading screen's request names the answer's author as it was.
        EXPECT_EQ(screen->answerAuthor(), c.author);
        // Deleting the row and popping the screen keeps each case from finding the previous case's
        // book on the shelf.
        DataController::delDL(screen->PK);
        navigation().popViewController(false);
        ui().pump();
    }
    queue().setTasks({});
    queue().setKeys({});
}

// Presented in a navigation controller of its own, the close action closes the HUD and the screen.
TEST_F(SourceOneActionsTest, TheCloseActionDismissesAPresentedScreen) {
    auto screen = std::dynamic_pointer_cast<BookDetailViewController>(
        mainStoryboard().instantiate(BookDetailViewController::kSceneIdentifier));
    ASSERT_TRUE(screen);
    screen->bookName = "开书名";
    screen->detailListUrl = stub().library().catalogueAddress(*m_book);
    // Presented in a navigation controller of its own, the screen is not on the test's navigation
    // stack.
    auto stack = std::make_shared<ui::NavigationController>(screen);
    navigation().presentViewController(stack, false);
    ui().pump();
    ASSERT_EQ(navigation().presentedViewController(), stack.get());
    // The load is still under way, so its HUD is showing when the screen is closed.
    ASSERT_TRUE(kit::HUD::isVisible());
    screen->onCloseView();
    // The wait lets the dismissal finish before the checks.
    ui().wait(0.6);
    EXPECT_FALSE(kit::HUD::isVisible());
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
    // The answer that arrives afterwards finds the screen and shows it, off screen.
    ASSERT_TRUE(testsupport::runUntil([&] { return screen->isShown() || screen->isFailed(); }, 60));
}
