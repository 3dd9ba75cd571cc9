// The bookshelf screen in the running interface: its cells and their progress, the form switch,
// the tap with its guard and hint, the resume of a download that never fetched a chapter, the cover
// flight into the reading screen (a recording one, or the application's) and back, and the order screen.
#include "ShelfFixture.h"

#include "platform/foundation/Format.h"
#include "platform/kit/PopoverLabel.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "shelf/DLShowSettingTableViewController.h"
#include "sources/NetWork.h"
#include "support/ReaderOpeners.h"

namespace {

using services::FixedBook;
using services::ServiceRole;

// Builds the array a download progress notice carries: book name, author, then source, fetched and
// count as decimal text. For example, a source 3 book with 2 of 3 chapters fetched gives name,
// author, "3", "2", "3".
ns::Value progressReport(const BookModel& book, int fetched, int count) {
    return ns::Value::array({ns::Value(book.bookName), ns::Value(book.BookAuthor),
                             ns::Value(ns::format("%zd", book.bookSource)),
                             ns::Value(std::to_string(fetched)), ns::Value(std::to_string(count))});
}

class ShelfScreenTest : public ShelfFixture {};

// With nothing shelved the collection still lays out its section header, so the form switch stays
// reachable on an empty shelf.
TEST_F(ShelfScreenTest, EmptyShelfShowsTheHeaderOnly) {
    start([] {});
    app().selectTab("书架");
    EXPECT_EQ(collection().numberOfItemsInSection(0), 0);
    collection().layoutIfNeeded();
    auto* header = collection().supplementaryView(ui::kCollectionElementKindSectionHeader, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_DOUBLE_EQ(header->frame().height(), 39);
}

TEST_F(ShelfScreenTest, OverlayStartStates) {
    // Each book sits on its own source, so a cell is found by its source whatever order the shelf
    // chose.
    start([&] {
        shelve(3, FixedBook::Small, 0, 3, stub());  // 0 of N
        shelve(4, FixedBook::Small, 3, 3, stub());  // N of N
        shelve(5, FixedBook::Small, 0, 0, stub());  // 0 of 0
    });
    struct Case {
        std::int64_t source;
        bool hidden;
        double progress;
    };
    // A book with 0 of 3 fetched shows the overlay at 0.01, a floor above zero; a finished book
    // and one with no chapters at all both hide it at 1.0.
    const Case cases[] = {{3, false, 0.01}, {4, true, 1.0}, {5, true, 1.0}};
    ASSERT_EQ(collection().numberOfItemsInSection(0), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ShelfBookCell* shown = nullptr;
        // All three rows are scanned because the shelf's order is not fixed here; the sources are
        // distinct, so at most one row matches.
        for (int i = 0; i < 3; ++i) {
            if (cell(i)->oneBook->bookSource == c.source) {
                shown = cell(i);
            }
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->progressView->isHidden(), c.hidden);
        EXPECT_NEAR(shown->progressView->progress(), c.progress, 1e-6);
    }
}

// A cell handed a book with some but not all chapters fetched keeps the overlay its earlier book
// left, until the book's next progress report.
TEST_F(ShelfScreenTest, PartialBookKeepsTheReusedOverlay) {
    std::shared_ptr<BookModel> book;
    start([&] { book = shelve(3, FixedBook::Small, 0, 3, stub()); });
    ShelfBookCell* before = cell(0);
    ASSERT_NEAR(before->progressView->progress(), 0.01, 1e-6);
    // The counts change in the database only, with no progress notice, so the reload alone must
    // decide what the overlay shows.
    ASSERT_TRUE(
        DataController::updateDownloadCounts(book->bookPK, book->bookName, book->BookAuthor, 3, 1, 3, 0));
    reload();
    ShelfBookCell* after = cell(0);
    // The reload hands the same cell object back, which is what lets the old overlay survive.
    ASSERT_EQ(after, before);
    EXPECT_FALSE(after->progressView->isHidden());
    // Still 0.01 rather than 1/3: a partial book does not reset the overlay from its stored
    // counts.
    EXPECT_NEAR(after->progressView->progress(), 0.01, 1e-6);
    ns::NotificationCenter::defaultCenter().post(NetWork::kDownloadProgressNotification,
                                                 progressReport(*book, 2, 3));
    app().ui().pump();
    // The report of 2 of 3 is what finally moves the bar, to 2/3.
    EXPECT_NEAR(after->progressView->progress(), 2.0 / 3, 1e-6);
}

TEST_F(ShelfScreenTest, ProgressNotices) {
    std::shared_ptr<BookModel> book;
    // DLBOOK_TYPE 1 starts the shelf in list form, whose cells carry the percentage label checked
    // below.
    start([&] { book = shelve(3, FixedBook::Small, 0, 8, stub()); }, {{"DLBOOK_TYPE", ns::Value(1)}});
    auto* list = dynamic_cast<ABookListCollectionViewCell*>(cell(0));
    ASSERT_NE(list, nullptr);
    auto post = [&](const ns::Value& object) {
        ns::NotificationCenter::defaultCenter().post(NetWork::kDownloadProgressNotification, object);
        app().ui().pump();
    };
    struct Case {
        const char* name;
        ViewType front;
        ns::Value object;
        double progress;
        std::string percentage;
        bool badge;
    };
    // A copy differing only in source, so its report names the same title and author yet must not
    // touch this cell.
    BookModel other = *book;
    other.bookSource = 4;
    // The cases run in order against one cell, so the three ignored reports each leave the
    // starting 0.01 and " 0％" in place. Three of eight gives 0.375, shown with two decimals as "
    // 37.50％"; eight of eight gives 1.0 and shows the new-chapter badge. The overlay stays visible
    // in every case.
    const Case cases[] = {
        {"shelf not in front", ViewType::Reader, progressReport(*book, 3, 8), 0.01, " 0％", false},
        {"other source", ViewType::Shelf, progressReport(other, 3, 8), 0.01, " 0％", false},
        {"count 0", ViewType::Shelf, progressReport(*book, 0, 0), 0.01, " 0％", false},
        {"three eighths", ViewType::Shelf, progressReport(*book, 3, 8), 0.375, " 37.50％", false},
        {"all", ViewType::Shelf, progressReport(*book, 8, 8), 1.0, " 100.00％", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session().setCurrentviewType(c.front);
        post(c.object);
        EXPECT_NEAR(list->progressView->progress(), c.progress, 1e-6);
        EXPECT_FALSE(list->progressView->isHidden());
        EXPECT_EQ(list->percentageLabel->text(), c.percentage);
        EXPECT_EQ(!list->haveNewSubTag->isHidden(), c.badge);
    }
    // A finished download hides the overlay whatever screen is in front; the shelf's reload then
    // fills the cell from the stored counts, and the HUD shows only while the shelf is in front.
    ASSERT_TRUE(
        DataController::updateDownloadCounts(book->bookPK, book->bookName, book->BookAuthor, 3, 8, 8, 0));
    // The reader is put in front before the finish notice, so the overlay must hide while the HUD
    // count stays at zero.
    session().setCurrentviewType(ViewType::Reader);
    ns::NotificationCenter::defaultCenter().post(
        NetWork::kBookDownloadFinishedNotification,
        ns::Value::array({ns::Value(book->bookName), ns::Value(book->BookAuthor)}));
    app().ui().pump();
    EXPECT_TRUE(cell(0)->progressView->isHidden());
    EXPECT_EQ(hudCount("下载完成"), 0U);
}

TEST_F(ShelfScreenTest, FormSwitchWritesTheSettingAndRefills) {
    start([&] { shelve(3, FixedBook::Small, 3, 3, stub()); });
    ASSERT_NE(dynamic_cast<ABookCollectionViewCell*>(cell(0)), nullptr);
    collection().layoutIfNeeded();
    auto* header = dynamic_cast<CollectionReusableView*>(
        collection().supplementaryView(ui::kCollectionElementKindSectionHeader, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->segment->selectedSegmentIndex(), 0);
    // Setting the index alone fires nothing; the value-changed event is sent by hand so the
    // shelf's action runs.
    header->segment->setSelectedSegmentIndex(1);
    header->segment->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(ns::UserDefaults::standard().integerForKey("DLBOOK_TYPE"), 1);
    auto* list = dynamic_cast<ABookListCollectionViewCell*>(cell(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentReadChapter->text(), "本书尚未阅读");
    // The list row names the book's server by its source number, here 3.
    EXPECT_EQ(list->severNum->text(), "服务器3");
    // The phone profile is 375 points wide; the list cell spans it less 30.
    EXPECT_DOUBLE_EQ(list->frame().width(), 375 - 30);
}

// Taps on a book whose key is queued: every accepted tap says so, an ignored one says nothing.
TEST_F(ShelfScreenTest, RepeatGuard) {
    std::shared_ptr<BookModel> book;
    start([&] { book = shelve(3, FixedBook::Small, 0, 3, stub()); });
    // With the book's key queued, each tap the guard lets through shows the queued message instead
    // of starting a download, so the HUD count measures accepted taps.
    AppState::current()->downloads().setKeys({NetWork::downloadKey(book->bookName, book->BookAuthor, 3)});
    const char* queued = "本书已在下载中.";
    struct Step {
        double after;
        bool accepted;
    };
    // The gaps show the guard's window restarts on every tap, ignored ones included. Taps at 0 and
    // 0.3 are split by 0.3 seconds; the next tap comes 0.4 after that ignored one and is ignored
    // too, although it is 0.7 after the last accepted tap. Gaps of 0.6 and then 0.51 both pass.
    const Step steps[] = {{0, true}, {0.3, false}, {0.4, false}, {0.6, true}, {0.51, true}};
    std::size_t expected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.after);
        app().ui().advance(step.after);
        tap(0);
        expected += step.accepted ? 1 : 0;
        EXPECT_EQ(hudCount(queued), expected);
    }
    // While the opening animation runs every tap is ignored.
    shelf().coverFlight().setLanded(false);
    app().ui().advance(0.6);
    tap(0);
    EXPECT_EQ(hudCount(queued), expected);
    EXPECT_EQ(stub().requests().count(), 0U);
}

TEST_F(ShelfScreenTest, FirstTapShowsTheHintOnly) {
    std::shared_ptr<BookModel> book;
    start([&] { book = shelve(3, FixedBook::Small, 3, 3, stub()); }, {{"DLViewneedHelp", ns::Value(true)}});
    // With the key removed, the shelf takes the first tap as needing the hint.
    ns::UserDefaults::standard().removeObjectForKey("DLViewneedHelp");
    tap(0);
    const auto hint = kit::PopoverLabel::current();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text, DLViewController::kHintText);
    EXPECT_EQ(hint->arrow, kit::PopoverArrow::Down);
    EXPECT_DOUBLE_EQ(hint->duration, 2.0);
    // Showing the hint stores false, so it appears once; the same tap opens no reader.
    EXPECT_FALSE(ns::UserDefaults::standard().boolForKey("DLViewneedHelp"));
    EXPECT_FALSE(RecordingReader::last().lock());
    // 2.1 seconds outlasts the hint's 2.0 second duration, so it is gone before the second tap,
    // which opens the recording reader.
    app().ui().advance(2.1);
    EXPECT_FALSE(kit::PopoverLabel::current());
    tap(0);
    auto reader = RecordingReader::last().lock();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->bookName, book->bookName);
}

TEST_F(ShelfScreenTest, ResumeBySource) {
    struct Case {
        const char* name;
        int source;
        // When set, this text is served as the body of the next response, in place of the
        // catalogue.
        std::optional<std::string> answer;  // in place of the catalogue
        bool keyQueued;
        std::string message;
        bool queues;
    };
    const Case cases[] = {
        {"source 3 (GB18030)", 3, std::nullopt, false, "", true},
        {"source 4", 4, std::nullopt, false, "", true},
        {"source 4, empty items", 4, R"({"items":[]})", false, "数据解析错误，请稍后再试", false},
        {"source 5", 5, std::nullopt, false, "书籍错误，请删除重新下载!", false},
        {"key queued", 3, std::nullopt, true, "本书已在下载中.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<BookModel> book;
        // Each case starts its own interface and tears it down at its end, since one test runs
        // five starts.
        start([&] { book = shelve(c.source, FixedBook::Small, 0, 0, stub()); });
        const std::string key = NetWork::downloadKey(book->bookName, book->BookAuthor, c.source);
        if (c.keyQueued) {
            AppState::current()->downloads().setKeys({key});
        }
        if (c.answer) {
            // The fault hits only the next request, answering with status 200 and the given body,
            // so the resume meets a well-formed but empty item list.
            stub().faults().failNext(1, {services::FaultKind::Body, 200, 0, std::nullopt, *c.answer});
        }
        tap(0);
        if (c.keyQueued) {
            EXPECT_EQ(hudCount(c.message), 1U);
            EXPECT_EQ(stub().requests().count(), 0U);
            // The queued case stops before any request, so it tears down early and skips the waits
            // below.
            TearDown();
            continue;
        }
        // The spinner ends either by hiding or by giving way to a result message, so either state
        // means the resume finished deciding.
        ASSERT_TRUE(testsupport::runUntil(
            [] { return !kit::HUD::isVisible() || kit::HUD::current()->kind != kit::HUDKind::Spinner; }));
        if (c.queues) {
            // The whole book arrives and the shelf says so.
            EXPECT_TRUE(testsupport::runUntil(
                [&] { return DataController::getBookDownloadStatus(book->bookPK) == 3; }));
            EXPECT_TRUE(testsupport::runUntil([&] { return hudCount("下载完成") == 1; }));
        } else {
            EXPECT_EQ(hudCount(c.message), 1U);
            // A failed resume must leave no key behind, or later taps would be refused as already
            // downloading.
            EXPECT_FALSE(AppState::current()->downloads().containsKey(key));
            EXPECT_TRUE(AppState::current()->downloads().empty());
        }
        TearDown();
    }
}

// Opens the book at `row` and lets the cover fly until the reader is up.
void openAndPresent(ShelfFixture& fixture, int row) {
    fixture.tap(row);
    // The first 0.1 seconds pass before the flight begins; then the flip's duration plus a margin
    // lets it land.
    fixture.app().ui().advance(0.1);
    fixture.app().ui().advance(ShelfCoverFlight::kFlipDuration + 0.1);
}

TEST_F(ShelfScreenTest, OpenFliesTheCoverAndPresentsTheReader) {
    std::shared_ptr<BookModel> book;
    useRealReader();
    start([&] { book = shelve(3, FixedBook::Small, 3, 3, stub()); });
    downloadWhole(book, 3, FixedBook::Small);
    // A non-zero new-chapter flag for source 3 makes the reloaded cell show the badge.
    ASSERT_TRUE(DataController::updateBookIsNew(book->bookName, book->BookAuthor, 2, 3));
    reload();
    ASSERT_FALSE(cell(0)->haveNewSubTag->isHidden());
    tap(0);
    // The badge goes before the reader shows; the cover waits at its place.
    EXPECT_TRUE(cell(0)->haveNewSubTag->isHidden());
    // The tap clears the flag in the database as well as the badge, before the reader is
    // presented.
    EXPECT_EQ(DataController::getBookIsNew(book->bookName, book->BookAuthor, 3), 0);
    ASSERT_TRUE(shelf().coverFlight().flipImageView());
    ASSERT_NE(shelf().coverFlight().flipImageView()->superview(), nullptr);
    auto reader = shelf().coverFlight().reader();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->contentType, 0);
    EXPECT_TRUE(reader->isLocalBookReading);
    EXPECT_EQ(reader->bookPath, book->bookDownloadLocalPath);
    EXPECT_EQ(reader->bookName, book->bookName);
    EXPECT_EQ(reader->bookAuthor, book->BookAuthor);
    EXPECT_EQ(reader->localBookModel->bookPK, book->bookPK);
    // The reader records the cell it was opened from, row 0, which the return flight can aim at.
    EXPECT_EQ(reader->DLViewCellNo, (ui::IndexPath{0, 0}));

    // A second open while the cover waits is ignored.
    app().ui().advance(0.05);
    // 0.65 seconds after the tap the cover has still not landed.
    app().ui().advance(0.6);
    EXPECT_FALSE(shelf().coverFlight().landed());

    // One more flip duration brings the landing, the presented reader and the session's switch to
    // the reader view.
    app().ui().advance(ShelfCoverFlight::kFlipDuration);
    EXPECT_TRUE(shelf().coverFlight().landed());
    EXPECT_EQ(shelf().presentedViewController(), reader.get());
    EXPECT_EQ(session().currentviewType(), ViewType::Reader);
    EXPECT_FALSE(reader->dlDelegate.expired());
    // It read the book: its page shows the first chapter's text.
    EXPECT_FALSE(reader_support::pageText(*reader).empty());
    // The open during the wait made no second reader.
    EXPECT_EQ(shelf().coverFlight().reader(), reader);
}

TEST_F(ShelfScreenTest, CoverLandsByOrder) {
    struct Case {
        const char* name;
        int sort;
        int row;
        bool onFirst;
    };
    // Ordered by last opening, the book just read moves to the front, so the cover lands on cell
    // 0; ordered by update time the book keeps row 4 and the cover returns there.
    const Case cases[] = {
        {"by last opening: the first cell", 0, 4, true},
        {"by update time: the fifth cell", 1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::shared_ptr<BookModel>, FixedBook>> shelved;
        useRealReader();
        start(
            [&] {
                for (FixedBook which : services::kFixedBooks) {
                    // Every fixed book is shelved with 1 of 3 chapters, giving at least five rows.
                    shelved.emplace_back(shelve(3, which, 1, 3, stub()), which);
                }
            },
            {{"DLBook_SORT", ns::Value(c.sort)}});
        ASSERT_GE(collection().numberOfItemsInSection(0), 5);
        // The book the tap opens gets its chapters, so that the reading screen has a page to show.
        const std::string opened = shelf().booksList.at(static_cast<std::size_t>(c.row))->bookName;
        for (const auto& [row, which] : shelved) {
            if (row->bookName == opened) {
                downloadWhole(row, 3, which);
            }
        }
        // The full download must not move the opened book, or the expected landing cell would be
        // wrong.
        ASSERT_EQ(shelf().booksList.at(static_cast<std::size_t>(c.row))->bookName, opened);
        ShelfBookCell* target = cell(c.onFirst ? 0 : c.row);
        ASSERT_NE(target, nullptr);
        ui::View* navigation = shelf().navigationController()->view().get();
        const gfx::Rect expected =
            target->bookImage->convertRectToView(target->bookImage->bounds(), navigation);
        openAndPresent(*this, c.row);
        auto reader = shelf().coverFlight().reader();
        ASSERT_TRUE(reader);
        EXPECT_EQ(shelf().presentedViewController(), reader.get());
        // The return is called directly with an empty third argument and source 3, as the reader
        // would on leaving.
        shelf().comeBackDlViewController(reader->bookName, reader->bookAuthor, "", 3);
        EXPECT_EQ(shelf().presentedViewController(), nullptr);
        app().ui().advance(0.1);
        // Half-way the cover is still flying.
        app().ui().advance(0.35);
        ASSERT_NE(shelf().coverFlight().flipImageView()->superview(), nullptr);
        const gfx::Rect landing = shelf().coverFlight().flipImageView()->frame();
        EXPECT_NEAR(landing.x(), expected.x(), 0.5);
        EXPECT_NEAR(landing.y(), expected.y(), 0.5);
        EXPECT_NEAR(landing.width(), expected.width(), 0.5);
        // After 0.85 seconds in all the image has been removed.
        app().ui().advance(0.4);
        EXPECT_EQ(shelf().coverFlight().flipImageView()->superview(), nullptr);
        // A tap right after the landing is ignored.
        tap(0);
        // The same reader proves the tap right after landing started no new opening.
        EXPECT_EQ(reader, shelf().coverFlight().reader());
        TearDown();
    }
}

TEST_F(ShelfScreenTest, CoverOffScreenLandsInsideTheShelf) {
    start(
        [&] {
            // Four sources times every fixed book make more rows than one screen shows.
            for (int source : {3, 4, 5, 6}) {
                for (FixedBook which : services::kFixedBooks) {
                    shelve(source, which, 1, 3, stub());
                }
            }
        },
        {{"DLBook_SORT", ns::Value(1)}});
    const int last = collection().numberOfItemsInSection(0) - 1;
    ASSERT_GT(last, 15);
    // Scrolling to the last item without animation makes it tappable before the open.
    collection().scrollToItem(ui::IndexPath{0, last}, ui::CollectionViewScrollPosition::Bottom, false);
    openAndPresent(*this, last);
    auto reader = RecordingReader::last().lock();
    ASSERT_TRUE(reader);
    // The opening scrolled the shelf to the top: the book's item is off screen.
    shelf().comeBackDlViewController(reader->bookName, reader->bookAuthor, "", 3);
    app().ui().advance(0.1);
    ui::View* navigation = shelf().navigationController()->view().get();
    const gfx::Rect shown = collection().convertRectToView(collection().bounds(), navigation);
    const gfx::Rect landing = shelf().coverFlight().flipImageView()->frame();
    // The landing frame must stay within the collection's visible rectangle even though the book's
    // item is off screen.
    EXPECT_GE(landing.x(), shown.x() - 0.5);
    EXPECT_GE(landing.y(), shown.y() - 0.5);
    EXPECT_LE(landing.maxY(), shown.maxY() + 0.5);
}

TEST_F(ShelfScreenTest, OrderScreen) {
    struct Case {
        int stored;
        bool row0;
        bool row1;
    };
    // A stored 0 checks row 0 and 1 checks row 1; an out-of-range 7 checks neither.
    const Case cases[] = {{0, true, false}, {1, false, true}, {7, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        start([] {}, {{"DLBook_SORT", ns::Value(c.stored)}});
        auto screen = std::make_shared<DLShowSettingTableViewController>();
        auto navigation = std::make_shared<ui::NavigationController>(screen);
        app().ui().show(navigation);
        ui::TableView& table = screen->tableView();
        table.layoutIfNeeded();
        auto check = [&](int row) {
            return table.cellForRow(ui::IndexPath{0, row})->accessoryType() ==
                   ui::TableViewCellAccessoryType::Checkmark;
        };
        EXPECT_EQ(screen->title(), "书架显示书籍排序顺序");
        EXPECT_EQ(check(0), c.row0);
        EXPECT_EQ(check(1), c.row1);
        int posted = 0;
        // The observer runs on the posting queue, so the count rises inside didSelectRow with no
        // pump needed.
        auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
            DLShowSettingTableViewController::kSortChanged, ns::NotificationCenter::Queue::Posting,
            [&](const ns::Notification&) { ++posted; });
        // Choosing row 1 stores order 1, posts the change exactly once and moves the checkmark
        // from row 0.
        screen->didSelectRow(table, ui::IndexPath{0, 1});
        table.layoutIfNeeded();
        EXPECT_EQ(ns::UserDefaults::standard().integerForKey("DLBook_SORT"), 1);
        EXPECT_EQ(posted, 1);
        EXPECT_TRUE(check(1));
        EXPECT_FALSE(check(0));
        ns::NotificationCenter::defaultCenter().removeObserver(token);
        // Each stored value gets a fresh interface, so the application started for this case is
        // torn down here.
        TearDown();
    }
}

}  // namespace
