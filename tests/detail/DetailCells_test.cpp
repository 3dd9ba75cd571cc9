// The detail screens' cells on their own: which taps reach the screen, what they pass, how the cells
// style themselves when they draw, the recommendation cell's LeiDian entries and the header's bar.
#include <gtest/gtest.h>

#include "core/ThemeColor.h"
#include "detail/DetailCellStyle.h"
#include "detail/DetailFirstCollectionViewCell.h"
#include "detail/DetailFirstFuncActionDelegate.h"
#include "detail/DetailSecondCollectionViewCell.h"
#include "detail/DetailTuiJianlCollectionReusableView.h"
#include "detail/RecommendBookCollectionViewCell.h"
#include "detail/SouGouDetailJumpChapterDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/ImageLoader.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

namespace {

// Records the messages of both cell protocols; answers only what it is told to.
class RecordingScreen : public DetailFirstFuncActionDelegate, public SouGouDetailJumpChapterDelegate {
public:
    // One flag answers for every Action and for the jump query, so a test can silence the screen
    // as a whole but not single actions.
    bool answers = true;
    // Message names in arrival order: "read", "share", "cache", "catalogue" from the head cell and
    // "jump" from the summary cell; tests clear it before each round of taps.
    std::vector<std::string> received;
    // Cover passed with the latest head-cell action; a jump leaves it as it was.
    gfx::ImagePtr lastCover;

    bool answersTo(Action) const override { return answers; }
    void readBookAction(const gfx::ImagePtr& cover) override { note("read", cover); }
    void shareBtnAction(const gfx::ImagePtr& cover) override { note("share", cover); }
    void downLoadBtnAction(const gfx::ImagePtr& cover) override { note("cache", cover); }
    void lookMuLuBtnAction(const gfx::ImagePtr& cover) override { note("catalogue", cover); }
    bool answersToJumpToFixedChapter() const override { return answers; }
    void jumpToFixedChapter() override { received.push_back("jump"); }

private:
    // Each call overwrites lastCover, so only the most recent action's cover is kept.
    void note(const char* what, const gfx::ImagePtr& cover) {
        received.push_back(what);
        lastCover = cover;
    }
};

// A new cell per call, so no delegate, record or detail type carries over from an earlier one.
std::shared_ptr<DetailFirstCollectionViewCell> makeHead() {
    return std::make_shared<DetailFirstCollectionViewCell>(gfx::Rect{0, 0, 375, 240});
}

// Fires the buttons in the order read, share, catalogue, cache, which is why a sending case
// expects exactly that order of names.
void tapAll(DetailFirstCollectionViewCell& cell) {
    for (ui::Button* button :
         {&cell.btnReadBook(), &cell.btnShareButton(), &cell.btnMuluButton(), &cell.btnHuanCunload()}) {
        button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
}

}  // namespace

// Detail types 0 to 3 pair with the SouGou, YiSou, ZhuiShu and LeiDian setters; taps reach the
// screen only when the set record is the one of the cell's type.
TEST(DetailHeadCell, ButtonsWaitForTheRecordOfItsOwnKind) {
    UiDriver ui;
    auto screen = std::make_shared<RecordingScreen>();
    auto cell = makeHead();
    cell->setDelegate(screen);

    struct Case {
        const char* what;
        std::int32_t detailType;
        std::function<void(DetailFirstCollectionViewCell&)> give;
        bool sends;
    };
    // Type 4 matches no setter, so it sends nothing even with a SouGou and a LeiDian record both
    // given.
    const std::vector<Case> cases = {
        {"no record at all", 0, [](auto&) {}, false},
        {"another kind's record", 2, [](auto& c) { c.setBookInfo(std::make_shared<BookDetailModel>()); },
         false},
        {"the SouGou record", 0, [](auto& c) { c.setBookInfo(std::make_shared<BookDetailModel>()); }, true},
        {"the YiSou record", 1, [](auto& c) { c.setYiSouBookInfo(std::make_shared<YiSouBookDetailModel>()); },
         true},
        {"the ZhuiShu record", 2,
         [](auto& c) { c.setZhuiShuBookInfo(std::make_shared<ZhuiShuDetailModel>()); }, true},
        {"the LeiDian record", 3,
         [](auto& c) { c.setLeiDianBookInfo(std::make_shared<LeiDianDetailModel>()); }, true},
        {"a kind no source has", 4,
         [](auto& c) {
             c.setBookInfo(std::make_shared<BookDetailModel>());
             c.setLeiDianBookInfo(std::make_shared<LeiDianDetailModel>());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh cell and attaches the delegate again, since a new cell starts
        // without one.
        cell = makeHead();
        cell->setDelegate(screen);
        cell->setDetailType(c.detailType);
        c.give(*cell);
        // Cleared after give, so only the four taps are counted.
        screen->received.clear();
        tapAll(*cell);
        if (c.sends) {
            EXPECT_EQ(screen->received, (std::vector<std::string>{"read", "share", "catalogue", "cache"}));
        } else {
            EXPECT_TRUE(screen->received.empty());
        }
    }

    // The cover passed is what the view shows: the placeholder while the cover has not come.
    ASSERT_NE(detailCoverPlaceholder(), nullptr);
    // lastCover comes from the last case that sent, the LeiDian one, while the image view checked
    // belongs to the type-4 cell of the final case; both hold the placeholder.
    EXPECT_EQ(screen->lastCover, detailCoverPlaceholder());
    EXPECT_EQ(cell->bookCoverImageView().image(), detailCoverPlaceholder());

    // A screen that does not answer, or is gone, is not sent anything.
    screen->received.clear();
    // With answers false, answersTo reports no for every action.
    screen->answers = false;
    tapAll(*cell);
    EXPECT_TRUE(screen->received.empty());
    screen->answers = true;
    // Type 3 matches the LeiDian record the last case gave, so here only the emptied delegate
    // keeps the taps from reaching the screen.
    cell->setDetailType(3);
    // An empty weak pointer stands for a screen that has gone away.
    cell->setDelegate(std::weak_ptr<DetailFirstFuncActionDelegate>());
    tapAll(*cell);
    EXPECT_TRUE(screen->received.empty());
}

// A null record leaves the labels empty; a record shows the name bare and the author, status and
// category behind prefixes ending in a full-width colon.
TEST(DetailHeadCell, ShowsTheRecordWithItsPrefixesAndNothingBeforeIt) {
    UiDriver ui;
    auto cell = makeHead();
    cell->setZhuiShuBookInfo(nullptr);
    EXPECT_EQ(cell->booksName().text(), "");
    EXPECT_EQ(cell->booksAuthor().text(), "");
    auto record = std::make_shared<ZhuiShuDetailModel>();
    record->bookName = "墨页试读";
    record->bookAuthor = "试读者";
    record->bookStatus = "连载";
    record->bookCatory = "玄幻";
    cell->setZhuiShuBookInfo(record);
    EXPECT_EQ(cell->booksName().text(), "墨页试读");
    EXPECT_EQ(cell->booksAuthor().text(), "作者：试读者");
    EXPECT_EQ(cell->booksStatus().text(), "状态：连载");
    EXPECT_EQ(cell->booksCategory().text(), "类型：玄幻");
}

// Profiles phone-4 and phone-se shrink the cache, catalogue and share titles to 13 pt; the read
// button stays at 15 pt everywhere.
TEST(DetailHeadCell, SmallScreensGetThirteenPointTitlesWhenTheCellDraws) {
    struct Case {
        const char* profile;
        double titles;  // cache, catalogue and share
    };
    const std::vector<Case> cases = {{"phone-4", 13}, {"phone-se", 13}, {"phone", 15}, {"phone-plus", 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        UiDriver ui(c.profile);
        auto cell = makeHead();
        // Nothing changes before the cell draws.
        EXPECT_EQ(cell->btnHuanCunload().titleLabel().font().pointSize, 15);
        ui.render(*cell);
        EXPECT_EQ(cell->btnHuanCunload().titleLabel().font().pointSize, c.titles);
        EXPECT_EQ(cell->btnMuluButton().titleLabel().font().pointSize, c.titles);
        EXPECT_EQ(cell->btnShareButton().titleLabel().font().pointSize, c.titles);
        EXPECT_EQ(cell->btnReadBook().titleLabel().font().pointSize, 15);
        // Drawing also clips the cover to a 2 pt corner radius and colours the name with the
        // current theme's Title colour.
        EXPECT_TRUE(cell->bookCoverImageView().clipsToBounds());
        EXPECT_EQ(cell->bookCoverImageView().layer().cornerRadius(), 2);
        EXPECT_EQ(cell->booksName().textColor(), ThemeColor::colorNamed(std::nullopt, "Title"));
    }
}

TEST(DetailSummaryCell, TheLatestChapterRowAsksOnceAndOnlyWithARecord) {
    UiDriver ui;
    auto screen = std::make_shared<RecordingScreen>();
    // The cell sits in a host view on the shown root view, so a tap at a window point reaches it.
    auto cell = std::make_shared<DetailSecondCollectionViewCell>(gfx::Rect{0, 0, 375, 80});
    auto host = std::make_shared<ui::View>(gfx::Rect{0, 0, 375, 667});
    host->addSubview(cell);
    auto root = std::make_shared<ui::ViewController>();
    ui.show(root);
    root->view()->addSubview(host);
    cell->setDelegate(screen);
    // Drawn more than once: still one recogniser.
    ui.screenshot();
    ui.screenshot();
    // Converting to a null view gives window coordinates for the tap.
    gfx::Point row = cell->middleView().convertPointToView({100, 25}, nullptr);

    // The row ignores taps until a record is set.
    ui.tap(row);
    ui.wait(0.5);
    EXPECT_TRUE(screen->received.empty());

    auto record = std::make_shared<LeiDianDetailModel>();
    record->bookLasterChapterName = "第20章";
    record->bookLasterChapterTime = "2016-03-21 08:00";
    cell->setLeiDianBookInfo(record);
    // The labels add the prefixes 最新章节： and 更新时间： to the record's values.
    EXPECT_EQ(cell->updateNameLabel().text(), "最新章节：第20章");
    EXPECT_EQ(cell->updateTimeLabel().text(), "更新时间：2016-03-21 08:00");
    ui.tap(row);
    ui.wait(0.5);
    EXPECT_EQ(screen->received, (std::vector<std::string>{"jump"}));
    EXPECT_TRUE(cell->middleView().isUserInteractionEnabled());
    EXPECT_EQ(cell->summaryLabel().font().pointSize, 13);
}

// A summary longer than the height the screen reserved ends inside the cell, above the latest
// chapter's row, instead of running on over the cells below.
TEST(DetailSummaryCell, ALongSummaryStaysAboveTheLatestChapterRow) {
    UiDriver ui;
    auto root = std::make_shared<ui::ViewController>();
    ui.show(root);
    auto cell = std::make_shared<DetailSecondCollectionViewCell>(gfx::Rect{0, 0, 375, 160});
    root->view()->addSubview(cell);
    auto record = std::make_shared<LeiDianDetailModel>();
    std::string desc;
    // Sixty copies of a 14-character sentence, 840 characters, far more than a 160 pt cell can
    // hold.
    for (int i = 0; i < 60; ++i) {
        desc += "长河万里，一章一章地写下去。";
    }
    record->bookDesc = desc;
    record->bookLasterChapterName = "第3000章";
    cell->setLeiDianBookInfo(record);
    // Layout runs before the screenshot so the frames compared are final.
    ui.pump();
    const gfx::ImagePtr screen = ui.screenshot();
    const gfx::Rect summary = cell->summaryLabel().convertRectToView(cell->summaryLabel().bounds(), nullptr);
    const gfx::Rect row = cell->middleView().convertRectToView(cell->middleView().bounds(), nullptr);
    // Both rects are in window coordinates: the summary ends at or above the row's top.
    EXPECT_LE(summary.maxY(), row.y());
    // More than 200 ink pixels against white show that the summary text was actually drawn.
    EXPECT_GT(UiDriver::inkPixels(screen, summary, gfx::Color::white()), 200);
    // Below the cell nothing of the summary is drawn.
    EXPECT_EQ(UiDriver::inkPixels(screen, {0, 165, 375, 300}, gfx::Color::white()), 0);
}

TEST(DetailRecommendationCell, LeiDianEntriesWithMissingKeysAndMarkedUpNames) {
    UiDriver ui;
    auto cell = std::make_shared<RecommendBookCollectionViewCell>(gfx::Rect{0, 0, 55, 90});
    auto& loader = kit::ImageLoader::shared();

    struct Case {
        const char* what;
        ns::Value entry;
        std::string shown;
        bool requests;
    };
    // A missing name and a non-text name both show 暂无; markup tags are stripped and &amp; becomes
    // &; only a text cover address starts an image request.
    const std::vector<Case> cases = {
        {"without a name",
         ns::Value::dictionary({{"id", "1"}, {"cover", "http://img.novelcovers.test/6/1.png"}}), "暂无",
         true},
        {"a name with markup", ns::Value::dictionary({{"name", "<em>墨页</em>&amp;试读"}}), "墨页&试读",
         false},
        {"a name that is not text", ns::Value::dictionary({{"name", 7}, {"cover", 3}}), "暂无", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts before and after tell whether setting the entry started an image load.
        size_t before = loader.requestCount();
        cell->setLeiDianBookDic(c.entry);
        EXPECT_EQ(cell->recommendBookName().text(), c.shown);
        // The placeholder shows right after setting, even when a load has started.
        EXPECT_EQ(cell->recommendBookCover().image(), detailCoverPlaceholder());
        EXPECT_EQ(loader.requestCount() > before, c.requests);
        // The entry is stored as given; the name's cleaning touches only the label.
        ASSERT_TRUE(cell->leiDianBookDic());
        EXPECT_EQ(*cell->leiDianBookDic(), c.entry);
    }
    // The 10 pt name font is applied when the cell draws.
    ui.render(*cell);
    EXPECT_EQ(cell->recommendBookName().font().pointSize, 10);
}

TEST(DetailRecommendationHeader, TheBarFollowsTheThemeWhileTheViewLives) {
    UiDriver ui;
    auto header = DetailTuiJianlCollectionReusableView::make({0, 0, 375, 30});
    EXPECT_EQ(header->tuijianLabel().text(), "更多推荐");
    // The bar spans x 0 to 5 and y 5 to 25, so (2.5, 15) is its centre pixel.
    EXPECT_EQ(header->lineLabel().frame(), (gfx::Rect{0, 5, 5, 20}));
    // Themes 2 and 5; at() throws if the list has fewer than six names.
    const auto& themes = ThemeColor::themeNames();
    for (const std::string& theme : {themes.at(2), themes.at(5)}) {
        // Saving the theme name and then posting the change notification is what the header reacts
        // to; pump lets the notification be delivered.
        ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, theme);
        ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
        ui.pump();
        // Read after the change, so it is the new theme's Title colour.
        gfx::Color title = ThemeColor::colorNamed(std::nullopt, "Title");
        auto image = ui.render(*header);
        // near allows for rounding in the rendered colour.
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {2.5, 15}), title)) << theme;
    }
    // Removing the key lets later tests start with the default theme.
    ns::UserDefaults::standard().removeObjectForKey(ThemeColor::kThemeSaveKey);
}
