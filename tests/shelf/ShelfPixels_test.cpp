// What the shelf draws: a grid cell's rounded cover, its progress veil and new-chapter badge, a list
// row's red and black position texts, and the cover half-way through its flip.
#include "ShelfFixture.h"

#include "core/ThemeColor.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Renderer.h"
#include "reader/ChapterListViewController.h"
#include "sources/NetWork.h"

namespace {

using services::FixedBook;

double luminance(const gfx::Color& c) {
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
}

// Whether some pixel inside the rectangle (points) matches the test.
template <class Test>
bool anyPixel(const gfx::ImagePtr& image, const gfx::Rect& rect, Test test) {
    for (double y = rect.y() + 0.25; y < rect.maxY(); y += 0.5) {
        for (double x = rect.x() + 0.25; x < rect.maxX(); x += 0.5) {
            if (test(UiDriver::pixelAt(image, {x, y}))) {
                return true;
            }
        }
    }
    return false;
}

class ShelfPixelsTest : public ShelfFixture {};

TEST_F(ShelfPixelsTest, GridCellCoverVeilAndBadge) {
    std::shared_ptr<BookModel> book;
    start([&] { book = shelve(3, FixedBook::Small, 0, 4, stub()); });
    ASSERT_TRUE(DataController::updateBookIsNew(book->bookName, book->BookAuthor, 1, 3));
    reload();
    ns::NotificationCenter::defaultCenter().post(
        NetWork::kDownloadProgressNotification,
        ns::Value::array({ns::Value(book->bookName), ns::Value(book->BookAuthor), ns::Value("3"),
                          ns::Value("2"), ns::Value("4")}));
    app().ui().pump();
    ShelfBookCell* shown = cell(0);
    ASSERT_NE(shown, nullptr);
    const gfx::ImagePtr image = app().ui().render(*shown, 2);
    const gfx::Rect cover = shown->bookImage->frame();

    // The rounded corner leaves the cell's own (clear) background; just inside, the cover.
    EXPECT_LT(UiDriver::pixelAt(image, {cover.x() + 0.25, cover.maxY() - 0.25}).alpha, 0.5);
    EXPECT_GT(UiDriver::pixelAt(image, {cover.x() + 3, cover.maxY() - 3}).alpha, 0.9);
    // Half done: the upper half is veiled, the lower half not.
    const gfx::Point upper{cover.x() + 8, cover.y() + cover.height() * 0.4};
    const gfx::Point lower{cover.x() + 8, cover.y() + cover.height() * 0.6};
    EXPECT_LT(luminance(UiDriver::pixelAt(image, upper)) + 0.15, luminance(UiDriver::pixelAt(image, lower)));
    // The badge: red at the cover's top right.
    const gfx::Rect badge = shown->haveNewSubTag->frame();
    EXPECT_FALSE(shown->haveNewSubTag->isHidden());
    EXPECT_TRUE(anyPixel(image, badge,
                         [](const gfx::Color& c) { return c.red > 0.7 && c.green < 0.4 && c.blue < 0.4; }));
}

TEST_F(ShelfPixelsTest, ListRowRedAndBlackTexts) {
    std::shared_ptr<BookModel> unread;
    std::shared_ptr<BookModel> read;
    start(
        [&] {
            unread = shelve(3, FixedBook::Small, 3, 3, stub());
            read = shelve(4, FixedBook::Standard, 20, 20, stub());
            BookModel position;
            position.bookPK = read->bookPK;
            position.bookName = read->bookName;
            position.BookAuthor = read->BookAuthor;
            position.bookDownloadFirstAddress =
                ChapterListViewController::interceptionLink(read->bookDownloadWebPath);
            position.rScheduleChapter = 2;
            position.rScheduleChapterName = "第三章";
            position.rSchedulePercentage = "15%";
            EXPECT_GT(DataController::addRschedule(position), 0);
        },
        {{"DLBOOK_TYPE", ns::Value(1)}});
    for (int row = 0; row < 2; ++row) {
        auto* list = dynamic_cast<ABookListCollectionViewCell*>(cell(row));
        ASSERT_NE(list, nullptr);
        const bool isRead = list->oneBook->bookName == read->bookName;
        SCOPED_TRACE(list->oneBook->bookName);
        EXPECT_EQ(list->currentReadChapter->text(), isRead ? "已读至第三章" : "本书尚未阅读");
        const gfx::ImagePtr image = app().ui().render(*list, 2);
        const gfx::Rect text = list->currentReadChapter->frame();
        const bool red =
            anyPixel(image, text, [](const gfx::Color& c) { return c.red > 0.7 && c.green < 0.3; });
        const bool black =
            anyPixel(image, text, [](const gfx::Color& c) { return c.alpha > 0.9 && luminance(c) < 0.15; });
        EXPECT_EQ(red, !isRead);
        EXPECT_EQ(black, isRead);
        if (isRead) {
            EXPECT_EQ(list->percentageLabel->text(), "3 / 20");
        }
    }
}

TEST_F(ShelfPixelsTest, FlipHalfWay) {
    useRealReader();
    std::shared_ptr<BookModel> book;
    start([&] { book = shelve(3, FixedBook::Small, 3, 3, stub()); });
    downloadWhole(book, 3, FixedBook::Small);
    tap(0);
    app().ui().advance(0.1);
    app().ui().advance(ShelfCoverFlight::kFlipDuration / 2);
    auto flip = shelf().coverFlight().flipImageView();
    ASSERT_TRUE(flip);
    // Where the flying picture shows now, half-way between the cover and the whole screen.
    const ui::Layer::State shown = flip->layer().presentationState();
    const gfx::Rect mid{shown.position.x - shown.bounds.width() / 2,
                        shown.position.y - shown.bounds.height() / 2, shown.bounds.width(),
                        shown.bounds.height()};
    const gfx::Rect full = shelf().navigationController()->view()->frame();
    EXPECT_GT(mid.width(), 93);
    EXPECT_LT(mid.width(), full.width());
    // Half-way the picture is edge-on: the middle of where it flies shows neither the whole cover
    // nor the reader's page across its width.
    const gfx::ImagePtr half = app().ui().screenshot(2);
    app().ui().advance(ShelfCoverFlight::kFlipDuration);
    EXPECT_TRUE(shelf().presentedViewController());
    // The reading screen's first page, as the flight ends on it.
    const gfx::ImagePtr page = app().ui().screenshot(2);
    int differing = 0;
    for (double x = mid.x() + 2; x < mid.maxX() - 2; x += 4) {
        const gfx::Point p{x, mid.midY()};
        differing += UiDriver::near(UiDriver::pixelAt(half, p), UiDriver::pixelAt(page, p), 0.1) ? 0 : 1;
    }
    EXPECT_GT(differing, 0);
}

// Edit mode: the tool bar at the foot of the screen in the tab bar's place (the tab bar 50 points
// lower, out of sight), and a check box on every cover, filled once the book is selected.
TEST_F(ShelfPixelsTest, EditModeBarAndCheckBoxes) {
    start([&] {
        shelve(3, FixedBook::Small, 3, 3, stub());
        shelve(4, FixedBook::Standard, 20, 20, stub());
    });
    app().selectTab("书架");
    ASSERT_NE(cell(0), nullptr);
    const gfx::ImagePtr before = app().ui().screenshot(2);
    shelf().editMode().toggle();
    app().ui().advance(0.5);
    const gfx::ImagePtr editing = app().ui().screenshot(2);

    // The bar fills the foot of the screen; its "全选" button shows the theme's fill, which the
    // tab bar did not have there.
    const gfx::Rect all = shelf().editMode().selectAllButton()->convertRectToView(shelf().editMode().selectAllButton()->bounds(), nullptr);
    EXPECT_NEAR(all.maxY(), 667 - 50.0 / 6, 0.01);
    const gfx::Color fill = ThemeColor::colorNamed(std::nullopt, "Title2");
    const gfx::Point inside{all.x() + 8, all.midY() + 8};
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(editing, inside), fill, 0.05));
    EXPECT_FALSE(UiDriver::near(UiDriver::pixelAt(before, inside), fill, 0.05));
    // Its top border line, dark over the shelf's background.
    const gfx::Color border = UiDriver::pixelAt(editing, {300, 617.25});
    EXPECT_LT(luminance(border), luminance(UiDriver::pixelAt(editing, {300, 612})) - 0.1);

    // The check box on the cover: drawn where nothing was before, and changed by a selection.
    // The first item's box (cells may have changed rows when edit mode reloaded the shelf).
    ShelfBookCell* firstItem = cell(0);
    ASSERT_NE(firstItem, nullptr);
    const gfx::Rect box =
        firstItem->deleteImage->convertRectToView(firstItem->deleteImage->bounds(), nullptr);
    auto boxDiffers = [&](const gfx::ImagePtr& a, const gfx::ImagePtr& b) {
        int differing = 0;
        for (double y = box.y() + 1; y < box.maxY() - 1; y += 1) {
            for (double x = box.x() + 1; x < box.maxX() - 1; x += 1) {
                differing +=
                    UiDriver::near(UiDriver::pixelAt(a, {x, y}), UiDriver::pixelAt(b, {x, y}), 0.05) ? 0 : 1;
            }
        }
        return differing;
    };
    EXPECT_GT(boxDiffers(before, editing), 20);
    tap(0);
    app().ui().pump();
    const gfx::ImagePtr selected = app().ui().screenshot(2);
    EXPECT_EQ(cell(0)->deleteImage->image(), gfx::Image::named("checkbox_sl"));
    EXPECT_GT(boxDiffers(editing, selected), 10);
}

}  // namespace
