// The shelf's edit mode and book actions: the tool bar and its buttons, selecting and "全选", the
// multiple delete and its order, the long-press sheets, the single delete, the re-download and the
// book-error alert; and that no delete ever removes a file outside the book's own folder and cover.
#include "ShelfUpkeepFixture.h"

#include <fstream>

#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/Paths.h"
#include "platform/gfx/Image.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "sources/download/BookRemoval.h"

namespace {

using services::FaultKind;
using services::FixedBook;
using services::ServiceRole;

gfx::Rect rect(double x, double y, double w, double h) {
    return {x, y, w, h};
}

void expectRect(const gfx::Rect& actual, const gfx::Rect& expected) {
    EXPECT_DOUBLE_EQ(actual.x(), expected.x());
    EXPECT_DOUBLE_EQ(actual.y(), expected.y());
    EXPECT_DOUBLE_EQ(actual.width(), expected.width());
    EXPECT_DOUBLE_EQ(actual.height(), expected.height());
}

// Whether the book's shelf row is still there.
bool onShelf(const BookModel& book) {
    const auto row = DataController::getABookDataFromDL(book.bookName, book.BookAuthor, book.bookSource);
    return row && row->bookPK != 0;
}

// Takes away the files a row with these paths names, as the shelf's delete does.
BookRemoval::Removed removeFiles(const std::string& folder, const std::string& cover) {
    BookModel row;
    row.bookDownloadLocalPath = folder;
    row.bookCoverLocalPath = cover;
    BookRemoval removal(row);
    const BookRemoval::Removed removed = removal.takeAway();
    BookRemoval::emptyTaken();
    return removed;
}

class ShelfEditTest : public ShelfUpkeepFixture {
protected:
    ui::View* tabBar() {
        ui::TabBarController* tabs = shelf().tabBarController();
        return tabs ? &tabs->tabBar() : nullptr;
    }

    void enterEditMode() {
        shelf().editMode().toggle();
        app().ui().advance(0.5);
    }

    int rowOf(const BookModel& book) {
        for (std::size_t i = 0; i < shelf().booksList.size(); ++i) {
            if (shelf().booksList[i]->bookPK == book.bookPK) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

TEST_F(ShelfEditTest, ToolBarButtonsAndSelection) {
    std::vector<std::shared_ptr<BookModel>> books;
    start([&] {
        for (int source : {3, 4, 5, 6}) {
            books.push_back(shelveStored(source, FixedBook::Small, 3, stub()));
        }
        books.push_back(shelveStored(3, FixedBook::Single, 1, stub()));
    });
    app().selectTab("书架");
    const gfx::Size screen = ui::Screen::main().bounds().size;
    ASSERT_DOUBLE_EQ(screen.width, 375);
    ASSERT_NE(tabBar(), nullptr);
    const double tabBarY = tabBar()->frame().y();

    enterEditMode();
    ASSERT_TRUE(shelf().editMode().isOn());
    ASSERT_TRUE(shelf().editMode().toolBar());
    EXPECT_TRUE(shelf().headerView()->segment->isHidden());
    expectRect(shelf().editMode().toolBar()->frame(), rect(0, screen.height - 50, 375, 50));
    // b = (375 - 20 - 90) / 2 = 132.5, cut to 132.
    expectRect(shelf().editMode().selectAllButton()->frame(), rect(10, 50.0 / 6, 132, 100.0 / 3));
    expectRect(shelf().editMode().deleteButton()->frame(), rect(375 - 10 - 132, 50.0 / 6, 132, 100.0 / 3));
    EXPECT_DOUBLE_EQ(tabBar()->frame().y(), tabBarY + 50);
    EXPECT_FALSE(cell(0)->editorView->isHidden());

    const gfx::Color grey = gfx::Color::gray(2.0 / 3);
    auto expectButton = [&](const std::string& title, bool active) {
        EXPECT_EQ(shelf().editMode().deleteButton()->currentTitle(), title);
        EXPECT_EQ(UiDriver::near(shelf().editMode().deleteButton()->currentTitleColor(), grey), !active)
            << title;
    };
    expectButton("删除(0)", false);
    // The delete button with nothing selected does nothing.
    shelf().editMode().deleteSelected();
    EXPECT_FALSE(shelf().editMode().isDeleting());

    tap(rowOf(*books[1]));
    expectButton("删除(1)", true);
    EXPECT_EQ(cellOf(*books[1])->deleteImage->image(), gfx::Image::named("checkbox_sl"));
    EXPECT_EQ(cellOf(*books[1])->selectedStatus->text(), "YES");
    EXPECT_TRUE(shelf().editMode().isSelected(books[1]->bookName));

    tap(rowOf(*books[3]));
    app().ui().tapView(*shelf().editMode().selectAllButton());
    expectButton("删除(5)", true);
    ASSERT_EQ(shelf().editMode().selection().size(), 5U);
    // The two selected first keep their places; the rest follow in shelf order.
    EXPECT_EQ(shelf().editMode().selection()[0]->bookPK, books[1]->bookPK);
    EXPECT_EQ(shelf().editMode().selection()[1]->bookPK, books[3]->bookPK);
    app().ui().tapView(*shelf().editMode().selectAllButton());
    expectButton("删除(5)", true);
    EXPECT_EQ(shelf().editMode().selection().size(), 5U);
    for (const auto& book : books) {
        EXPECT_EQ(cellOf(*book)->deleteImage->image(), gfx::Image::named("checkbox_sl"));
    }

    // A tap on a selected book takes it out again.
    tap(rowOf(*books[4]));
    expectButton("删除(4)", true);
    EXPECT_FALSE(shelf().editMode().isSelected(books[4]->bookName));
    EXPECT_EQ(cellOf(*books[4])->deleteImage->image(), gfx::Image::named("checkbox_nl"));
    EXPECT_EQ(cellOf(*books[4])->selectedStatus->text(), "NO");

    // The screen turns: the bar is laid out again, t = (375 - 110) / 4 cut to 66.
    ns::NotificationCenter::defaultCenter().post("UIApplicationDidChangeStatusBarOrientationNotification");
    app().ui().pump();
    expectRect(shelf().editMode().toolBar()->frame(), rect(0, screen.height - 50, 375, 50));
    expectRect(shelf().editMode().selectAllButton()->frame(), rect(10, 50.0 / 6, 66, 100.0 / 3));
    expectRect(shelf().editMode().deleteButton()->frame(), rect(2 * 66 + 70, 50.0 / 6, 66, 100.0 / 3));

    // Leaving without deleting: the bar goes, the tab bar comes back, nothing is selected.
    std::shared_ptr<ui::View> bar = shelf().editMode().toolBar();
    shelf().editMode().toggle();
    app().ui().advance(0.5);
    EXPECT_FALSE(shelf().editMode().isOn());
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_DOUBLE_EQ(tabBar()->frame().y(), tabBarY);
    EXPECT_FALSE(shelf().headerView()->segment->isHidden());
    EXPECT_TRUE(shelf().editMode().selection().empty());
    EXPECT_TRUE(cell(0)->editorView->isHidden());
    EXPECT_EQ(collection().numberOfItemsInSection(0), 5);
}

// The shelf reads its books again while edit mode stays open (a download ended): the selection
// still follows the books, not the records it was made of nor their names.
// In edit mode a cell's check box lies clear of the cell's texts in both forms (in the list form
// the cell's top right holds the server tag), inside the cell.
TEST_F(ShelfEditTest, TheCheckBoxIsClearOfTheTexts) {
    start([&] { shelveStored(3, FixedBook::Small, 3, stub()); });
    app().selectTab("书架");
    for (int form : {1, 0}) {
        SCOPED_TRACE(form);
        ui::SegmentedControl& segment = *shelf().headerView()->segment;
        segment.setSelectedSegmentIndex(form);
        shelf().onSegSwitchClick(segment);
        enterEditMode();
        ShelfBookCell* shown = cell(0);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(dynamic_cast<ABookListCollectionViewCell*>(shown) != nullptr, form == 1);
        ASSERT_FALSE(shown->editorView->isHidden());
        const gfx::Rect box = shown->deleteImage->convertRectToView(shown->deleteImage->bounds(), shown);
        EXPECT_TRUE(shown->bounds().contains(box));
        int texts = 0;
        for (const auto& view : shown->contentView().subviews()) {
            auto* label = dynamic_cast<ui::Label*>(view.get());
            if (!label || label->isHidden() || label->text().empty()) {
                continue;
            }
            ++texts;
            const gfx::Rect text = label->convertRectToView(label->textRectForBounds(label->bounds()), shown);
            EXPECT_FALSE(box.intersects(text)) << label->text();
        }
        EXPECT_GE(texts, form == 1 ? 3 : 1);
        shelf().editMode().toggle();
        app().ui().advance(0.5);
    }
}

TEST_F(ShelfEditTest, SelectionAcrossAShelfReload) {
    std::shared_ptr<BookModel> mine;
    std::shared_ptr<BookModel> namesake;
    std::shared_ptr<BookModel> other;
    start([&] {
        mine = shelveStored(4, FixedBook::Small, 3, stub());
        // The same name by another author.
        namesake = std::make_shared<BookModel>(*mine);
        namesake->BookAuthor = "别人";
        namesake->bookPK = 0;
        namesake->bookPK = DataController::addDL(*namesake);
        EXPECT_GT(namesake->bookPK, 0);
        other = shelveStored(6, FixedBook::Small, 3, stub());
    });
    const gfx::ImagePtr ticked = gfx::Image::named("checkbox_sl");
    const gfx::ImagePtr unticked = gfx::Image::named("checkbox_nl");
    auto downloadFinished = [&] {
        ns::NotificationCenter::defaultCenter().post(
            DownloadNotifications::kBookDownloadFinishedNotification);
        // Its "下载完成" blocks touches while it shows.
        app().ui().advance(1.5);
        collection().layoutIfNeeded();
    };
    auto selected = [&] {
        std::vector<std::int64_t> keys;
        for (const auto& book : shelf().editMode().selection()) {
            keys.push_back(book->bookPK);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    enterEditMode();
    ASSERT_EQ(collection().numberOfItemsInSection(0), 3);

    tap(rowOf(*mine));
    downloadFinished();
    EXPECT_EQ(cellOf(*mine)->deleteImage->image(), ticked);
    EXPECT_EQ(cellOf(*namesake)->deleteImage->image(), unticked);
    EXPECT_EQ(cellOf(*other)->deleteImage->image(), unticked);
    // Unticked after the reload, it leaves the selection.
    tap(rowOf(*mine));
    EXPECT_TRUE(shelf().editMode().selection().empty());
    EXPECT_EQ(shelf().editMode().deleteButton()->currentTitle(), "删除(0)");
    EXPECT_EQ(cellOf(*mine)->deleteImage->image(), unticked);

    // Ticking one of the two of a name ticks only that one.
    tap(rowOf(*namesake));
    downloadFinished();
    EXPECT_EQ(cellOf(*namesake)->deleteImage->image(), ticked);
    EXPECT_EQ(cellOf(*mine)->deleteImage->image(), unticked);
    EXPECT_EQ(selected(), std::vector<std::int64_t>{namesake->bookPK});

    // "全选" after a reload takes each book once.
    app().ui().tapView(*shelf().editMode().selectAllButton());
    EXPECT_EQ(shelf().editMode().deleteButton()->currentTitle(), "删除(3)");
    std::vector<std::int64_t> all{mine->bookPK, namesake->bookPK, other->bookPK};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(selected(), all);
    downloadFinished();
    app().ui().tapView(*shelf().editMode().selectAllButton());
    EXPECT_EQ(selected(), all);
    for (const auto& book : {mine, namesake, other}) {
        EXPECT_EQ(cellOf(*book)->deleteImage->image(), ticked);
    }
}

TEST(ShelfDeletionOrder, LastSelectedFirstAndTheRunningBookLast) {
    auto book = [](const char* name) {
        auto b = std::make_shared<BookModel>();
        b->bookName = name;
        return b;
    };
    const auto a = book("甲");
    const auto b = book("乙");
    const auto c = book("丙");
    const auto d = book("乙");  // another book of the running book's name
    using Books = std::vector<std::shared_ptr<BookModel>>;
    struct Case {
        const char* name;
        Books selected;
        std::string running;
        Books order;
    };
    const Case cases[] = {
        {"nothing running", {a, b, c}, "", {c, b, a}},
        {"second selected is running", {a, b, c}, "乙", {c, a, b}},
        {"two of the running name", {b, a, d, c}, "乙", {c, a, d, b}},
        {"running book not selected", {a, c}, "乙", {c, a}},
        {"nothing selected", {}, "乙", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shelfDeletionOrder(c.selected, c.running), c.order);
    }
}

// Three books deleted from edit mode while the second selected one downloads: the other two go
// first (the third selected before the first), then the downloading one, and the engine goes on
// with the next queued book.
TEST_F(ShelfEditTest, MultipleDeleteWithTheDownloadingBookLast) {
    std::shared_ptr<BookModel> first;
    std::shared_ptr<BookModel> downloading;
    std::shared_ptr<BookModel> third;
    std::shared_ptr<BookModel> waiting;
    start([&] {
        first = shelveStored(4, FixedBook::Small, 3, stub());
        downloading = shelveStored(5, FixedBook::Large, 0, stub(), 0);
        third = shelveStored(6, FixedBook::Small, 3, stub());
        // Of another name and author: the engine drops a deleted book's waiting task by those two.
        waiting = shelveStored(3, FixedBook::Standard, 0, stub(), 0);
    });
    // Keep the large book downloading: its chapters come slowly.
    stub().faults().failPath("/chapter", {FaultKind::Delay, std::nullopt, 0.05}, -1,
                             ServiceRole::ZhuiShuChapter);
    auto catalogue = [&](const BookModel& book) {
        return download_support::fetchCatalogue(
            stub().library().fixed(static_cast<int>(book.bookSource),
                                   book.bookSource == 5 ? FixedBook::Large : FixedBook::Standard));
    };
    const auto large = catalogue(*downloading);
    const auto small = catalogue(*waiting);
    ASSERT_TRUE(large && small);
    ASSERT_EQ(ShelfCheck::queueBook(shelfBook(*downloading), large->entries, 0),
              ShelfCheck::Queueing::Started);
    ASSERT_EQ(ShelfCheck::queueBook(shelfBook(*waiting), small->entries, 0), ShelfCheck::Queueing::Queued);
    ASSERT_TRUE(testsupport::runUntil([&] {
        return DataController::getBookDownloadStatus(downloading->bookPK) == 0 &&
               stub().requests().count() > 3;
    }));

    std::vector<std::string> deleted;
    std::vector<std::string> progressAfterDelete;
    auto observer = std::make_shared<int>(0);
    auto& center = ns::NotificationCenter::defaultCenter();
    center.addObserverForName(
        NetWork::kDeleteBookNotification, ns::NotificationCenter::Queue::Posting,
        [&](const ns::Notification& notification) {
            const ns::Value* object = notification.objectAs<ns::Value>();
            ASSERT_NE(object, nullptr);
            deleted.push_back((*object)["delBookName"].stringValue());
            EXPECT_EQ((*object)["delBookAuthor"].stringValue().empty(), false);
        },
        observer);
    center.addObserverForName(
        NetWork::kDownloadProgressNotification, ns::NotificationCenter::Queue::Posting,
        [&](const ns::Notification& notification) {
            const ns::Value* object = notification.objectAs<ns::Value>();
            if (object && object->isArray() && object->count() > 0 &&
                std::find(deleted.begin(), deleted.end(), downloading->bookName) != deleted.end()) {
                progressAfterDelete.push_back(object->elementAt(0).stringValue());
            }
        },
        observer);

    reload();
    enterEditMode();
    for (const auto& book : {first, downloading, third}) {
        tap(rowOf(*book));
    }
    ASSERT_EQ(shelf().editMode().deleteButton()->currentTitle(), "删除(3)");
    kit::HUD::clearHistory();
    app().ui().tapView(*shelf().editMode().deleteButton());
    EXPECT_TRUE(hudShows("删除中.."));
    app().ui().advance(0.5);
    EXPECT_EQ(deleted, (std::vector<std::string>{third->bookName, first->bookName, downloading->bookName}));
    app().ui().advance(0.4 + 0.1 + 0.1);
    EXPECT_TRUE(shown("删除完成"));
    EXPECT_FALSE(shelf().editMode().isOn());
    EXPECT_EQ(collection().numberOfItemsInSection(0), 1);
    for (const auto& book : {first, downloading, third}) {
        EXPECT_FALSE(
            ns::FileManager::defaultManager().exists(Common::saveBookPath(book->bookDownloadLocalPath)));
        EXPECT_FALSE(onShelf(*book));
    }
    // The engine moves on to the book that waited, and says nothing more of the deleted one.
    ASSERT_TRUE(waitEngineIdle());
    EXPECT_EQ(DataController::getBookDownloadStatus(waiting->bookPK), 20);
    EXPECT_TRUE(std::none_of(progressAfterDelete.begin(), progressAfterDelete.end(),
                             [&](const std::string& name) { return name == downloading->bookName; }));
    center.removeObserver(observer);
}

// Rows whose paths are empty, "..", escape their folders or are absolute: deleting them removes
// nothing but what lies inside the book folders and the cover folder.
TEST_F(ShelfEditTest, DeletingRemovesNothingOutsideTheBook) {
    start([] {});
    const std::string library = ns::libraryDirectory();
    const std::string outside = ns::appendingPathComponent(library, "keep");
    ns::FileManager::defaultManager().createDirectory(outside);
    const std::string sentinel = ns::appendingPathComponent(outside, "x");
    std::ofstream(sentinel) << "keep";
    const std::string absolute = ns::appendingPathComponent(ns::temporaryDirectory(), "moye-outside");
    ns::FileManager::defaultManager().createDirectory(absolute);
    std::ofstream(ns::appendingPathComponent(absolute, "x")) << "keep";
    // The library's own folders must survive, with everything in them that is not the book's.
    const std::string downloads = BookFolder::downloadsDirectory();
    const std::string covers = Common::BookLocalPicDir();
    const std::string otherBook = ns::appendingPathComponent(downloads, "别的书20160101000000");
    ns::FileManager::defaultManager().createDirectory(otherBook);
    const std::string otherCover = ns::appendingPathComponent(covers, "other.jpg");
    std::ofstream(otherCover) << "jpg";

    struct Case {
        const char* folder;
        const char* cover;
    };
    const std::string absoluteFolder = absolute;
    const Case cases[] = {
        {"", ""},
        {"..", ".."},
        {"../keep", "../keep/x"},
        {"BooksDownloads", "."},
        {"BooksDownloads/..", "../BooksDownloads"},
        {"BooksDownloads/../keep", "../keep"},
        {absoluteFolder.c_str(), absoluteFolder.c_str()},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " | " + c.cover);
        const BookRemoval::Removed removed = removeFiles(c.folder, c.cover);
        EXPECT_FALSE(removed.folder);
        EXPECT_FALSE(removed.cover);
        // And through the shelf's own delete of a row that names them.
        BookModel row;
        row.bookName = std::string("坏路径") + c.folder;
        row.BookAuthor = "某";
        row.bookSource = 3;
        row.bookDownloadWebPath = "http://api.sougou.test/x";
        row.bookDownloadLocalPath = c.folder;
        row.bookCoverLocalPath = c.cover;
        row.bookPK = DataController::addDL(row);
        ASSERT_GT(row.bookPK, 0);
        reload();
        shelf().willDeleteBook = shelfBook(row);
        shelf().editMode().deleteBook(shelf().willDeleteBook);
        ASSERT_TRUE(testsupport::runUntil([&] { return !onShelf(row); }));
        ns::RunLoop::main().runFor(0.2);
        for (const std::string& kept :
             {sentinel, downloads, covers, otherBook, otherCover, ns::appendingPathComponent(absolute, "x"),
              ns::appendingPathComponent(library, "BooksDB.sqlite")}) {
            EXPECT_TRUE(ns::FileManager::defaultManager().exists(kept)) << kept;
        }
    }
    // A real book's folder and cover do go.
    const auto book = shelveStored(3, FixedBook::Small, 3, stub());
    const std::string coverName = "小书封面.jpg";
    std::ofstream(ns::appendingPathComponent(covers, coverName)) << "jpg";
    const BookRemoval::Removed removed = removeFiles(book->bookDownloadLocalPath, coverName);
    EXPECT_TRUE(removed.folder);
    EXPECT_TRUE(removed.cover);
    EXPECT_TRUE(ns::FileManager::defaultManager().exists(otherBook));
    ns::FileManager::defaultManager().removeItem(absolute);
}

TEST_F(ShelfEditTest, SheetsByBookKindAndButton) {
    std::shared_ptr<BookModel> builtIn;
    std::shared_ptr<BookModel> queued;
    std::shared_ptr<BookModel> plain;
    start([&] {
        builtIn = shelveBuiltIn();
        queued = shelveStored(4, FixedBook::Small, 3, stub());
        plain = shelveStored(6, FixedBook::Small, 3, stub());
    });
    struct Case {
        std::shared_ptr<BookModel>* book;
        int tag;
        std::vector<std::string> titles;
        int cancel;
        // What each button but the cancel one shows right after it is chosen.
        std::vector<std::string> outcomes;
    };
    const Case cases[] = {
        {&builtIn, 12, {"清除缓存", "分享", "取消"}, 2, {"删除中..", "share"}},
        {&queued, 10, {"清除缓存", "取消"}, 1, {"删除中.."}},
        {&plain,
         11,
         {"检查更新", "重新缓存", "分享", "清除缓存", "取消"},
         4,
         {"加载中...", "加载中...", "share", "删除中.."}},
    };
    for (const Case& c : cases) {
        for (int index = 0; index < static_cast<int>(c.titles.size()); ++index) {
            const BookModel& book = **c.book;
            SCOPED_TRACE(book.bookName + " " + std::to_string(index));
            // The queued book has a task waiting in the queue.
            queue().setTasks(&book == queued.get() ? std::vector<DownloadQueue::Task>{shelfBook(book)}
                                                   : std::vector<DownloadQueue::Task>{});
            reload();
            longPress(book);
            const auto sheets = ui::ActionSheet::visibleSheets();
            ASSERT_EQ(sheets.size(), 1U);
            ui::ActionSheet* sheet = sheets[0];
            EXPECT_EQ(sheet->tag(), c.tag);
            EXPECT_EQ(sheet->title(), "《" + book.bookName + "》");
            EXPECT_EQ(sheet->cancelButtonIndex(), c.cancel);
            std::vector<std::string> titles;
            for (int i = 0; i < sheet->numberOfButtons(); ++i) {
                titles.push_back(sheet->buttonTitleAtIndex(i));
            }
            EXPECT_EQ(titles, c.titles);
            EXPECT_EQ(shelf().willDeleteBook->bookPK, book.bookPK);

            kit::HUD::clearHistory();
            sdk::SocialShare::shared().resetForTesting();
            sheet->dismissWithClickedButtonIndex(index, false);
            app().ui().pump();
            EXPECT_FALSE(shelf().editMode().isSheetShown());
            std::string outcome;
            if (!sdk::SocialShare::shared().shareRequests().empty()) {
                outcome = "share";
                const auto request = sdk::SocialShare::shared().shareRequests().back();
                EXPECT_EQ(
                    request.text.find("《 " + book.bookName + " 》不错，和我一块看看吧，下载地址 http://"),
                    0U);
                EXPECT_NE(request.text.find("/cn/app/id"), std::string::npos);
            } else if (!hudTexts().empty()) {
                // The first thing shown (an answer may already have followed it).
                outcome = hudTexts().front();
            }
            const std::string expected = index == c.cancel ? "" : c.outcomes[static_cast<std::size_t>(index)];
            EXPECT_EQ(outcome, expected);
            // Let whatever was started end, and put the book back when it was deleted.
            app().ui().advance(1.5);
            testsupport::runUntil([] { return !kit::HUD::isVisible(); }, 60);
            for (auto* view : ui::ActionSheet::visibleSheets()) {
                view->dismissWithClickedButtonIndex(view->cancelButtonIndex(), false);
            }
            queue().setTasks({});
            queue().setKeys({});
            if (!shelfBook(book)) {
                if (book.bookSource == 2) {
                    builtIn = shelveBuiltIn();
                } else {
                    *c.book = shelveStored(static_cast<int>(book.bookSource), FixedBook::Small, 3, stub());
                }
            }
            waitEngineIdle();
        }
    }
}

// The delete chosen on one book's sheet deletes that book, even when another book is long-pressed
// before it runs; the files go with the row.
TEST_F(ShelfEditTest, SingleDeleteKeepsItsBook) {
    std::shared_ptr<BookModel> chosen;
    std::shared_ptr<BookModel> other;
    start([&] {
        chosen = shelveStored(4, FixedBook::Small, 3, stub());
        other = shelveStored(6, FixedBook::Small, 3, stub());
    });
    const std::string chosenFolder = Common::saveBookPath(chosen->bookDownloadLocalPath);
    ASSERT_TRUE(ns::FileManager::defaultManager().exists(chosenFolder));
    longPress(*chosen);
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1U);
    sheets[0]->dismissWithClickedButtonIndex(3, false);  // "清除缓存"
    app().ui().advance(0.5);
    // What a long press on the other book does, before the delete runs (the "删除中.." message
    // blocks the user's touches, not the program's).
    shelf().willDeleteBook = shelfBook(*other);
    app().ui().advance(0.6);
    ASSERT_TRUE(
        testsupport::runUntil([&] { return !ns::FileManager::defaultManager().exists(chosenFolder); }));
    EXPECT_FALSE(onShelf(*chosen));
    EXPECT_TRUE(onShelf(*other));
    EXPECT_TRUE(ns::FileManager::defaultManager().exists(Common::saveBookPath(other->bookDownloadLocalPath)));
    EXPECT_EQ(collection().numberOfItemsInSection(0), 1);
    EXPECT_EQ(shelf().willDeleteBook->bookPK, other->bookPK);
}

// When the database does not open, the single delete cannot delete the rows: it says so instead of
// leaving "删除中.." up, posts nothing, and leaves the folder where it is.
TEST_F(ShelfEditTest, SingleDeleteWithoutTheDatabase) {
    std::shared_ptr<BookModel> book;
    start([&] { book = shelveStored(4, FixedBook::Small, 3, stub()); });
    const std::string folder = Common::saveBookPath(book->bookDownloadLocalPath);
    const std::string database = ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite");
    const std::string aside = database + ".aside";
    auto& files = ns::FileManager::defaultManager();
    ASSERT_TRUE(files.moveItem(database, aside));
    ASSERT_TRUE(files.createDirectory(database));
    int posts = 0;
    auto observer = std::make_shared<int>(0);
    ns::NotificationCenter::defaultCenter().addObserverForName(
        NetWork::kDeleteBookNotification, ns::NotificationCenter::Queue::Posting,
        [&](const ns::Notification&) { ++posts; }, observer);
    shelf().willDeleteBook = book;
    kit::HUD::show("删除中..", kit::HUDMask::Clear);
    shelf().editMode().deleteBook(shelf().willDeleteBook);
    app().ui().pump();
    EXPECT_TRUE(hudShows("删除失败"));
    EXPECT_EQ(posts, 0);
    ns::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(files.exists(folder));
    ns::NotificationCenter::defaultCenter().removeObserver(observer);
    files.removeItem(database);
    ASSERT_TRUE(files.moveItem(aside, database));
    EXPECT_TRUE(onShelf(*book));
}

TEST_F(ShelfEditTest, DownloadingAgain) {
    struct Case {
        const char* name;
        int source;
        FixedBook which;
        std::function<void(ShelfEditTest&, const BookModel&)> before;
        std::vector<std::string> messages;
        bool reset;  // the row was reset and the book downloaded again
    };
    const Case cases[] = {
        {"queued already",
         5,
         FixedBook::Small,
         [](ShelfEditTest&, const BookModel& book) { queue().setKeys({keyOf(book)}); },
         {"本书已在下载中."},
         false},
        {"first service", 1, FixedBook::Small, {}, {}, true},
        {"source 6", 6, FixedBook::Small, {}, {}, true},
        {"empty catalogue",
         4,
         FixedBook::Small,
         [](ShelfEditTest& t, const BookModel&) {
             t.stub().faults().failNext(
                 1, {FaultKind::Body, std::nullopt, 0, std::nullopt, "{\"items\": []}"}, ServiceRole::YiSou);
         },
         {"数据解析错误，请稍后再试"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<BookModel> book;
        start([&] { book = shelveStored(c.source, c.which, 2, stub()); });
        DataController::updateBookIsNew(book->bookName, book->BookAuthor, 2, book->bookSource);
        if (c.before) {
            c.before(*this, *book);
        }
        shelf().willDeleteBook = shelfBook(*book);
        kit::HUD::clearHistory();
        shelf().upkeep().downloadAgain(shelf().willDeleteBook);
        waitWhileHud("加载中...");
        EXPECT_EQ(hudTextsBesides({"加载中..."}), c.messages);
        if (c.reset) {
            EXPECT_EQ(DataController::getBookIsNew(book->bookName, book->BookAuthor, book->bookSource), 0);
            ASSERT_TRUE(waitEngineIdle());
            // The whole catalogue fetched again from chapter 0.
            const auto report = download_support::inspect(*book);
            EXPECT_EQ(report.records, 3U);
            EXPECT_TRUE(report.recordsInOrder);
            EXPECT_EQ(DataController::getBookDownloadStatus(book->bookPK), 3);
        } else {
            EXPECT_EQ(DataController::getBookIsNew(book->bookName, book->BookAuthor, book->bookSource), 2);
            EXPECT_EQ(DataController::getBookDownloadStatus(book->bookPK), 2);
        }
        queue().setKeys({});
        TearDown();
    }
}

// "BookError": the book of that name and author is offered a fresh download; "取消" forgets it; a
// name and author no shelf book has brings no question.
TEST_F(ShelfEditTest, BookErrorAlert) {
    std::shared_ptr<BookModel> mine;
    start([&] {
        mine = shelveStored(4, FixedBook::Small, 3, stub());
        // Another book of the same name by another author, later in the shelf.
        BookModel other = *mine;
        other.BookAuthor = "别人";
        other.bookPK = 0;
        EXPECT_GT(DataController::addDL(other), 0);
    });
    auto post = [](const std::string& name, const std::string& author) {
        ns::NotificationCenter::defaultCenter().post(
            "BookError",
            ns::Value::dictionary({{"bookName", ns::Value(name)}, {"bookAuthor", ns::Value(author)}}));
        ns::RunLoop::main().runFor(0.1);
    };
    post(mine->bookName, mine->BookAuthor);
    ASSERT_TRUE(shelf().upkeep().alert());
    EXPECT_EQ(shelf().upkeep().alert()->tag(), 1);
    EXPECT_EQ(shelf().upkeep().alert()->title(), "错误");
    EXPECT_EQ(shelf().upkeep().alert()->message(), "书籍目录出错建议您重新下载本书，是否重新下载");
    ASSERT_TRUE(shelf().willDeleteBook);
    EXPECT_EQ(shelf().willDeleteBook->BookAuthor, mine->BookAuthor);
    shelf().upkeep().alert()->dismissWithClickedButtonIndex(0, false);  // "取消"
    app().ui().pump();
    EXPECT_EQ(shelf().willDeleteBook, nullptr);
    EXPECT_EQ(shelf().upkeep().alert()->tag(), 0);

    shelf().upkeep().forgetAlert();
    post(mine->bookName, "无此人");
    EXPECT_EQ(shelf().upkeep().alert(), nullptr);
    EXPECT_EQ(shelf().willDeleteBook, nullptr);

    // "重新下载" downloads it again.
    post(mine->bookName, mine->BookAuthor);
    ASSERT_TRUE(shelf().upkeep().alert());
    shelf().upkeep().alert()->dismissWithClickedButtonIndex(1, false);
    app().ui().pump();
    EXPECT_EQ(shelf().upkeep().alert()->tag(), 0);
    ASSERT_TRUE(waitWhileHud("加载中..."));
    ASSERT_TRUE(waitEngineIdle());
    EXPECT_EQ(download_support::inspect(*mine).records, 3U);

    // The source-change question is asked only with no other question pending, and does nothing.
    shelf().upkeep().askSourceChange();
    EXPECT_EQ(shelf().upkeep().alert()->tag(), 2);
    const auto asked = shelf().upkeep().alert();
    shelf().upkeep().askSourceChange();
    EXPECT_EQ(shelf().upkeep().alert(), asked);
    asked->dismissWithClickedButtonIndex(1, false);
    app().ui().pump();
    EXPECT_EQ(asked->tag(), 2);
    EXPECT_TRUE(queue().tasks().empty());
}

// A second shelf screen (the background fetch makes one) takes its work with it when it goes: the
// delete and the check it started do nothing afterwards, the check's message goes, and the shelf
// in front goes on as before.
TEST_F(ShelfEditTest, AShelfThatGoesTakesItsWorkWithIt) {
    std::shared_ptr<BookModel> book;
    start([&] { book = shelveStored(4, FixedBook::Small, 3, stub()); });
    auto second =
        std::dynamic_pointer_cast<DLViewController>(mainStoryboard().instantiate("DLViewControllerNav"));
    ASSERT_TRUE(second);
    second->loadViewIfNeeded();
    const std::shared_ptr<BookModel> shown = shelfBook(*book);
    second->editMode().deleteBook(shown);
    second->upkeep().checkBook(shown);
    EXPECT_TRUE(hudShows("加载中..."));
    std::weak_ptr<DLViewController> gone = second;
    second.reset();
    EXPECT_TRUE(gone.expired());
    app().ui().advance(1.5);
    EXPECT_TRUE(onShelf(*book));
    EXPECT_FALSE(hudShows("加载中..."));
    EXPECT_TRUE(queue().tasks().empty());
    reload();
    EXPECT_EQ(collection().numberOfItemsInSection(0), 1);
}

}  // namespace
