// The shelf's tables that need no screen: its layout by device, what a list row says of a book's
// position, and how a progress report reads.
#include <gtest/gtest.h>

#include "shelf/DLViewController.h"
#include "shelf/ShelfCells.h"

namespace {

// Each case goes through both shelfLayoutFor and shelfItemSize, and every inset edge is checked on
// its own so a failure names the side. In every row of the table the list width is the screen
// width less 30, for example 375 - 30 = 345 and 768 - 30 = 738.
TEST(ShelfLayout, InsetsSpacingAndItemSizesByDevice) {
    struct Case {
        const char* name;
        ns::Idiom idiom;
        gfx::Size screen;
        gfx::EdgeInsets inset;
        double spacing;
        gfx::Size grid;
        gfx::Size list;
    };
    const Case cases[] = {
        {"pad", ns::Idiom::Pad, {768, 1024}, {10, 15, 15, 15}, 15, {135.6, 202.67}, {738, 100}},
        {"480", ns::Idiom::Phone, {320, 480}, {10, 10, 10, 10}, 10, {93, 139}, {290, 100}},
        {"568", ns::Idiom::Phone, {320, 568}, {10, 10, 10, 10}, 10, {93, 139}, {290, 100}},
        // Three columns of 93 with four equal gaps of (375 - 279) / 4.
        {"667", ns::Idiom::Phone, {375, 667}, {10, 24, 24, 24}, 24, {93, 139}, {345, 100}},
        {"736", ns::Idiom::Phone, {414, 736}, {10, 10, 10, 10}, 10, {91, 136}, {384, 100}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure inside this pass with the case's name, so one loop still
        // says which device broke.
        SCOPED_TRACE(c.name);
        const ShelfLayout layout = shelfLayoutFor(c.idiom, c.screen);
        EXPECT_DOUBLE_EQ(layout.sectionInset.top, c.inset.top);
        EXPECT_DOUBLE_EQ(layout.sectionInset.left, c.inset.left);
        EXPECT_DOUBLE_EQ(layout.sectionInset.bottom, c.inset.bottom);
        EXPECT_DOUBLE_EQ(layout.sectionInset.right, c.inset.right);
        EXPECT_DOUBLE_EQ(layout.interItemSpacing, c.spacing);
        // The first argument picks the list row (true) or the grid item (false), as the constant
        // list height of 100 shows. The last argument is the lying-landscape flag checked at the
        // end.
        const gfx::Size grid = shelfItemSize(false, c.idiom, c.screen, false);
        EXPECT_DOUBLE_EQ(grid.width, c.grid.width);
        EXPECT_DOUBLE_EQ(grid.height, c.grid.height);
        const gfx::Size list = shelfItemSize(true, c.idiom, c.screen, false);
        EXPECT_DOUBLE_EQ(list.width, c.list.width);
        EXPECT_DOUBLE_EQ(list.height, c.list.height);
    }
    // An old system lying landscape keeps its portrait bounds: the row takes the height.
    EXPECT_DOUBLE_EQ(shelfItemSize(true, ns::Idiom::Phone, {320, 568}, true).width, 538);
}

// The position rows share one book whose bookSubCount of 40 is the denominator. In the named case
// rScheduleChapter 4 is shown as "5 / 40", so the stored chapter counts from zero and the text
// from one.
TEST(ShelfListCell, PositionTextsAndColours) {
    BookModel book;
    book.bookSubCount = 40;
    BookModel named;
    named.RScheduleID = 7;
    named.rScheduleChapter = 4;
    named.rScheduleChapterName = "第五章 归来";
    named.rSchedulePercentage = "12.5%";
    // The copy differs from `named` only in its empty chapter name. The list then shows the stored
    // percentage instead of the chapter count.
    BookModel unnamed = named;
    unnamed.rScheduleChapterName.clear();
    // A default BookModel stands for a position row with nothing read. It expects the same texts
    // as the nullptr case, unless the book is queued.
    BookModel none;

    struct Case {
        const char* name;
        const BookModel* position;
        std::int64_t fetched;
        bool queued;
        ShelfPositionText expected;
    };
    // A fetched count of 0 or -1 turns any position into the red "not finished downloading" text.
    // A queued book does too, even with 5 chapters fetched.
    const Case cases[] = {
        {"named position", &named, 3, false, {"已读至第五章 归来", false, "5 / 40"}},
        {"position without chapter name", &unnamed, 3, false, {"已读至第一章", false, "12.5%"}},
        {"position, nothing fetched", &named, 0, false, {"本书尚未下载完成", true, " 0％"}},
        {"position, database closed", &named, -1, false, {"本书尚未下载完成", true, " 0％"}},
        {"no position, fetched", &none, 1, false, {"本书尚未阅读", true, " 0％"}},
        {"no position, fetched but queued", &none, 5, true, {"本书尚未下载完成", true, " 0％"}},
        {"no position row at all", nullptr, 2, false, {"本书尚未阅读", true, " 0％"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position is passed by pointer so the row-less nullptr case can be tested alongside
        // the others.
        const ShelfPositionText text = shelfPositionText(c.position, book, c.fetched, c.queued);
        EXPECT_EQ(text.chapter, c.expected.chapter);
        EXPECT_EQ(text.red, c.expected.red);
        EXPECT_EQ(text.percentage, c.expected.percentage);
    }
}

TEST(ShelfProgress, ReportsReadForTheirOwnBookOnly) {
    BookModel book;
    book.bookName = "墨页试读";
    book.BookAuthor = "试读者";
    book.bookSource = 3;
    // Builds the report as an ns::Value array of strings in the order name, author, source,
    // chapters read, chapter count.
    auto report = [](std::vector<std::string> entries) {
        ns::Value::Array items;
        for (auto& entry : entries) {
            items.emplace_back(entry);
        }
        return ns::Value::array(std::move(items));
    };
    struct Case {
        const char* name;
        ns::Value object;
        std::optional<float> expected;
    };
    // 3 / 8 gives 0.375, and 9 / 8 is clamped to 1.0. A count of 0 or below, a source or author
    // that differs from the book, too few entries, or a non-array all give no quotient.
    const Case cases[] = {
        {"three eighths", report({"墨页试读", "试读者", "3", "3", "8"}), 0.375F},
        {"all", report({"墨页试读", "试读者", "3", "8", "8"}), 1.0F},
        {"past the count is clamped", report({"墨页试读", "试读者", "3", "9", "8"}), 1.0F},
        {"count 0 is ignored", report({"墨页试读", "试读者", "3", "0", "0"}), std::nullopt},
        {"negative count is ignored", report({"墨页试读", "试读者", "3", "1", "-2"}), std::nullopt},
        {"other source", report({"墨页试读", "试读者", "4", "3", "8"}), std::nullopt},
        {"other author", report({"墨页试读", "别人", "3", "3", "8"}), std::nullopt},
        {"four entries", report({"墨页试读", "试读者", "3", "3"}), std::nullopt},
        {"not an array", ns::Value("墨页试读"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the optional floats exactly works because 0.375 and 1.0 are exact in binary
        // floating point.
        EXPECT_EQ(shelfProgressQuotient(c.object, book), c.expected);
    }
    // The quotient is shown times 100 with two decimals, a leading space and a full-width percent
    // sign.
    EXPECT_EQ(shelfProgressPercentText(0.375F), " 37.50％");
    EXPECT_EQ(shelfProgressPercentText(1.0F), " 100.00％");
}

}  // namespace
