// The shelf's checks for new chapters against the stand-in services: the catalogue requests as each
// source receives them and how their answers read, pull-to-refresh outcomes, the background check
// (never a whole download), and the check of one book.
#include "ShelfUpkeepFixture.h"

#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/DeviceProfile.h"

namespace {

using services::FaultKind;
using services::FixedBook;
using services::ServiceRole;

class ShelfCheckTest : public ShelfUpkeepFixture {
protected:
    static bool isNovelService(ServiceRole role) {
        return role == ServiceRole::WebSearch || role == ServiceRole::SouGou || role == ServiceRole::YiSou ||
               role == ServiceRole::ZhuiShu || role == ServiceRole::LeiDian;
    }
    // What the five novel services received (no cover, store or analytics request).
    std::vector<services::RecordedRequest> catalogueRequestList() {
        std::vector<services::RecordedRequest> sent = stub().requests().all();
        std::erase_if(sent, [](const services::RecordedRequest& r) { return !isNovelService(r.role); });
        return sent;
    }
    std::size_t catalogueRequests() { return catalogueRequestList().size(); }

    // Runs one batch over `books` and answers what it read.
    std::pair<ShelfCheck::Books, ShelfCheck::Answers> runBatch(const ShelfCheck::Books& books) {
        std::optional<std::pair<ShelfCheck::Books, ShelfCheck::Answers>> result;
        ShelfCheck::make()->run(books,
                                [&](const ShelfCheck::Books& asked, const ShelfCheck::Answers& answers) {
                                    result.emplace(asked, answers);
                                });
        EXPECT_TRUE(testsupport::runUntil([&] { return result.has_value(); }, 60));
        return result.value_or(std::pair<ShelfCheck::Books, ShelfCheck::Answers>{});
    }
};

TEST_F(ShelfCheckTest, CatalogueRequestsAndAnswersPerSource) {
    std::vector<std::shared_ptr<BookModel>> books;
    start([&] {
        books.push_back(shelveStored(1, FixedBook::Standard, 20, stub()));
        books.push_back(shelveBuiltIn());
        for (int source : {3, 4, 5, 6}) {
            books.push_back(shelveStored(source, FixedBook::Standard, 20, stub()));
        }
    });
    const auto [asked, answers] = runBatch(books);
    // The built-in book has no source to ask; the others are asked one after another, in order.
    ASSERT_EQ(asked.size(), 5U);
    const std::vector<services::RecordedRequest> sent = catalogueRequestList();
    ASSERT_EQ(sent.size(), 5U);
    const ServiceRole roles[] = {ServiceRole::WebSearch, ServiceRole::SouGou, ServiceRole::YiSou,
                                 ServiceRole::ZhuiShu, ServiceRole::LeiDian};
    using Fields = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        int source;
        Fields fields;  // the source's own header fields, in the order sent
        std::optional<std::size_t> chapters;
    };
    const Case cases[] = {
        {1, {}, std::nullopt},
        {3, {{"User-Agent", Common::getSougouUserAgemt()}}, 20},
        {4, {}, 20},
        {5, {{"User-Agent", Common::getZhuiShuUserAgemt()}}, 20},
        {6,
         {{"User-Agent", "VavozUzadod/1.20 (iPhone; iOS 9.3.1; Scale/2.00)"},
          {"Accept", "*/*"},
          {"Accept-Language", "zh-Hans-CN;q=1"},
          {"Connection", "keep-alive"},
          {"Accept-Encoding", "gzip, deflate"}},
         20},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.source);
        EXPECT_EQ(asked[i]->bookSource, c.source);
        EXPECT_EQ(sent[i].role, roles[i]);
        EXPECT_EQ(sent[i].method, "GET");
        Fields fields;
        for (const auto& [name, value] : sent[i].headers) {
            if (name == "User-Agent" || name == "Accept" || name == "Accept-Language" ||
                name == "Connection" || name == "Accept-Encoding") {
                fields.emplace_back(name, value);
            }
        }
        if (c.fields.size() > 1) {
            EXPECT_EQ(fields, c.fields);
        } else if (c.fields.size() == 1) {
            EXPECT_EQ(sent[i].header("User-Agent"), c.fields[0].second);
        } else {
            // No field of a source's own (the client's defaults are there).
            for (const auto& [name, value] : fields) {
                EXPECT_NE(value, Common::getSougouUserAgemt());
                EXPECT_NE(value, Common::getZhuiShuUserAgemt());
                EXPECT_NE(value, "zh-Hans-CN;q=1");
            }
        }
        ASSERT_TRUE(answers[i].has_value());
        const auto chapters = ShelfCheck::chaptersFromAnswer(c.source, *answers[i]);
        ASSERT_EQ(chapters.has_value(), c.chapters.has_value());
        if (chapters) {
            // Source 3's GB18030 answer reads as well as the UTF-8 ones.
            EXPECT_EQ(chapters->size(), *c.chapters);
        }
    }
}

TEST_F(ShelfCheckTest, UnreadableAnswersGiveEmptyLists) {
    start([] {});
    struct Case {
        int source;
        std::string body;
    };
    const Case cases[] = {
        {3, "\xff\xfe not json"}, {4, "{}"}, {4, ""}, {5, "{\"mixToc\": 3}"}, {6, "[1, 2]"}, {6, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto chapters = ShelfCheck::chaptersFromAnswer(c.source, c.body);
        ASSERT_TRUE(chapters.has_value());
        EXPECT_TRUE(chapters->empty());
    }
    // The first service's answers are not read; a code without a source neither.
    EXPECT_FALSE(ShelfCheck::chaptersFromAnswer(1, "{\"data\": {}}").has_value());
    EXPECT_FALSE(ShelfCheck::chaptersFromAnswer(9, "{}").has_value());
}

// Pull-to-refresh, case by case: what it says, whether the progress message is gone afterwards,
// what it asked and what it queued.
TEST_F(ShelfCheckTest, PullToRefreshOutcomes) {
    struct Case {
        const char* name;
        std::function<void(ShelfCheckTest&)> shelving;
        std::function<void(ShelfCheckTest&)> before;
        std::size_t requests;
        std::vector<std::string> messages;  // besides the progress message
        bool checking;                      // the progress message was shown
        std::vector<std::string> queuedKeys;
    };
    const std::string zhuiShuKey = "墨页试读_试读者_5";
    const Case cases[] = {
        {"edit mode",
         [](ShelfCheckTest& t) { shelveStored(5, FixedBook::Standard, 18, t.stub()); },
         [](ShelfCheckTest& t) { t.shelf().editMode().toggle(); },
         0,
         {},
         false,
         {}},
        {"queue busy",
         [](ShelfCheckTest& t) { shelveStored(5, FixedBook::Standard, 18, t.stub()); },
         [](ShelfCheckTest&) { queue().setTasks({std::make_shared<BookModel>()}); },
         0,
         {ShelfUpkeep::kQueueBusyText},
         false,
         {}},
        {"empty shelf", [](ShelfCheckTest&) {}, [](ShelfCheckTest&) {}, 0, {"暂无书籍!"}, false, {}},
        {"only built-in books",
         [](ShelfCheckTest&) { shelveBuiltIn(); },
         [](ShelfCheckTest&) {},
         0,
         {"暂无更新哦"},
         true,
         {}},
        {"only source 1",
         [](ShelfCheckTest& t) { shelveStored(1, FixedBook::Standard, 3, t.stub()); },
         [](ShelfCheckTest&) {},
         1,
         {"暂无更新哦"},
         true,
         {}},
        {"all unchanged",
         [](ShelfCheckTest& t) {
             shelveStored(4, FixedBook::Standard, 20, t.stub());
             shelveStored(6, FixedBook::Small, 3, t.stub());
         },
         [](ShelfCheckTest&) {},
         2,
         {"暂无更新哦"},
         true,
         {}},
        // A key left queued with no task: nothing starts the engine, and the message must not stay.
        {"one new with a stale key",
         [](ShelfCheckTest& t) { shelveStored(5, FixedBook::Standard, 18, t.stub()); },
         [&](ShelfCheckTest&) { queue().setKeys({zhuiShuKey}); },
         1,
         {},
         true,
         {zhuiShuKey}},
        {"one new",
         [](ShelfCheckTest& t) { shelveStored(5, FixedBook::Standard, 18, t.stub()); },
         [](ShelfCheckTest&) {},
         1,
         {},
         true,
         {zhuiShuKey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start([&] { c.shelving(*this); });
        c.before(*this);
        kit::HUD::clearHistory();
        shelf().upkeep().checkShelf();
        EXPECT_FALSE(shelf().refreshHeader()->isRefreshing());
        ASSERT_TRUE(waitWhileHud(ShelfUpkeep::kCheckingText));
        EXPECT_EQ(catalogueRequests(), c.requests);
        EXPECT_EQ(hudTextsBesides({ShelfUpkeep::kCheckingText}), c.messages);
        EXPECT_EQ(shown(ShelfUpkeep::kCheckingText), c.checking);
        EXPECT_FALSE(hudShows(ShelfUpkeep::kCheckingText));
        if (std::string(c.name) != "one new") {
            EXPECT_EQ(queue().keys(), c.queuedKeys);
        } else {
            // The engine started with the book and brought it up to the catalogue.
            EXPECT_TRUE(waitEngineIdle());
            ASSERT_EQ(shelf().booksList.size(), 1U);
            EXPECT_EQ(DataController::getBookSubCount(shelf().booksList[0]->bookPK), 20);
        }
        queue().setTasks({});
        queue().setKeys({});
        TearDown();
    }
}

// The background check updates books whose catalogue grew and never starts a whole download; it
// answers once, and the queued record keeps its source ids.
TEST_F(ShelfCheckTest, BackgroundCheckUpdatesOnly) {
    std::shared_ptr<BookModel> neverFetched;
    std::shared_ptr<BookModel> grown;
    start([&] {
        neverFetched = shelveStored(4, FixedBook::Standard, 20, stub(), 0);
        grown = shelveStored(3, FixedBook::Standard, 17, stub());
    });
    auto check = std::make_shared<DLViewController>();
    std::vector<ui::BackgroundFetchResult> results;
    std::vector<DownloadQueue::Task> queuedWhenAnswered;
    check->updateVantrelForFetchWithCompletionHandler([&](ui::BackgroundFetchResult result) {
        results.push_back(result);
        queuedWhenAnswered = queue().tasks();
    });
    ASSERT_TRUE(testsupport::runUntil([&] { return !results.empty(); }, 60));
    EXPECT_EQ(results, std::vector<ui::BackgroundFetchResult>{ui::BackgroundFetchResult::NewData});
    ASSERT_EQ(queuedWhenAnswered.size(), 1U);
    EXPECT_EQ(queuedWhenAnswered[0]->bookPK, grown->bookPK);
    EXPECT_EQ(queuedWhenAnswered[0]->downLoadType, 1);
    EXPECT_EQ(queuedWhenAnswered[0]->souGouBookID, grown->souGouBookID);
    EXPECT_EQ(queuedWhenAnswered[0]->souGouBookMD, grown->souGouBookMD);
    EXPECT_FALSE(queue().containsKey(keyOf(*neverFetched)));
    EXPECT_TRUE(waitEngineIdle());
    EXPECT_EQ(DataController::getBookSubCount(grown->bookPK), 20);
    EXPECT_EQ(DataController::getBookDownloadStatus(neverFetched->bookPK), 0);
    ns::RunLoop::main().runFor(0.5);
    EXPECT_EQ(results.size(), 1U);
}

// The check of one book from its action sheet.
TEST_F(ShelfCheckTest, OneBookCheckOutcomes) {
    struct Case {
        const char* name;
        int source;
        FixedBook which;
        std::int64_t stored;
        std::optional<std::int64_t> fetched;
        std::function<void(ShelfCheckTest&, const BookModel&)> before;
        std::vector<std::string> messages;
        // The row's fetched and chapter counts once the engine is done, when the book was queued.
        std::optional<std::int64_t> fetchedAfter;
    };
    const Case cases[] = {
        {"up to date", 4, FixedBook::Standard, 20, {}, {}, {"已是最新"}, {}},
        {"new chapters", 5, FixedBook::Standard, 18, {}, {}, {}, 20},
        {"never fetched", 6, FixedBook::Small, 3, 0, {}, {}, 3},
        {"queued already",
         5,
         FixedBook::Standard,
         18,
         {},
         [](ShelfCheckTest&, const BookModel& book) { queue().setKeys({keyOf(book)}); },
         {},
         {}},
        {"first service", 1, FixedBook::Standard, 20, {}, {}, {"已是最新"}, {}},
        {"garbled answer",
         3,
         FixedBook::Standard,
         17,
         {},
         [](ShelfCheckTest& t, const BookModel&) {
             t.stub().faults().failNext(1, {FaultKind::Garble}, ServiceRole::SouGou);
         },
         {"数据解析错误，请稍后再试"},
         {}},
        {"no network",
         3,
         FixedBook::Standard,
         17,
         {},
         [](ShelfCheckTest& t, const BookModel&) {
             t.stopServices();
             ns::DeviceProfile profile = ns::DeviceProfile::current();
             profile.reachability = ns::ReachabilityKind::None;
             ns::DeviceProfile::setCurrent(profile);
         },
         {"请检查您的网络"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<BookModel> book;
        start([&] { book = shelveStored(c.source, c.which, c.stored, stub(), c.fetched); });
        if (c.before) {
            c.before(*this, *book);
        }
        const std::vector<std::string> keysBefore = queue().keys();
        shelf().willDeleteBook = shelfBook(*book);
        kit::HUD::clearHistory();
        shelf().upkeep().checkBook(shelf().willDeleteBook);
        EXPECT_TRUE(hudShows("加载中..."));
        ASSERT_TRUE(waitWhileHud("加载中..."));
        const std::size_t keysAnswered = queue().keys().size();
        app().ui().advance(0.6);
        // The shelf's own word when a download it started has finished is not the check's.
        EXPECT_EQ(hudTextsBesides({"加载中...", "下载完成"}), c.messages);
        if (c.fetchedAfter) {
            // An update brings the row up to the catalogue; a whole download fetches every chapter.
            EXPECT_EQ(keysAnswered, 1U);
            EXPECT_TRUE(waitEngineIdle());
            EXPECT_EQ(DataController::getBookDownloadStatus(book->bookPK), *c.fetchedAfter);
            EXPECT_EQ(DataController::getBookSubCount(book->bookPK), *c.fetchedAfter);
        } else {
            EXPECT_TRUE(queue().tasks().empty());
            EXPECT_EQ(queue().keys(), keysBefore);
            EXPECT_EQ(DataController::getBookSubCount(book->bookPK), c.stored);
        }
        queue().setKeys({});
        TearDown();
        ns::DeviceProfile profile = ns::DeviceProfile::current();
        profile.reachability = ns::ReachabilityKind::WiFi;
        ns::DeviceProfile::setCurrent(profile);
    }
}

// A shelf that goes mid-check takes its check with it: the request in flight is cancelled and no
// further book is asked; nothing is queued from the answers. (A second shelf screen, as the
// background fetch makes one, is one that can go.)
TEST_F(ShelfCheckTest, AShelfThatGoesMidCheckStopsAsking) {
    start([&] {
        for (int source : {4, 5, 6}) {
            shelveStored(source, FixedBook::Standard, 18, stub());
        }
    });
    // Every answer comes slowly: the shelf goes while the first is on its way.
    stub().faults().failPath("", {FaultKind::Delay, std::nullopt, 0.5});
    auto second =
        std::dynamic_pointer_cast<DLViewController>(mainStoryboard().instantiate("DLViewControllerNav"));
    ASSERT_TRUE(second);
    second->loadViewIfNeeded();
    second->reloadShelf();
    second->upkeep().checkShelf();
    ASSERT_TRUE(testsupport::runUntil([&] { return catalogueRequests() == 1; }, 60));
    std::weak_ptr<DLViewController> gone = second;
    second.reset();
    EXPECT_TRUE(gone.expired());
    // Long enough for the other two requests of a batch that went on.
    ns::RunLoop::main().runFor(2.0);
    EXPECT_EQ(catalogueRequests(), 1U);
    EXPECT_TRUE(queue().keys().empty());
}

// The storyboard control's action: refused in edit mode and while a book downloads, else the pull's
// check. The earlier check, which nothing calls, sends no header fields and reads source 3 only.
TEST_F(ShelfCheckTest, CheckActionAndTheEarlierCheck) {
    std::shared_ptr<BookModel> souGou;
    std::shared_ptr<BookModel> zhuiShu;
    start([&] {
        souGou = shelveStored(3, FixedBook::Standard, 17, stub());
        zhuiShu = shelveStored(5, FixedBook::Standard, 18, stub());
    });
    shelf().editMode().toggle();
    shelf().upkeep().checkFromControl();
    EXPECT_TRUE(hudTexts().empty());
    shelf().editMode().toggle();
    queue().setTasks({std::make_shared<BookModel>()});
    shelf().upkeep().checkFromControl();
    EXPECT_EQ(hudTexts(), std::vector<std::string>{ShelfUpkeep::kQueueBusyText});
    queue().setTasks({});
    EXPECT_EQ(catalogueRequests(), 0U);

    kit::HUD::clearHistory();
    shelf().upkeep().checkSouGouBooks();
    ASSERT_TRUE(waitWhileHud(ShelfUpkeep::kCheckingText));
    // The two catalogue requests come first (the update of the source-3 book follows them).
    const std::vector<services::RecordedRequest> sent = catalogueRequestList();
    ASSERT_GE(sent.size(), 2U);
    for (const auto& request : {sent[0], sent[1]}) {
        EXPECT_NE(request.header("User-Agent"), Common::getSougouUserAgemt());
        EXPECT_NE(request.header("User-Agent"), Common::getZhuiShuUserAgemt());
    }
    ASSERT_TRUE(waitEngineIdle());
    EXPECT_EQ(DataController::getBookSubCount(souGou->bookPK), 20);
    EXPECT_EQ(DataController::getBookSubCount(zhuiShu->bookPK), 18);

    kit::HUD::clearHistory();
    shelf().upkeep().checkFromControl();
    EXPECT_TRUE(shown(ShelfUpkeep::kCheckingText));
    ASSERT_TRUE(waitWhileHud(ShelfUpkeep::kCheckingText));
    ASSERT_TRUE(waitEngineIdle());
    EXPECT_EQ(DataController::getBookSubCount(zhuiShu->bookPK), 20);
}

TEST(ShelfAddressKey, InterceptionLink) {
    struct Case {
        std::string address;
        std::string key;
    };
    const Case cases[] = {
        {"http://h:8080/p", "h:8080"},
        // Kept as it always was: rows stored under "https:" are found again.
        {"https://h/p", "https:"},
        {"h/p", "h"},
        // The cut is the length of "http://", wherever it was found.
        {"x http://y/z", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(DLViewController::interceptionLink(c.address), c.key);
    }
}

}  // namespace
