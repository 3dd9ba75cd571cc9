// The side drawer over a page: opening, the four ways of closing, the two lists, and its look.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"
#include "reader/E_CommonManager.h"
#include "reader/E_DrawerView.h"
#include "reader/E_ReaderDataSource.h"
#include "support/UiDriver.h"

namespace {

// The drawer's owner: records what it is told and whether the drawer was still shown then.
class DrawerOwner : public E_DrawerViewDelegate {
public:
    // openTapGes is how the drawer reports a close. Each call records whether the drawer was still
    // in its superview at that moment, so an entry ending in " (gone)" would show the owner was
    // told after removal.
    void openTapGes() override { calls.push_back(std::string("close") + shown()); }
    void turnToClickMark(const E_Mark& mark) override {
        calls.push_back("mark " + mark.markChapter + shown());
    }
    void turnToClickChapter(std::int64_t row) override {
        calls.push_back("chapter " + std::to_string(row) + shown());
    }
    // A null drawer also counts as gone.
    std::string shown() const { return drawer && drawer->superview() ? "" : " (gone)"; }

    std::vector<std::string> calls;
    // Plain pointer to the fixture's drawer, set once the drawer is made.
    E_DrawerView* drawer = nullptr;
};

// A white page with a black left half, and a drawer over it owned by a recording owner.
struct DrawerFixture {
    // totalChapter 4 gives four chapter rows. The 320-wide black view gives the page a sharp edge
    // that the blur test looks for.
    DrawerFixture() {
        E_ReaderDataSource::shareInstance().totalChapter = 4;
        page = std::make_shared<ui::View>(ui.window().bounds());
        page->setBackgroundColor(gfx::Color::white());
        auto dark = std::make_shared<ui::View>(gfx::Rect{0, 0, 320, page->bounds().height()});
        dark->setBackgroundColor(gfx::Color::black());
        page->addSubview(dark);
        ui.window().addSubview(page);
        owner = std::make_shared<DrawerOwner>();
        drawer = E_DrawerView::create(page->bounds(), page);
        drawer->delegate = owner;
        owner->drawer = drawer.get();
        page->addSubview(drawer);
    }
    // Resets the shared chapter count and removes the stored marks, so each test sees neither the
    // one before it nor its marks.
    ~DrawerFixture() {
        E_ReaderDataSource::shareInstance().totalChapter = 0;
        ns::UserDefaults::standard().removeObjectForKey(E_CommonManager::kMarkKey);
    }
    double width() const { return page->bounds().width(); }
    double height() const { return page->bounds().height(); }
    // The drawer counts as closed only once it has left its superview.
    bool closed() const { return drawer->superview() == nullptr; }

    UiDriver ui;
    std::shared_ptr<ui::View> page;
    std::shared_ptr<DrawerOwner> owner;
    std::shared_ptr<E_DrawerView> drawer;
};

TEST(DrawerTest, OpensWithThePanelSlidingInOverAQuarterSecond) {
    DrawerFixture f;
    // The panel is three quarters of the page wide.
    const double w = f.width() * 3 / 4;
    auto panel = f.drawer->listView();
    ASSERT_NE(panel, nullptr);
    // At the start the panel's centre is at -w/2, so its right edge sits at 0 and the whole panel
    // is off to the left; it ends centred at w/2, so halfway would be 0.
    EXPECT_NEAR(panel->layer().presentationState().position.x, -w / 2, 0.01);
    f.ui.advance(0.125);
    // Eased in: at half the time the panel has come less than half the way.
    EXPECT_LT(panel->layer().presentationState().position.x, 0);
    f.ui.advance(0.2);
    EXPECT_EQ(panel->frame(), (gfx::Rect{0, 0, w, f.height()}));
    EXPECT_DOUBLE_EQ(f.drawer->alpha(), 1);
    EXPECT_TRUE(panel->isMenu());
    EXPECT_EQ(panel->listView->numberOfRowsInSection(0), 4);
    // A second opening while the panel is shown changes nothing.
    f.drawer->configUI();
    EXPECT_EQ(f.drawer->listView(), panel);
}

TEST(DrawerTest, TapsCloseInTheStripOnly) {
    DrawerFixture f;
    f.ui.advance(0.3);
    // 20 points left of the panel's right edge, inside the panel.
    f.ui.tap({f.width() * 3 / 4 - 20, 75});
    f.ui.advance(0.5);
    EXPECT_FALSE(f.closed()) << "a tap inside the panel";
    EXPECT_TRUE(f.owner->calls.empty());

    // 20 points right of the panel, in the uncovered strip: this starts a slide out that takes
    // about 0.3 seconds and fades the drawer.
    f.ui.tap({f.width() * 3 / 4 + 20, 300});
    f.ui.advance(0.2);
    EXPECT_FALSE(f.closed()) << "still sliding out";
    EXPECT_LT(f.drawer->alpha(), 1);
    f.ui.advance(0.1);
    EXPECT_TRUE(f.closed());
    EXPECT_EQ(f.drawer->listView(), nullptr);
    EXPECT_EQ(f.owner->calls, (std::vector<std::string>{"close"}));
}

TEST(DrawerTest, SwipesCloseWhenThePanelMovedFasterTheFurtherItMoved) {
    struct Case {
        double dx;  // the finger's way along the panel (negative: to the left)
        bool closes;
    };
    // Each case uses a fresh fixture. Leftward drags of 100 and 200 points close the drawer; a
    // 60-point drag to the right does not.
    for (const Case& c : {Case{-100, true}, Case{-200, true}, Case{60, false}}) {
        DrawerFixture f;
        f.ui.advance(0.3);
        const double w = f.width() * 3 / 4;
        // The finger starts inside the panel and moves in 10 steps of 0.02 seconds each, 0.2
        // seconds in all.
        f.ui.touchDown({220, 75});
        for (int step = 1; step <= 10; ++step) {
            f.ui.advance(0.02);
            f.ui.touchMove({220 + c.dx * step / 10, 75});
        }
        // Where the panel stands at the release (it follows the finger from where the pan began).
        const double x = f.drawer->listView()->frame().x();
        f.ui.touchUp({220 + c.dx, 75});
        if (!c.closes) {
            f.ui.advance(1);
            // A rightward drag leaves the panel at 0: it does not move past its open place.
            EXPECT_EQ(x, 0) << c.dx;
            EXPECT_FALSE(f.closed()) << c.dx;
            continue;
        }
        EXPECT_GE(x, c.dx) << c.dx;
        // The pan begins with the first step of the finger, which the panel does not follow.
        EXPECT_LE(x, c.dx + std::abs(c.dx) / 10) << c.dx;
        // The rest of the slide takes the share of 0.25 seconds that the still visible width w + x
        // is of w. For example, with w 300 and x -90 it takes 210 / 300 * 0.25 = 0.175 seconds,
        // checked 0.02 before and after.
        const double duration = (w + x) / w * 0.25;
        f.ui.advance(duration - 0.02);
        EXPECT_FALSE(f.closed()) << c.dx;
        f.ui.advance(0.04);
        EXPECT_TRUE(f.closed()) << c.dx;
        // Swiped away: closed at once, with no second slide.
        EXPECT_EQ(f.owner->calls, (std::vector<std::string>{"close"})) << c.dx;
    }
}

TEST(DrawerTest, ChoicesCloseThenReportAndTheDrawerLeavesLast) {
    {
        DrawerFixture f;
        f.ui.advance(0.3);
        auto table = f.drawer->listView()->listView;
        // Row 2's rectangle is changed into window coordinates so the tap lands on the third
        // chapter row.
        const gfx::Rect row = table->convertRectToView(table->rectForRow({0, 2}), nullptr);
        f.ui.tap(row.center());
        f.ui.advance(0.3);
        // The owner hears "close" first and then the chapter, both while the drawer is still shown
        // (no " (gone)").
        EXPECT_EQ(f.owner->calls, (std::vector<std::string>{"close", "chapter 2"}));
        EXPECT_TRUE(f.closed());
    }
    {
        // The marks are stored before the fixture is built, so the drawer's mark list can show
        // them.
        ns::UserDefaults::standard().setObject(
            E_CommonManager::kMarkKey,
            ns::Value::data(E_Mark::archiveList(
                {{"3", "{4, 2}", "山路", "2024-12-31"}, {"5", "{0, 3}", "第一章很长的标记", "2025-01-02"}})));
        DrawerFixture f;
        f.ui.advance(0.3);
        auto panel = f.drawer->listView();
        // Choosing segment 1 and sending the value-changed event switches the panel to the mark
        // list.
        panel->segmentControl->setSelectedSegmentIndex(1);
        panel->segmentControl->sendActionsForControlEvents(ui::ControlEventValueChanged);
        ASSERT_TRUE(panel->isMark());
        auto table = panel->listView;
        ASSERT_EQ(table->numberOfRowsInSection(0), 2);
        // Mark rows are 100 points tall, against 50 for chapter rows.
        EXPECT_DOUBLE_EQ(table->rectForRow({0, 1}).height(), 100);
        f.ui.advance(0.1);
        auto* cell = dynamic_cast<E_MarkTableViewCell*>(table->cellForRow({0, 1}));
        ASSERT_NE(cell, nullptr);
        // The chapter label is built from markChapter "5"; the time and content are shown as
        // stored.
        EXPECT_EQ(cell->chapterLbl->text(), "第5章");
        EXPECT_EQ(cell->timeLbl->text(), "2025-01-02");
        EXPECT_EQ(cell->contentLbl->text(), "第一章很长的标记");

        f.ui.tap(table->convertRectToView(table->rectForRow({0, 0}), nullptr).center());
        f.ui.advance(0.3);
        // The first row's mark has markChapter "3".
        EXPECT_EQ(f.owner->calls, (std::vector<std::string>{"close", "mark 3"}));
        EXPECT_TRUE(f.closed());
    }
}

TEST(DrawerTest, ListsSwitchAndAnEmptyStoreGivesNoBookmarkRows) {
    DrawerFixture f;
    f.ui.advance(0.3);
    auto panel = f.drawer->listView();
    struct Step {
        int index;
        bool mark;
        int rows;
    };
    // The count changes after the panel opened with 4, and switching back to chapters shows 7, so
    // the count is read again when the list is switched.
    E_ReaderDataSource::shareInstance().totalChapter = 7;
    for (const Step& s : {Step{1, true, 0}, Step{0, false, 7}}) {
        panel->segmentControl->setSelectedSegmentIndex(s.index);
        panel->segmentControl->sendActionsForControlEvents(ui::ControlEventValueChanged);
        EXPECT_EQ(panel->isMark(), s.mark);
        EXPECT_EQ(panel->listView->numberOfRowsInSection(0), s.rows);
    }
    f.ui.advance(0.1);
    // Row 6 is the seventh chapter, shown as "第7章".
    EXPECT_EQ(panel->listView->cellForRow({0, 6})->textLabel().text(), "第7章");
    EXPECT_DOUBLE_EQ(panel->listView->rectForRow({0, 6}).height(), 50);
}

TEST(DrawerTest, PanelControlsAndABlurredPageInTheStrip) {
    DrawerFixture f;
    f.ui.advance(0.3);
    const gfx::ImagePtr shot = f.ui.screenshot();
    const double w = f.width();
    // The panel's colour just inside its right edge, the red spare button's border.
    EXPECT_TRUE(
        UiDriver::near(UiDriver::pixelAt(shot, {w * 3 / 4 - 3, 75}), gfx::Color::rgb255(240, 239, 234)));
    // Probed a quarter point below the button's top, on its border.
    const gfx::Rect button = f.drawer->listView()->spareButton->frame();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {button.midX(), button.y() + 0.25}),
                               gfx::Color::rgb255(233, 64, 64), 0.15));
    // The page's sharp edge at x 320 is spread over several pixels in the snapshot, which is
    // lightened by the white tint.
    const gfx::ImagePtr blurred = f.drawer->blurredSnapshot();
    int grey = 0;
    // The pixels from 314 to 326 around the edge at 320; at least 3 are expected to be mid grey
    // rather than near black or white.
    for (double x = 314; x <= 326; x += 1) {
        const gfx::Color c = UiDriver::pixelAt(blurred, {x, 300});
        if (c.red > 0.15 && c.red < 0.85) {
            ++grey;
        }
    }
    EXPECT_GE(grey, 3);
    EXPECT_GT(UiDriver::pixelAt(blurred, {300, 300}).red, 0.05) << "the tint over black";
    // The strip on screen shows the blurred snapshot, to within 0.03.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {w - 10, 300}),
                               UiDriver::pixelAt(blurred, {w - 10, 300}), 0.03));
}

TEST(DrawerTest, ASecondClosingWhileSlidingOutIsIgnored) {
    DrawerFixture f;
    f.ui.advance(0.3);
    // Starts the slide out; the chapter choice and second removal 0.1 seconds later come while it
    // is still running.
    f.drawer->hideDrawView();
    f.ui.advance(0.1);
    f.drawer->clickChapter(3);
    f.drawer->removeE_ListView();
    f.ui.advance(0.5);
    EXPECT_TRUE(f.closed());
    // Only the first close is reported, and chapter 3 is never reported.
    EXPECT_EQ(f.owner->calls, (std::vector<std::string>{"close"}));
}

TEST(DrawerTest, BookDetailsReachThePanelAndCellsAreLaidOutForTheScreen) {
    UiDriver ui;
    auto page = std::make_shared<ui::View>(ui.window().bounds());
    ui.window().addSubview(page);
    // Built with the constructor instead of create, so the book details can be set before configUI
    // copies them into the panel.
    auto drawer = std::make_shared<E_DrawerView>(page->bounds(), page);
    drawer->book.bookName = "雪中悍刀行";
    drawer->book.currentChapter = 12;
    drawer->configUI();
    ASSERT_NE(drawer->listView(), nullptr);
    EXPECT_EQ(drawer->listView()->book.bookName, "雪中悍刀行");
    EXPECT_EQ(drawer->listView()->book.currentChapter, 12);

    const double s = ui.window().bounds().width();
    E_MarkTableViewCell mark("markCell");
    // The mark cell's labels fit the panel, 3s/4 wide: the time label ends 15 points before its
    // right edge and the content keeps 25 points on each side.
    EXPECT_EQ(mark.timeLbl->frame(), (gfx::Rect{3 * s / 4 - 125, 5, 110, 20}));
    EXPECT_EQ(mark.contentLbl->frame(), (gfx::Rect{25, 28, 3 * s / 4 - 50, 60}));
    E_SearchTableViewCell hit("searchCell");
    // The search cell spans the whole screen width, with 20 points on each side.
    EXPECT_EQ(hit.contentLbl->frame(), (gfx::Rect{20, 29, s - 40, 24}));
    EXPECT_EQ(hit.contentLbl->lineBreakMode(), ui::LineBreakMode::TruncatingMiddle);
}

}  // namespace
