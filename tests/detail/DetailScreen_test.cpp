// The detail screens against answers the sample library cannot give (canned bodies), failed
// requests with the network up and down, the shelf state on the cache button, the finish notices,
// the taps on recommendations and a screen left while its requests run.
#include <gtest/gtest.h>

#include "DetailFixture.h"
#include "core/DataController.h"
#include "core/ThemeColor.h"
#include "detail/DetailCellStyle.h"
#include "detail/DetailTuiJianlCollectionReusableView.h"
#include "detail/RecommendBookCollectionViewCell.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "sources/NetWork.h"
#include "sources/text/HtmlText.h"

using services::Fault;
using services::FaultKind;
using services::ServiceRole;

namespace {

constexpr const char* kZhuiShuId = "5f0000000000000000000020";

// Twenty LeiDian list entries; the third has no "id", the fourth no "name", the fifth no "cover", the
// sixth is not a dictionary and the first carries markup in its name.
std::string leiDianTwenty() {
    std::string entries;
    for (int i = 0; i < 21; ++i) {
        std::string entry;
        if (i == 2) {
            entry = R"({"name":"无号书","cover":"http://img.novelcovers.test/6/6000000003.png"})";
        } else if (i == 3) {
            entry = R"({"id":"6000000007","cover":"http://img.novelcovers.test/6/6000000007.png"})";
        } else if (i == 4) {
            entry = R"({"id":"6000000001","name":"一章完"})";
        } else if (i == 5) {
            entry = R"("not a book")";
        } else if (i == 0) {
            entry =
                R"({"id":6000000020,"name":"<font color=red>墨页</font>试读","cover":"http://img.novelcovers.test/6/6000000020.png"})";
        } else {
            entry = R"({"id":")" + std::to_string(6100000000 + i) + R"(","name":"书)" + std::to_string(i) +
                    R"("})";
        }
        entries += (entries.empty() ? "" : ",") + entry;
    }
    return R"({"errno":0,"data":[)" + entries + "]}";
}

std::string zhuiShuBook(const std::string& intro) {
    return std::string(R"({"_id":")") + kZhuiShuId +
           R"(","title":"墨页试读","author":"试读者","longIntro":")" + intro +
           R"(","cat":"玄幻","isSerial":1,"lastChapter":"第20章"})";
}

Fault body(const std::string& text) {
    Fault fault;
    fault.kind = FaultKind::Body;
    fault.body = text;
    return fault;
}

Fault failure() {
    Fault fault;
    fault.kind = FaultKind::Status;
    fault.status = 500;
    return fault;
}

std::shared_ptr<BookModel> shelfBook(int code) {
    auto book = std::make_shared<BookModel>();
    book->bookName = "墨页试读";
    book->BookAuthor = "试读者";
    book->bookSource = code;
    book->bookDownloadWebPath = "http://detail.test/" + std::to_string(code);
    book->bookDownloadLocalPath = "BooksDownloads/20160321000000";
    return book;
}

void setReachable(bool reachable) {
    ns::DeviceProfile profile = ns::DeviceProfile::current();
    profile.reachability = reachable ? ns::ReachabilityKind::WiFi : ns::ReachabilityKind::None;
    ns::DeviceProfile::setCurrent(profile);
}

}  // namespace

class DetailScreen : public DetailFixture {
protected:
    // Opens the member's Standard book and waits until its loading ended and `also` holds.
    std::shared_ptr<DetailCollectionViewController> openStandard(const DetailCase& c,
                                                                 const std::function<bool()>& also = {}) {
        kit::HUD::clearHistory();
        stub().requests().clear();
        auto screen = make(c.source, idsOf(c.code));
        open(screen, also);
        return screen;
    }
    // Opens a ZhuiShu book, waits until its three requests are sent and pops it; the screen is held
    // only by what it left running.
    std::weak_ptr<DetailCollectionViewController> leaveZhuiShuWhileItLoads() {
        const DetailCase& zhuiShu = detailCases()[2];
        auto screen = make(zhuiShu.source, idsOf(zhuiShu.code));
        navigation().pushViewController(screen, false);
        ui().pump();
        EXPECT_TRUE(
            testsupport::runUntil([&] { return stub().requests().forRole(zhuiShu.role).size() >= 3; }));
        navigation().popViewController(false);
        ui().pump();
        return screen;
    }
};

// The lists (search, ranks, categories, history) hand a book over through BookDetailScreen: each
// member takes the ids it reads and the row's dictionary where it keeps one; what is absent stays.
TEST_F(DetailScreen, TheListsOpeningReachesEachMembersProperties) {
    BookDetailOpening all;
    all.bookId = "id3";
    all.bookMd = "md3";
    all.bookGID = "gid4";
    all.bookTocID = "toc5";
    all.bookLeiDianID = "ld6";
    all.bookName = "墨页试读";
    all.bookInfoDic = ns::Value::dictionary({{"name", "墨页试读"}});
    struct Case {
        BookSource source;
        std::array<std::string, 2> ids;
        bool keepsDictionary;
    };
    const Case cases[] = {{BookSource::SouGou, {"id3", "md3"}, true},
                          {BookSource::YiSou, {"gid4", ""}, true},
                          {BookSource::ZhuiShu, {"toc5", ""}, false},
                          {BookSource::LeiDian, {"ld6", ""}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(sourceCode(c.source));
        auto screen = make(c.source, {"old", "old"}, "旧名");
        ASSERT_TRUE(screen);
        auto* opened = dynamic_cast<BookDetailScreen*>(screen.get());
        ASSERT_NE(opened, nullptr);
        opened->setOpening(all);
        EXPECT_EQ(screen->openingIds(), c.ids);
        EXPECT_EQ(screen->bookName, "墨页试读");
        if (auto* souGou = dynamic_cast<SouGouDetailCollectionViewController*>(screen.get())) {
            EXPECT_EQ(souGou->bookInfoDic, *all.bookInfoDic);
        }
        if (auto* yiSou = dynamic_cast<YiSouDetailCollectionViewController*>(screen.get())) {
            EXPECT_EQ(yiSou->bookInfoDic, *all.bookInfoDic);
        }
        // An opening without a name or ids changes nothing.
        opened->setOpening(BookDetailOpening{});
        EXPECT_EQ(screen->openingIds(), c.ids);
        EXPECT_EQ(screen->bookName, "墨页试读");
    }
}

TEST_F(DetailScreen, TheGridShowsAtMostTwelveForTwoMembersAndItemsTakeTheirSizes) {
    stub().faults().failPath("/api/search/appNovelList", body(leiDianTwenty()), -1, ServiceRole::LeiDian);
    const DetailCase& leiDian = detailCases()[3];
    auto screen = openStandard(leiDian, [&] { return !targets(ServiceRole::LeiDian).empty(); });
    ASSERT_TRUE(testsupport::runUntil([&] { return !screen->tuiJianBookArry().empty(); }));
    ui().pump();
    // The entry that is not a dictionary is skipped.
    EXPECT_EQ(screen->tuiJianBookArry().size(), 20u);
    ui::CollectionView& collection = screen->collectionView();
    EXPECT_EQ(collection.numberOfItemsInSection(2), 12);
    EXPECT_EQ(collection.frameForItem({2, 11})->size, (gfx::Size{55, 90}));
    EXPECT_EQ(collection.frameForItem({0, 0})->size, (gfx::Size{375, 240}));

    // The marked-up name shows as plain text; the entry without "name" shows "暂无".
    auto* first = dynamic_cast<RecommendBookCollectionViewCell*>(collection.cellForItem({2, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->recommendBookName().text(), HtmlText::plainText("<font color=red>墨页</font>试读"));
    EXPECT_EQ(first->recommendBookName().text().find('<'), std::string::npos);
    auto* nameless = dynamic_cast<RecommendBookCollectionViewCell*>(collection.cellForItem({2, 3}));
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(nameless->recommendBookName().text(), "暂无");
    auto* coverless = dynamic_cast<RecommendBookCollectionViewCell*>(collection.cellForItem({2, 4}));
    ASSERT_NE(coverless, nullptr);
    EXPECT_EQ(coverless->recommendBookCover().image(), detailCoverPlaceholder());
    leave();
}

TEST_F(DetailScreen, TheSummaryCellReservesTheTextsHeightUpToOneHundredAndFifty) {
    const double oneLine =
        std::floor(DetailCollectionViewController::heigtOfLabelForFromString("短", 375, 13, 0));
    // One line of the 13-point system font.
    EXPECT_GE(oneLine, 13);
    EXPECT_LE(oneLine, 18);
    std::string longText;
    for (int i = 0; i < 40; ++i) {
        longText += "很长的简介，一行又一行地写下去。";
    }
    struct Case {
        const char* what;
        std::string intro;
        double height;
    };
    const std::vector<Case> cases = {
        {"empty", "", 60}, {"one line", "短", 60 + oneLine}, {"long", longText, 150}};
    const DetailCase& zhuiShu = detailCases()[2];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stub().faults().clear();
        stub().faults().failPath(std::string("/book/") + kZhuiShuId, body(zhuiShuBook(c.intro)), 1,
                                 ServiceRole::ZhuiShu);
        auto screen = openStandard(zhuiShu);
        EXPECT_EQ(screen->collectionView().frameForItem({1, 0})->height(), c.height);
        EXPECT_EQ(summary(*screen)->summaryLabel().text(), c.intro);
        leave();
    }
}

TEST_F(DetailScreen, ARecommendationOpensTheSameMembersScreenWithItsValues) {
    stub().faults().failPath("/api/search/appNovelList", body(leiDianTwenty()), -1, ServiceRole::LeiDian);
    for (const auto& c : detailCases()) {
        SCOPED_TRACE(c.code);
        std::shared_ptr<DetailCollectionViewController> screen = openStandard(c);
        ASSERT_TRUE(testsupport::runUntil([&] { return screen->tuiJianBookArry().size() >= 4; }));
        ui().pump();

        struct Tap {
            int item;
            std::array<std::string, 2> ids;
            std::string name;
        };
        std::vector<Tap> taps;
        if (c.source == BookSource::LeiDian) {
            // The name goes on unconverted; without "id" the id is empty, without "name" the name
            // is "暂无".
            taps = {{0, {"6000000020", ""}, "<font color=red>墨页</font>试读"},
                    {2, {"", ""}, "无号书"},
                    {3, {"6000000007", ""}, "暂无"}};
        } else {
            auto text = recommendationText(screen->tuiJianBookArry()[0]);
            DetailOpening expected = detailMember(c.source).openingOf(screen->tuiJianBookArry()[0]);
            ASSERT_FALSE(expected.ids[0].empty());
            EXPECT_EQ(expected.bookName, text.name);
            if (c.source == BookSource::SouGou) {
                EXPECT_FALSE(expected.ids[1].empty());
            }
            taps = {{0, expected.ids, expected.bookName}};
        }
        for (const auto& tap : taps) {
            SCOPED_TRACE(tap.item);
            kit::HUD::clearHistory();
            ui::CollectionView& collection = screen->collectionView();
            gfx::Rect frame = *collection.frameForItem({2, tap.item});
            collection.scrollRectToVisible(frame, false);
            ui().pump();
            ui().tap(collection.convertRectToView(frame, nullptr).center());
            app().settle();
            auto next = std::dynamic_pointer_cast<DetailCollectionViewController>(
                navigation().topViewController()->sharedFromThis());
            ASSERT_NE(next, screen);
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->source(), c.source);
            EXPECT_EQ(next->openingIds(), tap.ids);
            EXPECT_EQ(next->bookName, tap.name);
            waitLoaded();
            navigation().popViewController(false);
            // A book the service does not know ends in an error that holds the touches for a second.
            ui().wait(1.1);
            // The first screen is as it was.
            EXPECT_EQ(navigation().topViewController(), screen.get());
            EXPECT_EQ(head(*screen)->booksName().text(), "墨页试读");
        }
        // The head and summary cells do not open anything.
        size_t depth = navigation().viewControllers().size();
        ui().tap(screen->collectionView()
                     .convertRectToView(*screen->collectionView().frameForItem({1, 0}), nullptr)
                     .origin +
                 gfx::Point{300, 5});
        app().settle();
        EXPECT_EQ(navigation().viewControllers().size(), depth);
        leave();
    }
}

TEST_F(DetailScreen, AnUnknownCategoryAsksForXuanHuanAndABrokenDetailStillLoadsTheRest) {
    struct Case {
        const char* what;
        std::string detail;
        bool record;
    };
    const std::vector<Case> cases = {
        {"category 未知",
         R"({"errno":0,"data":{"book":{"bid":6000000020,"name":"墨页试读","author":"试读者","clazz":"未知"}}})",
         true},
        {"no book", R"({"errno":0,"data":[]})", false},
        {"a root that is not an object", R"(["data"])", false},
    };
    const DetailCase& leiDian = detailCases()[3];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stub().faults().clear();
        stub().faults().failPath("l=5", body(c.detail), 1, ServiceRole::LeiDian);
        auto screen = openStandard(leiDian, [&] { return targets(ServiceRole::LeiDian).size() >= 3; });
        auto sent = targets(ServiceRole::LeiDian);
        auto list =
            std::find_if(sent.begin(), sent.end(), [](auto& t) { return t.find("appNovelList") != t.npos; });
        ASSERT_NE(list, sent.end());
        EXPECT_NE(list->find("q=%E7%8E%84%E5%B9%BB&"), std::string::npos) << *list;
        EXPECT_EQ(detailRecordText(screen->bookModel()).has_value(), c.record);
        EXPECT_EQ(screen->bookChapterListArry().size(), 20u);
        // A record without "desc" measures the record's own text for it.
        EXPECT_EQ(screen->commicSumHeight > 0, c.record);
        leave();
    }
}

TEST_F(DetailScreen, FailedRequestsReportAndStopWhatDependsOnThem) {
    struct Case {
        BookSource source;
        const char* failing;  // part of the failing request's target
        const char* message;
        // What still arrived: the record, the chapters, the recommendations.
        bool record;
        bool chapters;
        bool recommendations;
        size_t requests;  // sent to the service in all
    };
    const std::vector<Case> cases = {
        {BookSource::SouGou, "/api/app/menu", "详情加载失败", false, false, true, 2},
        {BookSource::SouGou, "/ajax/listrecomm", nullptr, true, true, false, 2},
        {BookSource::YiSou, "cover.m", "详情加载失败", false, false, false, 1},
        {BookSource::YiSou, "chapter_list.m", "目录加载失败", true, false, true, 2},
        {BookSource::ZhuiShu, "/book/5f0000000000000000000020?", "详情加载失败", false, false, false, 1},
        {BookSource::ZhuiShu, "/mix-toc/", "目录加载失败", true, false, true, 3},
        {BookSource::ZhuiShu, "/recommend", "详情加载失败", true, true, false, 3},
        {BookSource::LeiDian, "l=5", "详情加载失败", false, false, false, 1},
        {BookSource::LeiDian, "l=-1", "目录加载失败", true, false, true, 3},
        {BookSource::LeiDian, "appNovelList", "详情加载失败", true, true, false, 3},
    };
    // Without a network no request leaves the device: every one fails, and the report says why.
    std::vector<std::pair<Case, bool>> runs;
    for (const auto& c : cases) {
        runs.emplace_back(c, true);
    }
    for (const auto& member : detailCases()) {
        runs.push_back({{member.source, "", "详情加载失败", false, false, false, 0}, false});
    }
    for (const auto& [c, reachable] : runs) {
        SCOPED_TRACE(std::string(c.failing) + (reachable ? " online" : " offline"));
        const DetailCase& member = detailCases()[static_cast<size_t>(sourceCode(c.source) - 3)];
        stub().faults().clear();
        // A ZhuiShu detail path is matched with its query mark so the catalogue's does not match.
        std::string part = c.failing;
        if (part.ends_with("?")) {
            part.pop_back();
            stub().faults().add({failure(), member.role, part, 1});
        } else if (!part.empty()) {
            stub().faults().failPath(part, failure(), -1, member.role);
        }
        setReachable(reachable);
        kit::HUD::clearHistory();
        stub().requests().clear();
        auto screen = make(c.source, idsOf(member.code));
        navigation().pushViewController(screen, false);
        ui().pump();
        // The catalogue and the recommendations may answer in either order.
        auto shown = [](kit::HUDKind kind, double progress) {
            auto history = kit::HUD::history();
            return std::any_of(history.begin(), history.end(),
                               [&](auto& r) { return r.kind == kind && r.progress >= progress; });
        };
        ASSERT_TRUE(testsupport::runUntil([&] {
            return stub().requests().forRole(member.role).size() >= c.requests &&
                   (!c.message || shown(kit::HUDKind::Error, 0)) &&
                   (!c.chapters || shown(kit::HUDKind::Progress, 1)) &&
                   !screen->tuiJianBookArry().empty() == c.recommendations;
        }));
        ui().wait(0.2);
        EXPECT_EQ(targets(member.role).size(), c.requests);
        auto history = kit::HUD::history();
        auto error = std::find_if(history.begin(), history.end(),
                                  [](auto& r) { return r.kind == kit::HUDKind::Error; });
        if (c.message) {
            ASSERT_NE(error, history.end());
            EXPECT_EQ(error->text, reachable ? c.message : "请检查您的网络");
            EXPECT_EQ(error->duration, 1);
            EXPECT_EQ(error->mask, kit::HUDMask::Clear);
        } else {
            EXPECT_EQ(error, history.end());
        }
        EXPECT_EQ(detailRecordText(screen->bookModel()).has_value(), c.record);
        EXPECT_EQ(!screen->bookChapterListArry().empty(), c.chapters);
        ui::CollectionView& collection = screen->collectionView();
        EXPECT_EQ(collection.numberOfSections(), 3);
        EXPECT_EQ(collection.numberOfItemsInSection(2) > 0, c.recommendations);
        // After a failed catalogue the detail that came before shows.
        ASSERT_NE(head(*screen), nullptr);
        EXPECT_EQ(head(*screen)->booksName().text(), c.record ? "墨页试读" : "");
        ui().wait(1.1);
        EXPECT_FALSE(kit::HUD::isVisible());
        setReachable(true);
        leave();
    }
}

TEST_F(DetailScreen, TheCacheButtonTellsTheShelfStateAndKeepsItsGreyThroughDrawing) {
    struct Case {
        const char* what;
        bool onShelf;
        std::optional<std::int64_t> queued;  // the queued task's downLoadType
        const char* title;
        bool grey;
    };
    const std::vector<Case> cases = {
        {"not on the shelf", false, std::nullopt, "缓存全本", false},
        {"on the shelf", true, std::nullopt, "更新章节", false},
        {"being cached", true, 0, "缓存中", true},
        {"being updated", true, 1, "更新中", true},
        {"queued but not on the shelf", false, 0, "缓存全本", false},
    };
    const gfx::Color grey = gfx::Color::rgb255(142, 142, 147);
    for (const auto& member : detailCases()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(member.code));
            DownloadQueue& queue = app().delegate().appState().downloads();
            auto book = shelfBook(member.code);
            if (c.onShelf) {
                book->bookPK = DataController::addDL(*book);
                ASSERT_GT(book->bookPK, 0);
            }
            if (c.queued) {
                book->downLoadType = *c.queued;
                queue.setKeys({NetWork::downloadKey(book->bookName, book->BookAuthor, member.code)});
                queue.setTasks({book});
            }
            auto screen = openStandard(member);
            EXPECT_EQ(screen->haveDL, c.onShelf);
            EXPECT_EQ(screen->PK > 0, c.onShelf);
            EXPECT_EQ(screen->downLoadBook != nullptr, c.queued.has_value());
            ui::Button& button = head(*screen)->btnHuanCunload();
            for (int pass = 0; pass < 2; ++pass) {
                // Before the cell draws, then after.
                EXPECT_EQ(button.currentTitle(), c.title);
                gfx::Color expected = c.grey ? grey : ThemeColor::colorNamed(std::nullopt, "Title");
                EXPECT_TRUE(UiDriver::near(button.backgroundColor(), expected)) << pass;
                auto shot = ui().screenshot();
                gfx::Rect frame = button.convertRectToView(button.bounds(), nullptr);
                EXPECT_TRUE(
                    UiDriver::near(UiDriver::pixelAt(shot, {frame.x() + 4, frame.y() + 4}), expected, 0.05))
                    << pass;
            }

            // The download ends: its key leaves the queue, and the next shelf check forgets the task.
            queue.setKeys({});
            queue.setTasks({});
            ns::NotificationCenter::defaultCenter().post(NetWork::kBookDownloadFinishedNotification,
                                                         ns::Value::array({"墨页试读", "试读者"}));
            ui().pump();
            EXPECT_EQ(screen->downLoadBook, nullptr);
            EXPECT_EQ(head(*screen)->btnHuanCunload().currentTitle(), c.onShelf ? "更新章节" : "缓存全本");
            if (c.onShelf) {
                DataController::delDL(book->bookPK);
            }
            leave();
        }
    }
}

TEST_F(DetailScreen, FinishNoticesNoteAnyBookAndRecheckOnlyThisOne) {
    const DetailCase& yiSou = detailCases()[1];
    auto screen = openStandard(yiSou);
    ui().wait(0.6);
    auto& center = ns::NotificationCenter::defaultCenter();
    auto note = [] {
        auto current = kit::HUD::current();
        return current && current->kind == kit::HUDKind::Text ? current->text : std::string();
    };

    // This book is cached meanwhile (from this screen, so no task was found before).
    auto book = shelfBook(4);
    book->bookPK = DataController::addDL(*book);

    center.post(NetWork::kBookDownloadFinishedNotification, ns::Value::array({"另一本书", "某人"}));
    ui().pump();
    EXPECT_EQ(note(), "下载完成");
    EXPECT_EQ(kit::HUD::current()->position, kit::HUDPosition::Bottom);
    EXPECT_EQ(kit::HUD::current()->duration, 1);
    EXPECT_EQ(kit::HUD::current()->mask, kit::HUDMask::Clear);
    EXPECT_FALSE(screen->haveDL);
    EXPECT_EQ(head(*screen)->btnHuanCunload().currentTitle(), "缓存全本");
    ui().wait(1.1);

    // The update notice carries a plain name: an array naming the book is not this book.
    center.post(NetWork::kBookUpdateFinishedNotification, ns::Value::array({"墨页试读", "试读者"}));
    ui().pump();
    EXPECT_EQ(note(), "更新完成");
    EXPECT_FALSE(screen->haveDL);
    ui().wait(1.1);
    center.post(NetWork::kBookUpdateFinishedNotification, ns::Value("墨页试读"));
    ui().pump();
    EXPECT_TRUE(screen->haveDL);
    EXPECT_EQ(head(*screen)->btnHuanCunload().currentTitle(), "更新章节");
    ui().wait(1.1);

    // With another kind of screen in front nothing is noted, but the state still follows.
    app().delegate().appState().session().setCurrentviewType(ViewType::Reader);
    DataController::delDL(book->bookPK);
    center.post(NetWork::kBookDownloadFinishedNotification, ns::Value::array({"墨页试读", "试读者"}));
    ui().pump();
    EXPECT_EQ(note(), "");
    EXPECT_FALSE(screen->haveDL);
    EXPECT_EQ(head(*screen)->btnHuanCunload().currentTitle(), "缓存全本");

    // A screen that is gone ends its observations.
    std::weak_ptr<DetailCollectionViewController> weak = screen;
    screen.reset();
    leave();
    EXPECT_TRUE(weak.expired());
    app().delegate().appState().session().setCurrentviewType(ViewType::Detail);
    center.post(NetWork::kBookDownloadFinishedNotification, ns::Value::array({"墨页试读", "试读者"}));
    ui().pump();
}

TEST_F(DetailScreen, ALeftScreenLivesUntilItsLastRequestHasAnswered) {
    Fault slow;
    slow.kind = FaultKind::Delay;
    slow.delaySeconds = 0.4;
    stub().faults().failPath("/mix-toc/", slow, -1, ServiceRole::ZhuiShu);
    stub().faults().failPath("/recommend", slow, -1, ServiceRole::ZhuiShu);
    // Leave while the catalogue and the recommendations are on their way.
    const std::weak_ptr<DetailCollectionViewController> weak = leaveZhuiShuWhileItLoads();
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(testsupport::runUntil([&] { return weak.expired(); }));
    // Both completions ran: the ring was completed, and closes.
    EXPECT_TRUE(loadingEnded());
    ui().wait(0.6);
    EXPECT_FALSE(kit::HUD::isVisible());
}

TEST_F(DetailScreen, AFailureAfterTheUserLeftClosesTheRingWithoutAReport) {
    Fault slowFailure = failure();
    slowFailure.delaySeconds = 0.4;
    stub().faults().failPath("/mix-toc/", slowFailure, -1, ServiceRole::ZhuiShu);
    // The user goes back and on to another screen while the catalogue is on its way.
    const std::weak_ptr<DetailCollectionViewController> weak = leaveZhuiShuWhileItLoads();
    kit::HUD::clearHistory();
    navigation().pushViewController(std::make_shared<ui::ViewController>(), false);
    ui().pump();

    ASSERT_TRUE(testsupport::runUntil([&] { return weak.expired(); }));
    for (const auto& shown : kit::HUD::history()) {
        EXPECT_NE(shown.kind, kit::HUDKind::Error) << shown.text;
    }
    EXPECT_FALSE(kit::HUD::isVisible());
    leave();
}

TEST_F(DetailScreen, TheLoadedCoverIsDrawnAndTheHeaderBarFollowsTheTheme) {
    const DetailCase& zhuiShu = detailCases()[2];
    auto screen = openStandard(zhuiShu);
    auto* cell = head(*screen);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(testsupport::runUntil(
        [&] { return cell->bookCoverImageView().image() != detailCoverPlaceholder(); }));
    ui().wait(0.6);
    auto shot = ui().screenshot();
    ui::ImageView& cover = cell->bookCoverImageView();
    gfx::Rect frame = cover.convertRectToView(cover.bounds(), nullptr);
    // The placeholder is a pale grey page; the loaded cover is not.
    const gfx::Color placeholder = gfx::Color::fromHex("e4e1dc");
    EXPECT_GT(UiDriver::inkPixels(shot, frame.insetBy(4, 4), placeholder, 0.05),
              static_cast<int>(frame.width() * frame.height() / 2));

    // The header bar takes each theme's title colour.
    auto* header = dynamic_cast<DetailTuiJianlCollectionReusableView*>(
        screen->collectionView().supplementaryView(ui::kCollectionElementKindSectionHeader, 2));
    ASSERT_NE(header, nullptr);
    for (size_t theme : {3u, 7u}) {
        app().changeTheme(ThemeColor::themeNames().at(theme));
        shot = ui().screenshot();
        gfx::Rect bar = header->lineLabel().convertRectToView(header->lineLabel().bounds(), nullptr);
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, bar.center()),
                                   ThemeColor::colorNamed(std::nullopt, "Title")))
            << theme;
    }
    leave();
}

// Opened from a list titled with the book's name: on the small phone the back button says "返回",
// so that the name and the page's title "图书详情" do not run together; on the phone the name stays.
TEST_F(DetailScreen, TheBackTitleStandsClearOfThePagesTitle) {
    const DetailCase& leiDian = detailCases()[3];
    for (const char* profile : {"phone-se", "phone"}) {
        SCOPED_TRACE(profile);
        start(profile);
        navigation().topViewController()->setTitle("三千章长篇");
        auto screen = openStandard(leiDian);
        ui().wait(0.6);
        const ui::NavigationBar& bar = navigation().navigationBar();
        ASSERT_TRUE(bar.backButton());
        const std::string back = bar.backButton()->currentTitle();
        EXPECT_EQ(back, std::string(profile) == "phone" ? "三千章长篇" : "返回");
        auto inkOf = [](const ui::Label& label) {
            const std::vector<ui::DrawnText> drawn = label.drawnTexts();
            return drawn.empty() ? gfx::Rect{} : label.convertRectToView(drawn.front().inkRect, nullptr);
        };
        const gfx::Rect title = inkOf(*bar.titleLabel());
        EXPECT_EQ(bar.titleLabel()->text(), "图书详情");
        EXPECT_GE(title.x() - inkOf(bar.backButton()->titleLabel()).maxX(), 17.0) << back;
        leave();
    }
}
