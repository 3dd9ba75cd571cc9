// The four detail screens over loopback: the requests each sends and in which order, the records
// and the catalogue they keep, what the collection view shows, and the loading ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DetailFixture.h"
#include "core/ThemeColor.h"
#include "detail/DetailCellStyle.h"
#include "platform/foundation/Json.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"

using services::ServiceRole;

namespace {

// The path of a request target, before "?".
std::string pathOf(const std::string& target) {
    // Takes everything before the first "?"; with no "?" the whole target is kept. For example,
    // "/book/x?a=1" gives "/book/x".
    return target.substr(0, target.find('?'));
}

// Plain substring test, so an empty part always holds.
bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// Adds nothing to the fixture; make, open, targets, stub and ui all come from DetailFixture.
class DetailLoading : public DetailFixture {};

// Runs every detail member in turn. It checks the requests, the record, the grid, the loading ring
// and the screen's appearance, then pops the screen so the next member starts from the same stack.
TEST_F(DetailLoading, EachMemberAsksItsServiceAndShowsTheBook) {
    // One row per source, keyed by source. A row with an empty first has no fixed first request.
    struct Expected {
        BookSource source;
        // The first request, then those sent together after it (in either order).
        std::string first;
        std::set<std::string> then;
        size_t recommendations;  // kept
        int shown;               // items in the grid
        gfx::Size itemSize;
    };
    // LeiDian keeps twenty recommendations but its grid shows twelve; SouGou's items are 95 high
    // and the others' are 90.
    const std::vector<Expected> table = {
        {BookSource::SouGou, "", {"/api/app/menu", "/ajax/listrecomm"}, 10, 10, {55, 95}},
        {BookSource::YiSou, "/api/bookapp/cover.m", {"/api/bookapp/chapter_list.m"}, 10, 10, {55, 90}},
        {BookSource::ZhuiShu,
         "/book/5f0000000000000000000020",
         {"/mix-toc/5f0000000000000000000020", "/book/5f0000000000000000000020/recommend"},
         8,
         8,
         {55, 90}},
        {BookSource::LeiDian, "/api/search/appNovelChapter", {"/api/search/appNovelList"}, 20, 12, {55, 90}},
    };
    for (const auto& c : detailCases()) {
        SCOPED_TRACE(c.code);
        // Dereferenced unchecked, so every case's source must have a row in the table.
        const Expected& expected = *std::find_if(table.begin(), table.end(),
                                                 [&](const Expected& e) { return e.source == c.source; });
        // Clearing the HUD history and the recorded requests keeps each member's checks to its own
        // traffic.
        kit::HUD::clearHistory();
        stub().requests().clear();
        auto screen = make(c.source, idsOf(c.code));
        // SouGou expects 2. The others expect 1 plus their concurrent requests, and code 6 adds
        // one more. For example, ZhuiShu gives 1+2=3, and LeiDian gives 1+1+1=3 because it asks
        // appNovelChapter twice.
        size_t wanted = expected.first.empty() ? 2 : 1 + expected.then.size() + (c.code == 6 ? 1 : 0);
        // Waits until at least that many requests reached the member's service.
        open(screen, [&] { return stub().requests().forRole(c.role).size() >= wanted; });
        // Let the recommendations that may come after the catalogue arrive.
        ASSERT_TRUE(testsupport::runUntil(
            [&] { return screen->tuiJianBookArry().size() >= expected.recommendations; }));
        // Pumps once more so the grid lays out the recommendations that just arrived.
        ui().pump();

        auto sent = targets(c.role);
        // Equality, so an extra request fails the test as surely as a missing one.
        ASSERT_EQ(sent.size(), wanted);
        std::set<std::string> rest;
        size_t from = 0;
        if (!expected.first.empty()) {
            EXPECT_EQ(pathOf(sent[0]), expected.first);
            from = 1;
        }
        // A set ignores the order of the later requests; LeiDian's two appNovelChapter targets
        // fold into one path.
        for (size_t i = from; i < sent.size(); ++i) {
            rest.insert(pathOf(sent[i]));
        }
        if (c.source == BookSource::LeiDian) {
            // The whole catalogue from the detail's own endpoint, then twenty books of its category.
            EXPECT_TRUE(holds(sent[0], "bid=6000000020&chapter_detail=1&from=leidan&l=5&s=0"));
            // Only one request asks for the whole catalogue (l=-1); the detail request at sent[0]
            // uses l=5.
            EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](auto& t) { return holds(t, "l=-1"); }), 1);
            EXPECT_EQ(rest,
                      (std::set<std::string>{"/api/search/appNovelChapter", "/api/search/appNovelList"}));
        } else {
            EXPECT_EQ(rest, expected.then);
        }

        // The record, the whole catalogue and the shelf state.
        auto text = detailRecordText(screen->bookModel());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->name, "墨页试读");
        EXPECT_EQ(text->author, "试读者");
        EXPECT_EQ(screen->bookChapterListArry().size(), 20u);
        EXPECT_FALSE(screen->haveDL);
        EXPECT_EQ(screen->PK, 0);
        EXPECT_EQ(screen->downLoadBook, nullptr);

        // What the collection view shows.
        ui::CollectionView& collection = screen->collectionView();
        // Three sections: the head, the summary and the recommendations grid.
        EXPECT_EQ(collection.numberOfSections(), 3);
        EXPECT_EQ(collection.numberOfItemsInSection(0), 1);
        EXPECT_EQ(collection.numberOfItemsInSection(1), 1);
        EXPECT_EQ(screen->tuiJianBookArry().size(), expected.recommendations);
        EXPECT_EQ(collection.numberOfItemsInSection(2), expected.shown);
        // Guards frameForItem, which is dereferenced, against an empty grid.
        if (collection.numberOfItemsInSection(2) > 0) {
            EXPECT_EQ(collection.frameForItem({2, 0})->size, expected.itemSize);
        }
        auto* cell = head(*screen);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->detailType(), detailMember(c.source).detailType);
        EXPECT_EQ(cell->booksName().text(), "墨页试读");
        EXPECT_EQ(cell->booksAuthor().text(), "作者：试读者");
        EXPECT_EQ(cell->btnHuanCunload().currentTitle(), "缓存全本");
        ASSERT_NE(summary(*screen), nullptr);
        EXPECT_TRUE(holds(summary(*screen)->updateNameLabel().text(), "最新章节：第20章"));
        EXPECT_NE(collection.supplementaryView(ui::kCollectionElementKindSectionHeader, 2), nullptr);

        // The loading ring: empty without a mask, then full, and gone half a second later.
        auto shown = kit::HUD::history();
        // At least the empty ring and the full one must have been shown.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front().kind, kit::HUDKind::Progress);
        EXPECT_DOUBLE_EQ(shown.front().progress, 0.000001);
        EXPECT_EQ(shown.front().mask, kit::HUDMask::None);
        EXPECT_EQ(shown.front().text, "玩命加载中...");
        // Searched anywhere in the history, since other ring updates may come between the first
        // and the full one.
        auto full = std::find_if(shown.begin(), shown.end(), [](auto& r) { return r.progress >= 1; });
        ASSERT_NE(full, shown.end());
        EXPECT_EQ(full->mask, kit::HUDMask::None);
        // Waits 0.6 seconds so the half-second close has passed.
        ui().wait(0.6);
        EXPECT_FALSE(kit::HUD::isVisible());

        // The screen's title, its appearance's state and the hidden tab bar.
        EXPECT_EQ(screen->title(), "图书详情");
        EXPECT_EQ(app().delegate().appState().session().currentviewType(), ViewType::Detail);
        // Every TabBar among the tab controller's subviews must be hidden; other subviews are not
        // checked.
        for (const auto& subview : app().tabs().view()->subviews()) {
            if (dynamic_cast<ui::TabBar*>(subview.get())) {
                EXPECT_TRUE(subview->isHidden());
            }
        }
        EXPECT_FALSE(navigation().isNavigationBarHidden());
        // near tolerates small colour differences.
        EXPECT_TRUE(UiDriver::near(*navigation().navigationBar().barTintColor(),
                                   ThemeColor::colorNamed(std::nullopt, "Title")));
        EXPECT_EQ(app().window().backgroundColor(), gfx::Color::white());
        EXPECT_EQ(collection.backgroundColor(), gfx::Color::fromHex("f6f6f6"));
        // Popping without animation and pumping returns to the root before the next member.
        navigation().popViewController(false);
        ui().pump();
    }
}

TEST_F(DetailLoading, TheSampleLibrarysHarderBooks) {
    using services::FixedBook;
    // check receives the test itself so it can read targets and wait on the UI.
    struct Case {
        const char* what;
        BookSource source;
        FixedBook book;
        std::function<void(DetailLoading&, DetailCollectionViewController&)> check;
    };
    const std::vector<Case> cases = {
        {"a ZhuiShu catalogue naming its book beside mixToc", BookSource::ZhuiShu, FixedBook::Small,
         [](DetailLoading&, DetailCollectionViewController& screen) {
             // std::get throws if the record holds another member's model, which gtest reports as
             // a failure.
             auto record = std::get<std::shared_ptr<ZhuiShuDetailModel>>(screen.bookModel());
             EXPECT_EQ(record->bookID, services::SampleLibrary::fixedId(5, FixedBook::Small));
             // The Small book's catalogue has three chapters.
             EXPECT_EQ(screen.bookChapterListArry().size(), 3u);
         }},
        {"a ZhuiShu catalogue naming its book inside mixToc", BookSource::ZhuiShu, FixedBook::Standard,
         [](DetailLoading&, DetailCollectionViewController& screen) {
             auto record = std::get<std::shared_ptr<ZhuiShuDetailModel>>(screen.bookModel());
             EXPECT_EQ(record->bookID, services::SampleLibrary::fixedId(5, FixedBook::Standard));
         }},
        {"a LeiDian book of an unknown category without a summary", BookSource::LeiDian, FixedBook::Single,
         [](DetailLoading& test, DetailCollectionViewController& screen) {
             auto sent = test.targets(ServiceRole::LeiDian);
             // The list request carries the query expected for a category the screen does not
             // know, sent exactly once.
             EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                     [](auto& t) {
                                         return holds(
                                             t, "appNovelList?from=list_kehuan&n=20&q=%E7%8E%84%E5%B9%BB&");
                                     }),
                       1);
             // Without a summary nothing is reserved, so the summary item keeps its base height of
             // 60.
             EXPECT_EQ(screen.commicSumHeight, 0);
             EXPECT_EQ(screen.collectionView().frameForItem({1, 0})->height(), 60);
             // A whole page of twenty entries (entries without an id, a name or a cover are the
             // canned answer's case in the screen tests): twelve shown.
             EXPECT_EQ(screen.tuiJianBookArry().size(), 20u);
             // Twenty kept, twelve shown.
             EXPECT_EQ(screen.collectionView().numberOfItemsInSection(2), 12);
         }},
        {"a YiSou book with a long summary", BookSource::YiSou, FixedBook::Large,
         [](DetailLoading&, DetailCollectionViewController& screen) {
             // 60 plus 90 reserved gives 150, the cap the summary item reaches.
             EXPECT_EQ(screen.commicSumHeight, 90);
             EXPECT_EQ(screen.collectionView().frameForItem({1, 0})->height(), 150);
             EXPECT_EQ(screen.bookChapterListArry().size(), 3000u);
         }},
        {"a SouGou book without a cover", BookSource::SouGou, FixedBook::Growing,
         [](DetailLoading& test, DetailCollectionViewController& screen) {
             // Gives the cover loads 0.2 seconds to run before the head's image is checked.
             test.ui().wait(0.2);
             EXPECT_EQ(head(screen)->bookCoverImageView().image(), detailCoverPlaceholder());
             // No request to the cover service names this book's id.
             for (const auto& target : test.targets(ServiceRole::Covers)) {
                 EXPECT_FALSE(holds(target, services::SampleLibrary::fixedId(3, FixedBook::Growing)))
                     << target;
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::HUD::clearHistory();
        stub().requests().clear();
        // idsOf takes the member's numeric code, not the enum.
        int code = static_cast<int>(sourceCode(c.source));
        auto screen = make(c.source, idsOf(code, c.book));
        // Opening ends once recommendations arrived; the checks read them.
        open(screen, [&] { return !screen->tuiJianBookArry().empty(); });
        c.check(*this, *screen);
        navigation().popViewController(false);
        // Waits past the ring's half-second close before the next case.
        ui().wait(0.6);
    }
}

TEST_F(DetailLoading, AYiSouCatalogueOfTwentyThousandChapters) {
    const services::SampleBook& large = stub().library().fixed(4, services::FixedBook::Large);
    // The Large book starts with 3000 chapters; growing it by 17000 gives 20000.
    stub().library().grow(large, 17000);
    auto screen = make(BookSource::YiSou, idsOf(4, services::FixedBook::Large));
    open(screen);
    EXPECT_EQ(screen->bookChapterListArry().size(), 20000u);
    auto sent = targets(ServiceRole::YiSou);
    // Only two requests: the detail, then the catalogue.
    ASSERT_EQ(sent.size(), 2u);
    // The whole catalogue is asked in one page sized to its 20000 chapters.
    EXPECT_TRUE(holds(sent[1], "page_id=1&size=20000&"));
}
