// Collection views: the flow layout's placement, reuse of cells and headers, item reloads, lookups
// and selection by tap.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {

// Counts prepareForReuse calls, so a test can tell a recycled cell from a freshly made one.
class CountingCell : public CollectionViewCell {
public:
    using CollectionViewCell::CollectionViewCell;
    void prepareForReuse() override { ++reused; }
    int reused = 0;
    // Set by cellForItem to section times 1000 plus item, so item 300 of section 0 reads 300.
    int shown = -1;  // the item it was last configured for
};

class CountingHeader : public CollectionReusableView {
public:
    // Keeps the frame given at construction, for comparison with the layout's header frame even
    // after the view has moved.
    explicit CountingHeader(const gfx::Rect& frame) : CollectionReusableView(frame), madeWith(frame) {}
    gfx::Rect madeWith;
};

// Sections of items whose sizes come from a table (or from the layout when empty).
class GridController : public CollectionViewController {
public:
    using CollectionViewController::CollectionViewController;
    // Also serves as the data source: numberOfSections is its size and numberOfItems each inner
    // size, so item counts follow it even when answersSizes is false.
    std::vector<std::vector<gfx::Size>> sizes;  // per section, per item
    // A section with no entry returns nullopt, so the layout falls back to its own reference size.
    std::map<int, gfx::Size> headers;
    std::map<int, gfx::Size> footers;
    // When false, sizeForItem returns nullopt and the layout's itemSize applies; the ask is still
    // counted.
    bool answersSizes = true;
    bool selectable = true;
    // made and headersMade count factory calls, that is, new views; cellsAsked counts cellForItem
    // calls and sizesAsked counts sizeForItem calls.
    int made = 0;
    int headersMade = 0;
    int cellsAsked = 0;
    int sizesAsked = 0;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deselected;

    void viewDidLoad() override {
        // The collection calls this factory only when it has no queued cell to reuse; the blue
        // content is what the drawing test looks for.
        collectionView().registerCell("item", [this](const gfx::Rect& frame) {
            ++made;
            auto cell = std::make_shared<CountingCell>(frame);
            cell->contentView().setBackgroundColor(gfx::Color(0, 0, 1));
            return cell;
        });
        collectionView().registerSupplementaryView(kCollectionElementKindSectionHeader, "header",
                                                   [this](const gfx::Rect& frame) {
                                                       ++headersMade;
                                                       return std::make_shared<CountingHeader>(frame);
                                                   });
    }
    int numberOfSections(CollectionView&) override { return static_cast<int>(sizes.size()); }
    int numberOfItems(CollectionView&, int section) override {
        // Indexes sizes without a bounds check, so section must lie within it.
        return static_cast<int>(sizes[static_cast<size_t>(section)].size());
    }
    CollectionViewCellPtr cellForItem(CollectionView& collection, const IndexPath& ip) override {
        ++cellsAsked;
        auto cell = collection.dequeueReusableCell("item", ip);
        static_cast<CountingCell&>(*cell).shown = ip.section * 1000 + ip.item();
        return cell;
    }
    CollectionReusableViewPtr viewForSupplementaryElement(CollectionView& collection,
                                                          const std::string& kind,
                                                          const IndexPath& ip) override {
        // Only headers get a view; any other kind, footers included, gets nullptr and keeps just
        // its layout frame.
        if (kind != kCollectionElementKindSectionHeader) {
            return nullptr;
        }
        return collection.dequeueReusableSupplementaryView(kind, "header", ip);
    }
    std::optional<gfx::Size> sizeForItem(CollectionView&,
                                         CollectionViewFlowLayout&,
                                         const IndexPath& ip) override {
        ++sizesAsked;
        if (!answersSizes) {
            return std::nullopt;
        }
        // Like numberOfItems, this expects an index path inside sizes.
        return sizes[static_cast<size_t>(ip.section)][static_cast<size_t>(ip.item())];
    }
    std::optional<gfx::Size> referenceSizeForHeader(CollectionView&,
                                                    CollectionViewFlowLayout&,
                                                    int s) override {
        auto it = headers.find(s);
        return it == headers.end() ? std::nullopt : std::optional<gfx::Size>(it->second);
    }
    std::optional<gfx::Size> referenceSizeForFooter(CollectionView&,
                                                    CollectionViewFlowLayout&,
                                                    int s) override {
        auto it = footers.find(s);
        return it == footers.end() ? std::nullopt : std::optional<gfx::Size>(it->second);
    }
    // The tap test sets selectable to false to show that a tap then selects nothing.
    bool shouldSelectItem(CollectionView&, const IndexPath&) override { return selectable; }
    void didSelectItem(CollectionView&, const IndexPath& ip) override { selected.push_back(ip); }
    void didDeselectItem(CollectionView&, const IndexPath& ip) override { deselected.push_back(ip); }
};

// The default layout has no top inset and 5 on the other sides, with 5 between items; line spacing
// stays the layout's own, which the placement cases show to be 10.
std::shared_ptr<GridController> makeGrid(CollectionViewFlowLayoutPtr layout = nullptr) {
    if (!layout) {
        layout = std::make_shared<CollectionViewFlowLayout>();
        layout->sectionInset = {0, 5, 5, 5};
        layout->minimumInteritemSpacing = 5;
    }
    return std::make_shared<GridController>(std::move(layout));
}

std::vector<gfx::Size> repeated(int count, gfx::Size size) {
    return std::vector<gfx::Size>(static_cast<size_t>(count), size);
}

}  // namespace

// Seven 55-point items in 365 points of room: six take 6×55+5×5 = 355 and a seventh would need
// 415, so it breaks to y = 30+90+10 = 130. A 40-point item in an 80-point row sits at (80−40)/2 =
// 20, and a 400-point item is centred at (375−400)/2 = −12.5.
TEST(CollectionFlowLayout, PlacesItemsInRowsLeftToRightUnderTheirHeader) {
    struct Case {
        const char* what;
        std::vector<gfx::Size> items;
        double headerHeight;
        std::vector<gfx::Rect> expected;  // in a 375-point wide view, inset (0, 5, 5, 5), spacing 5/10
        double contentHeight;
    };
    const std::vector<Case> cases = {
        {"one full-width item", {{375, 240}}, 0, {{0, 0, 375, 240}}, 245},
        {"six 55-point items fit a row, the seventh breaks",
         repeated(7, {55, 90}),
         30,
         {{5, 30, 55, 90},
          {65, 30, 55, 90},
          {125, 30, 55, 90},
          {185, 30, 55, 90},
          {245, 30, 55, 90},
          {305, 30, 55, 90},
          {5, 130, 55, 90}},
         30 + 90 + 10 + 90 + 5},
        {"a short item sits at the middle of its row",
         {{100, 40}, {100, 80}},
         0,
         {{5, 20, 100, 40}, {110, 0, 100, 80}},
         85},
        {"an item wider than the room gets a row of its own, centred",
         {{400, 10}, {10, 10}},
         0,
         {{-12.5, 0, 400, 10}, {5, 20, 10, 10}},
         35},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiDriver ui;
        auto grid = makeGrid();
        grid->sizes = {c.items};
        // A header height of 0 in a case means no header space; its width is the view's 375.
        grid->headers[0] = {375, c.headerHeight};
        ui.show(grid);
        CollectionView& view = grid->collectionView();
        ASSERT_EQ(view.numberOfItemsInSection(0), static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(view.frameForItem({0, static_cast<int>(i)}), c.expected[i]) << "item " << i;
        }
        EXPECT_EQ(view.contentSize().height, c.contentHeight);
    }
}

// Room is 375−20 = 355; the third item sits at x = 10+2×120 = 250 and y = 25+10 = 35, and the next
// row at 35+50+4 = 89. Section 0 ends at 89+50+10 = 149, the footer takes 7, and section 1 starts
// at 156.
TEST(CollectionFlowLayout, SectionsFollowEachOtherAndTheLayoutAnswersWhenTheDelegateDoesNot) {
    UiDriver ui;
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->itemSize = {100, 50};
    layout->minimumLineSpacing = 4;
    layout->minimumInteritemSpacing = 20;
    layout->sectionInset = {10, 10, 10, 10};
    layout->headerReferenceSize = {0, 25};
    auto grid = makeGrid(layout);
    grid->answersSizes = false;
    // With answersSizes false the empty sizes are never used; only their counts matter.
    grid->sizes = {repeated(4, {}), repeated(1, {})};
    grid->footers[0] = {0, 7};
    ui.show(grid);
    CollectionView& view = grid->collectionView();
    // Three 100-point items with 20 between them fill 340 of 355: the fourth breaks.
    EXPECT_EQ(view.frameForItem({0, 2}), (gfx::Rect{250, 35, 100, 50}));
    EXPECT_EQ(view.frameForItem({0, 3}), (gfx::Rect{10, 89, 100, 50}));
    // Section 0 ends with its inset and its footer; section 1 starts with its header.
    auto footer = view.collectionViewLayout()->frameForSupplementary(kCollectionElementKindSectionFooter, 0);
    EXPECT_EQ(footer, (gfx::Rect{0, 149, 375, 7}));
    EXPECT_EQ(view.frameForItem({1, 0}), (gfx::Rect{10, 156 + 25 + 10, 100, 50}));
    // Index paths past the data give no frame, whether the item or the section is out of range.
    EXPECT_FALSE(view.frameForItem({1, 1}).has_value());
    EXPECT_FALSE(view.frameForItem({2, 0}).has_value());
}

// Rows are 90 plus 10 apart, six per row; item 599 is row 99 column 5, so its frame is at (305,
// 9900), and x = 62 falls in the 5-point gap between columns at 60 and 65.
TEST(CollectionView, AsksForVisibleItemsOnlyAndReusesCellsWhileScrolling) {
    UiDriver ui;
    auto grid = makeGrid();
    grid->sizes = {repeated(600, {55, 90})};
    ui.show(grid);
    CollectionView& view = grid->collectionView();
    // 667 points show rows 0..6 (100 points apart, the seventh starts at 600): 42 items.
    int onScreen = static_cast<int>(view.visibleCells().size());
    EXPECT_EQ(onScreen, 42);
    EXPECT_EQ(grid->cellsAsked, onScreen);
    EXPECT_EQ(grid->made, onScreen);
    EXPECT_EQ(view.cellForItem({0, 41})->frame(), (gfx::Rect{305, 600, 55, 90}));
    EXPECT_EQ(view.cellForItem({0, 42}), nullptr);
    // An item without a cell still has its layout frame and answers a point.
    EXPECT_EQ(view.frameForItem({0, 599}), (gfx::Rect{305, 9900, 55, 90}));
    EXPECT_EQ(view.indexPathForItemAtPoint({310, 9950}), (IndexPath{0, 599}));
    EXPECT_EQ(view.indexPathForItemAtPoint({62, 9950}), std::nullopt);  // the spacing

    // Item 300 is row 50, so scrolling it to the top puts the offset at 50×100 = 5000.
    view.scrollToItem({0, 300}, CollectionViewScrollPosition::Top, false);
    ui.pump();
    auto* cell = static_cast<CountingCell*>(view.cellForItem({0, 300}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->shown, 300);
    EXPECT_EQ(view.indexPathForCell(*cell), (IndexPath{0, 300}));
    EXPECT_EQ(view.cellForItem({0, 0}), nullptr);
    EXPECT_EQ(view.contentOffset().y, 5000);
    // Far away items came from recycled cells, told they were reused.
    EXPECT_LE(grid->made, onScreen + 6);
    EXPECT_GT(cell->reused, 0);

    // A flick scrolls and glides on.
    double before = view.contentOffset().y;
    // A 200-point swipe in 0.1 s; the offset passing before + 200 after a second shows
    // deceleration carried it on.
    ui.swipe({200, 500}, {200, 300}, 0.1);
    ui.wait(1);
    EXPECT_GT(view.contentOffset().y, before + 200);
}

TEST(CollectionView, ReloadsAskSizesAgainAndItemReloadsReconfigureOnlyTheirCells) {
    UiDriver ui;
    auto grid = makeGrid();
    grid->sizes = {repeated(3, {55, 90}), repeated(2, {100, 100})};
    grid->headers[1] = {375, 30};
    ui.show(grid);
    CollectionView& view = grid->collectionView();
    auto* first = view.cellForItem({0, 1});
    int asked = grid->cellsAsked;
    int sizes = grid->sizesAsked;

    // A size that changed shows at the next pass after an item reload; only that item's cell is
    // asked again, and it gets a recycled cell.
    grid->sizes[0][1] = {200, 90};
    view.reloadItems({{0, 1}});
    view.layoutIfNeeded();
    EXPECT_EQ(grid->cellsAsked, asked + 1);
    EXPECT_GT(grid->sizesAsked, sizes);
    EXPECT_EQ(view.frameForItem({0, 1}), (gfx::Rect{65, 0, 200, 90}));
    EXPECT_EQ(view.frameForItem({0, 2}), (gfx::Rect{270, 0, 55, 90}));
    EXPECT_EQ(view.cellForItem({0, 1}), first);

    // The header was made once with the frame the layout gives it; a full reload hands it out again.
    auto* header =
        static_cast<CountingHeader*>(view.supplementaryView(kCollectionElementKindSectionHeader, 1));
    ASSERT_NE(header, nullptr);
    // Section 0 is one 90-point row plus the 5-point bottom inset, so section 1's header starts at
    // 95; with eight items there are two rows, 90+10+90+5 = 195.
    EXPECT_EQ(header->madeWith, (gfx::Rect{0, 95, 375, 30}));
    EXPECT_EQ(view.supplementaryView(kCollectionElementKindSectionHeader, 0), nullptr);  // zero height
    grid->sizes[0].resize(8, {55, 90});
    view.reloadData();
    view.layoutIfNeeded();
    EXPECT_EQ(grid->headersMade, 1);
    EXPECT_EQ(view.supplementaryView(kCollectionElementKindSectionHeader, 1), header);
    EXPECT_EQ(header->frame(), (gfx::Rect{0, 195, 375, 30}));
    EXPECT_EQ(view.numberOfItemsInSection(0), 8);
    // Five cells were made at first (3+2); ten items now show, five of them from the reuse queue.
    EXPECT_EQ(grid->made, 5 + 5);  // the first five came back from the queue

    // An empty data source after a reload: no cells, the offset back within the content.
    grid->sizes = {};
    view.reloadData();
    view.layoutIfNeeded();
    EXPECT_TRUE(view.visibleCells().empty());
    EXPECT_EQ(view.numberOfSections(), 0);
    EXPECT_EQ(view.contentOffset().y, 0);
}

TEST(CollectionView, ATapSelectsItsItemThroughTheDelegate) {
    UiDriver ui;
    auto grid = makeGrid();
    grid->sizes = {repeated(3, {55, 90}), repeated(1, {375, 60})};
    ui.show(grid);
    CollectionView& view = grid->collectionView();
    // A button inside a cell takes its own tap.
    auto button = std::make_shared<Button>(ButtonType::Custom, gfx::Rect{0, 0, 375, 30});
    int pressed = 0;
    button->addAction([&pressed](Control&) { ++pressed; }, ControlEventTouchUpInside);
    view.cellForItem({1, 0})->contentView().addSubview(button);

    // The first item spans x 5 to 60; the tap at 150 then hits the third item (125 to 180), and
    // selecting it deselects the first, so one item stays selected.
    ui.tap({30, 40});
    EXPECT_EQ(grid->selected, (std::vector<IndexPath>{{0, 0}}));
    EXPECT_TRUE(view.cellForItem({0, 0})->isSelected());
    ui.tap({150, 40});
    EXPECT_EQ(grid->deselected, (std::vector<IndexPath>{{0, 0}}));
    EXPECT_EQ(view.indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 2}}));
    // 62 lies in the gap between the first and second items; neither this tap nor the one below
    // the content selects anything.
    ui.tap({62, 40});    // between items
    ui.tap({200, 500});  // below the content
    EXPECT_EQ(grid->selected.size(), 2u);

    // This point lands on the button in the top 30 points of the section 1 cell, which takes the
    // tap without selecting; the lower tap below the button selects the item.
    ui.tap({200, 100 + 10});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(grid->selected.size(), 2u);
    ui.tap({200, 100 + 45});
    EXPECT_EQ(grid->selected.back(), (IndexPath{1, 0}));

    grid->selectable = false;
    ui.tap({30, 40});
    EXPECT_EQ(grid->selected.size(), 3u);
    // Appearing again clears the selection.
    grid->viewWillAppear(false);
    EXPECT_TRUE(view.indexPathsForSelectedItems().empty());
    EXPECT_FALSE(view.cellForItem({1, 0})->isSelected());
}

TEST(CollectionView, DrawsItsCellsWhereTheLayoutPutsThem) {
    UiDriver ui;
    auto grid = makeGrid();
    grid->sizes = {repeated(2, {55, 90})};
    ui.show(grid);
    CollectionView& view = grid->collectionView();
    auto shot = ui.screenshot();
    // Converting to nullptr gives window coordinates, matching the screenshot's pixels; 2 points
    // right of the second cell lies in the 5-point spacing, which draws white.
    gfx::Rect second = view.convertRectToView(*view.frameForItem({0, 1}), nullptr);
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, second.center()), gfx::Color(0, 0, 1)));
    EXPECT_TRUE(
        UiDriver::near(UiDriver::pixelAt(shot, {second.maxX() + 2, second.midY()}), gfx::Color::white()));
}
