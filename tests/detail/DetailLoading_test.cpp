// The four detail screens over loopback: the requests each sends and in which order, the records
// and the catalogue they keep, what the collection view shows, and the loading ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DetailFixture.h"
#include "platform/foundation/Json.h"

using services::ServiceRole;

namespace {

// The path of a request target, before "?".
std::string pathOf(const std::string& target) {
    return target.substr(0, target.find('?'));
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

class DetailLoading : public DetailFixture {};

TEST_F(DetailLoading, EachMemberAsksItsServiceAndShowsTheBook) {
    struct Expected {
        BookSource source;
        // The first request, then those sent together after it (in either order).
        std::string first;
        std::set<std::string> then;
        size_t recommendations;  // kept
        int shown;               // items in the grid
        gfx::Size itemSize;
    };
    const std::vector<Expected> table = {
        {BookSource::SouGou, "", {"/api/app/menu", "/ajax/listrecomm"}, 10, 10, {55, 95}},
        {BookSource::YiSou, "/api/bookapp/cover.m", {"/api/bookapp/chapter_list.m"}, 10, 10, {55, 90}},
        {BookSource::ZhuiShu,
         "/book/5f0000000000000000000020",
         {"/mix-toc/5f0000000000000000000020", "/book/5f0000000000000000000020/recommend"},
         8,
         8,
         {55, 90}},
        {BookSource::LeiDian, "/api/search/appNovelChapter", {"/api/search/appNovelList"}, 0, 0, {55, 90}},
    };
    for (const auto& c : detailCases()) {
        SCOPED_TRACE(c.code);
        const Expected& expected = *std::find_if(table.begin(), table.end(),
                                                 [&](const Expected& e) { return e.source == c.source; });
        kit::HUD::clearHistory();
        stub().requests().clear();
        auto screen = make(c.source, idsOf(c.code));
        size_t wanted = expected.first.empty() ? 2 : 1 + expected.then.size() + (c.code == 6 ? 1 : 0);
        open(screen, [&] { return stub().requests().forRole(c.role).size() >= wanted; });
        // Let the recommendations that may come after the catalogue arrive.
        ASSERT_TRUE(testsupport::runUntil(
            [&] { return screen->tuiJianBookArry().size() >= expected.recommendations; }));
        ui().pump();

        auto sent = targets(c.role);
        ASSERT_EQ(sent.size(), wanted);
        std::set<std::string> rest;
        size_t from = 0;
        if (!expected.first.empty()) {
            EXPECT_EQ(pathOf(sent[0]), expected.first);
            from = 1;
        }
        for (size_t i = from; i < sent.size(); ++i) {
            rest.insert(pathOf(sent[i]));
        }
        if (c.source == BookSource::LeiDian) {
            // The whole catalogue from the detail's own endpoint, then twenty books of its category.
            EXPECT_TRUE(holds(sent[0], "bid=6000000020&chapter_detail=1&from=leidan&l=5&s=0"));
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
        EXPECT_EQ(collection.numberOfSections(), 3);
        EXPECT_EQ(collection.numberOfItemsInSection(0), 1);
        EXPECT_EQ(collection.numberOfItemsInSection(1), 1);
        if (c.source != BookSource::LeiDian) {
            EXPECT_EQ(screen->tuiJianBookArry().size(), expected.recommendations);
            EXPECT_EQ(collection.numberOfItemsInSection(2), expected.shown);
        }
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
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front().kind, kit::HUDKind::Progress);
        EXPECT_DOUBLE_EQ(shown.front().progress, 0.000001);
        EXPECT_EQ(shown.front().mask, kit::HUDMask::None);
        EXPECT_EQ(shown.front().text, "玩命加载中...");
        auto full = std::find_if(shown.begin(), shown.end(), [](auto& r) { return r.progress >= 1; });
        ASSERT_NE(full, shown.end());
        EXPECT_EQ(full->mask, kit::HUDMask::None);
        ui().wait(0.6);
        EXPECT_FALSE(kit::HUD::isVisible());

        // The screen's title, its appearance's state and the hidden tab bar.
        EXPECT_EQ(screen->title(), "图书详情");
        EXPECT_EQ(app().delegate().appState().session().currentviewType(), ViewType::Detail);
        navigation().popViewController(false);
        ui().pump();
    }
}
