// Built-in books: the archive unpacked once into Library/UnzippedTxt/<name> with its chapters
// renumbered in catalogue order, nothing written outside the two folders whatever the archive, the
// catalogue or the name say, and the opening from the shelf.
#include <filesystem>
#include <set>

#include "ShelfFixture.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Strings.h"
#include "reader/PageReadingViewController.h"
#include "support/BuiltInBooks.h"
#include "support/ReaderOpeners.h"

namespace fs = std::filesystem;

namespace {

const std::string kName = "星河长歌";

std::string library() {
    return ns::libraryDirectory();
}
std::string unpacked(const std::string& name = kName) {
    return library() + "/UnzippedTxt/" + name;
}

// Every regular file below the library folder, except the database and the settings.
std::set<std::string> libraryFiles() {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(library())) {
        const std::string relative = fs::relative(entry.path(), library()).string();
        // Keeps only non-directory entries (symlink_status, so a link to a folder still counts as
        // an entry) and drops every path starting with Preferences, BooksDB or Caches; as a plain
        // prefix test it also drops names such as "BooksDB-wal", so snapshots compare only what
        // unpacking could add.
        if (!fs::is_directory(entry.symlink_status()) && !relative.starts_with("Preferences") &&
            !relative.starts_with("BooksDB") && !relative.starts_with("Caches")) {
            // Paths are stored relative to the library, e.g. "UnzippedTxt/星河长歌/0.txt", so later
            // prefix tests against "BookCase_Local/" and "UnzippedTxt/" work; the set makes
            // before/after comparisons independent of iteration order.
            found.insert(relative);
        }
    }
    return found;
}

class BuiltInBooksTest : public ShelfFixture {
protected:
    // Loop tests call this explicitly at the end of each case and gtest calls it again after the
    // test, so every step must tolerate absent paths: remove_all returns 0 and remove returns
    // false when nothing is there.
    void TearDown() override {
        fs::remove_all(library() + "/UnzippedTxt");
        fs::remove_all(library() + "/BookCase_Local");
        // evil.txt and x.txt are removed so the next case's snapshot and its existence checks
        // start from a library without them.
        fs::remove(library() + "/evil.txt");
        fs::remove(library() + "/x.txt");
        ShelfFixture::TearDown();
    }

    // The shelf with the row of `entries` on it, ready for direct calls.
    std::shared_ptr<BookModel> startWith(const std::string& name,
                                         const std::vector<zip_sample::Entry>& entries) {
        std::shared_ptr<BookModel> book;
        // book is captured by reference and stays null if shelve fails, which each caller catches
        // with ASSERT_TRUE before using it.
        start([&] { book = builtin_support::shelve(name, entries); });
        app().selectTab("书架");
        return book;
    }

    // Reads the chapter titles the built-in handler holds after unpack, in stored order,
    // converting each Value to a string for comparison with the case's list.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const ns::Value& title : shelf().builtInBooks().chapters()) {
            out.push_back(title.stringValue());
        }
        return out;
    }
};

TEST_F(BuiltInBooksTest, UnpackingRenumbersTheCatalogueAndStaysInItsFolders) {
    struct Case {
        std::string what;
        std::vector<zip_sample::Entry> entries;
        std::vector<std::string> titles;
        // What the unpacked folder holds, file name → text.
        std::map<std::string, std::string> files;
        // Expected value of both the row's download status and its sub-count after unpacking; it
        // equals the number of catalogue records, not the number of files moved.
        std::int64_t count;
    };
    // Mixes CRLF and lone CR line ends, spaces and a tab around the separator and file name, and a
    // line with no separator; the first case expects trimmed titles and the separatorless line
    // dropped.
    const std::string index = "第一章 |||  a.txt \r\n 第二章\t|||b.txt\r这一行没有分隔\r";
    // Case two: titles 甲, 乙, 甲 make c.txt overwrite 0.txt, with no 2.txt, yet the count is 3. Case
    // three: only b.txt moves, to 1.txt by its catalogue position, while the count is still 4.
    const Case cases[] = {
        {"two records with blanks, a bad record, entries that leave the folder",
         {{"index.txt", index},
          {"a.txt", "甲的正文"},
          {"b.txt", "乙的正文"},
          {"../evil.txt", "x"},
          {"../../evil.txt", "x"},
          {"/" + library() + "/evil.txt", "x"}},
         {"第一章", "第二章"},
         {{"index.txt", index}, {"0.txt", "甲的正文"}, {"1.txt", "乙的正文"}},
         2},
        {"a repeated title keeps its later file at its first place",
         {{"index.txt", "甲|||a.txt\r乙|||b.txt\r甲|||c.txt\r"},
          {"a.txt", "A"},
          {"b.txt", "B"},
          {"c.txt", "C"}},
         {"甲", "乙", "甲"},
         {{"index.txt", "甲|||a.txt\r乙|||b.txt\r甲|||c.txt\r"}, {"0.txt", "C"}, {"1.txt", "B"}},
         3},
        {"catalogue file names that leave the folder move nothing",
         {{"index.txt", "甲|||../../x.txt\r乙|||b.txt\r丙|||sub/c.txt\r丁|||..\r"},
          {"b.txt", "B"},
          {"sub/c.txt", "C"}},
         {"甲", "乙", "丙", "丁"},
         {{"index.txt", "甲|||../../x.txt\r乙|||b.txt\r丙|||sub/c.txt\r丁|||..\r"}, {"1.txt", "B"}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto book = startWith(kName, c.entries);
        ASSERT_TRUE(book);
        // Written before the snapshot so the catalogue entry "../../x.txt" in case three can be
        // shown not to replace it.
        ASSERT_TRUE(ns::writeFileAtomically(library() + "/x.txt", "stays"));
        const std::set<std::string> before = libraryFiles();

        shelf().builtInBooks().unpack(book);

        EXPECT_EQ(titles(), c.titles);
        std::map<std::string, std::string> files;
        // A missing unpacked folder gives an empty list through value_or, so the map comparison
        // fails instead of the loop crashing; "?" marks a file that could not be read.
        for (const std::string& name : ns::FileManager::defaultManager()
                                           .contentsOfDirectory(unpacked())
                                           .value_or(std::vector<std::string>{})) {
            files[name] = ns::readFile(unpacked() + "/" + name).value_or("?");
            // Each file in the unpacked folder, index.txt included, must carry the
            // exclude-from-backup mark.
            EXPECT_TRUE(ns::isExcludedFromBackup(unpacked() + "/" + name)) << name;
        }
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(DataController::getBookDownloadStatus(book->bookPK), c.count);
        EXPECT_EQ(DataController::getBookSubCount(book->bookPK), c.count);
        // Outside the book folder and the unpacked folder nothing came or went.
        for (const std::string& file : libraryFiles()) {
            if (!file.starts_with("BookCase_Local/") && !file.starts_with("UnzippedTxt/")) {
                EXPECT_TRUE(before.count(file)) << file;
            }
        }
        EXPECT_EQ(ns::readFile(library() + "/x.txt"), "stays");
        EXPECT_FALSE(fs::exists(library() + "/evil.txt"));
        EXPECT_FALSE(fs::exists(library() + "/BookCase_Local/evil.txt"));
        // Clears UnzippedTxt and BookCase_Local so the next case unpacks into an empty folder
        // under the same name.
        TearDown();
    }
}

TEST_F(BuiltInBooksTest, DeletingABuiltInBookRemovesItsUnpackedFolderToo) {
    // Two chapters whose text is just their number, enough to produce 0.txt.
    const auto book =
        startWith(kName, builtin_support::numberedBook(2, [](int k) { return std::to_string(k); }));
    ASSERT_TRUE(book);
    shelf().builtInBooks().unpack(book);
    ASSERT_TRUE(fs::exists(unpacked() + "/0.txt"));
    // The short-circuit creates the neighbour folder only when missing; it shows deletion removes
    // this book's folder and nothing beside it.
    ASSERT_TRUE(fs::exists(unpacked("旁边的书")) || fs::create_directories(unpacked("旁边的书")));

    shelf().willDeleteBook = book;
    // deleteBook receives the shelf's willDeleteBook, so that member is set first.
    shelf().editMode().deleteBook(shelf().willDeleteBook);
    // Polled through runUntil with a limit of 60 rather than checked right after the call.
    EXPECT_TRUE(testsupport::runUntil([] { return !fs::exists(unpacked()); }, 60));
    // The folder holding the archive is not below the downloads and stays as shipped.
    EXPECT_TRUE(fs::exists(library() + "/" + book->bookDownloadLocalPath));
    EXPECT_TRUE(fs::exists(unpacked("旁边的书"))) << "another book's folder stays";
}

TEST_F(BuiltInBooksTest, NamesThatCannotBeAFolderUnpackNothing) {
    for (const std::string& name : {std::string("../星河"), std::string("a/b"), std::string("a\\b"),
                                    std::string("a..b"), std::string("a\0b", 3), std::string("..")}) {
        SCOPED_TRACE(name);
        // Shelved under an ordinary name so the archive sits in its usual folder; only the
        // in-memory name is swapped below, and the database row is not touched.
        const auto book = startWith(
            "安全的名字", builtin_support::numberedBook(2, [](int k) { return std::to_string(k); }));
        ASSERT_TRUE(book);
        // The same archive under the unsafe name, in the same folder.
        book->bookName = name;
        const std::set<std::string> before = libraryFiles();
        shelf().builtInBooks().unpack(book);
        EXPECT_EQ(libraryFiles(), before);
        EXPECT_FALSE(fs::exists(library() + "/UnzippedTxt"));
        // The count stays at 1, the same value the unreadable-archive cases keep after shelving.
        EXPECT_EQ(DataController::getBookSubCount(book->bookPK), 1);

        // The opening ends at once and takes its loading message down.
        kit::HUD::show("加载图书...", kit::HUDMask::Clear);
        shelf().builtInBooks().open(book, 0);
        app().ui().advance(0.1);
        EXPECT_FALSE(kit::HUD::isVisible());
        EXPECT_FALSE(RecordingReader::last().lock());
        TearDown();
    }
}

TEST_F(BuiltInBooksTest, AStoredFolderPathWithStepsBackIsNotFollowed) {
    const auto book =
        startWith(kName, builtin_support::numberedBook(2, [](int k) { return std::to_string(k); }));
    ASSERT_TRUE(book);
    // The same folder, reached by a way that steps back: refused as written.
    book->bookDownloadLocalPath = "BookCase_Local/../BookCase_Local/builtin-book";
    const std::set<std::string> before = libraryFiles();
    shelf().builtInBooks().unpack(book);
    EXPECT_EQ(libraryFiles(), before);
    EXPECT_EQ(DataController::getBookSubCount(book->bookPK), 1);
}

TEST_F(BuiltInBooksTest, UnreadableArchivesAndCataloguesChangeNoCount) {
    struct Case {
        std::string what;
        std::vector<zip_sample::Entry> entries;
        bool spoilArchive;
        // The loading message goes 1.0 s after a catalogue that cannot be read.
        bool messageDismissedLater;
    };
    const Case cases[] = {
        {"no catalogue in the archive", {{"a.txt", "A"}}, false, true},
        {"a catalogue without a record", {{"index.txt", "没有分隔\r\r"}, {"a.txt", "A"}}, false, false},
        {"not an archive", {{"index.txt", "甲|||a.txt\r"}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto book = startWith(kName, c.entries);
        ASSERT_TRUE(book);
        if (c.spoilArchive) {
            // Replaces the shelved zip with plain text at the path unpack reads, so only the
            // archive itself is unreadable.
            ASSERT_TRUE(ns::writeFileAtomically(
                library() + "/" + book->bookDownloadLocalPath + "/" + kName + ".zip", "not a zip"));
        }
        kit::HUD::show("加载图书...", kit::HUDMask::Clear);
        shelf().builtInBooks().unpack(book);
        EXPECT_EQ(DataController::getBookDownloadStatus(book->bookPK), 1);
        EXPECT_EQ(DataController::getBookSubCount(book->bookPK), 1);
        EXPECT_FALSE(fs::exists(unpacked() + "/index.txt"));
        EXPECT_TRUE(kit::HUD::isVisible());
        // 1.05 s is just past the 1.0 s delay, so each case is decided by that delay alone.
        app().ui().advance(1.05);
        EXPECT_EQ(!kit::HUD::isVisible(), c.messageDismissedLater);
        TearDown();
    }
}

TEST_F(BuiltInBooksTest, TheTapUnpacksOnceAndOpensTheUnpackedFolder) {
    std::shared_ptr<BookModel> book;
    start([&] {
        book = builtin_support::shelve(
            kName, builtin_support::numberedBook(2, [](int k) { return "第一版" + std::to_string(k); }));
    });
    app().selectTab("书架");
    ASSERT_TRUE(book);
    // Marks the row new and reloads so the tap opens a new book; the opening is expected to clear
    // the flag to 0.
    DataController::updateBookIsNew(kName, "未知", 1, 2);
    reload();

    tap(0);
    EXPECT_EQ(hudCount("加载图书..."), 1u);
    app().ui().advance(0.15);
    // At 0.15 s after the tap nothing is unpacked yet; the reader appears by 0.25 s.
    EXPECT_FALSE(fs::exists(unpacked()));
    app().ui().advance(0.1);
    auto reader = RecordingReader::last().lock();
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->isLocalBookReading);
    EXPECT_TRUE(reader->isNeiZhiLocalBook);
    EXPECT_EQ(reader->contentType, 0);
    // The path is relative to the library and begins with a slash.
    EXPECT_EQ(reader->bookPath, "/UnzippedTxt/" + kName);
    EXPECT_EQ(reader->bookName, kName);
    EXPECT_EQ(reader->bookAuthor, "未知");
    ASSERT_TRUE(reader->localBookModel);
    // 2 is the chapter count of numberedBook(2), the count unpacking set.
    EXPECT_EQ(reader->localBookModel->bookDownloadStatus, 2);
    EXPECT_EQ(reader->DLViewCellNo, (ui::IndexPath{0, 0}));
    EXPECT_EQ(DataController::getBookIsNew(kName, "未知", 2), 0);
    ASSERT_TRUE(shelf().coverFlight().flipImageView());
    EXPECT_NE(shelf().coverFlight().flipImageView()->superview(), nullptr);
    app().ui().advance(0.1 + ShelfCoverFlight::kFlipDuration + 0.1);
    EXPECT_EQ(shelf().presentedViewController(), reader.get());
    EXPECT_FALSE(kit::HUD::isVisible());
    EXPECT_EQ(ns::readFile(unpacked() + "/1.txt"), "第一版1");

    // Back on the shelf, a new archive in the folder is not unpacked again.
    reader->comeBackBeforeviewController();
    app().ui().advance(0.1 + ShelfCoverFlight::kFlipDuration + ShelfCoverFlight::kRepeatGuard + 0.2);
    // Written under a temporary name and renamed over the zip so the three-chapter archive
    // replaces the old one in a single step.
    ASSERT_TRUE(zip_sample::write(
        library() + "/" + book->bookDownloadLocalPath + "/" + kName + ".zip.new",
        builtin_support::numberedBook(3, [](int k) { return "第二版" + std::to_string(k); })));
    fs::rename(library() + "/" + book->bookDownloadLocalPath + "/" + kName + ".zip.new",
               library() + "/" + book->bookDownloadLocalPath + "/" + kName + ".zip");
    tap(0);
    app().ui().advance(0.3);
    auto second = RecordingReader::last().lock();
    ASSERT_TRUE(second);
    EXPECT_NE(second, reader);
    EXPECT_EQ(second->localBookModel->bookDownloadStatus, 2);
    // Still the first archive's text with no 2.txt and status 2: the second opening reuses the
    // existing unpacked folder instead of unpacking again.
    EXPECT_EQ(ns::readFile(unpacked() + "/1.txt"), "第一版1");
    EXPECT_FALSE(fs::exists(unpacked() + "/2.txt"));
}

TEST_F(BuiltInBooksTest, AnOpeningThatFindsACoverInFlightEndsAndLeavesThatBooksReader) {
    std::shared_ptr<BookModel> builtIn;
    start([&] {
        builtIn = builtin_support::shelve(
            kName, builtin_support::numberedBook(2, [](int k) { return std::to_string(k); }));
        shelve(3, services::FixedBook::Small, 3, 3, stub());
    });
    app().selectTab("书架");
    ASSERT_TRUE(builtIn);
    // The row order of the two books is not fixed, so other is the index of the non-built-in row
    // and 1 - other is the built-in's row.
    const int other = cell(0)->oneBook->bookPK == builtIn->bookPK ? 1 : 0;
    tap(other);
    auto reader = RecordingReader::last().lock();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(shelf().coverFlight().flipImageView()->superview());

    // The built-in book's opening step comes while that cover flies.
    kit::HUD::show("加载图书...", kit::HUDMask::Clear);
    shelf().builtInBooks().open(builtIn, 1 - other);
    app().ui().advance(0.05);
    EXPECT_FALSE(kit::HUD::isVisible());
    // The flight keeps the other book's reader; the built-in opening gives up without replacing
    // it.
    EXPECT_EQ(shelf().coverFlight().reader(), reader);
    app().ui().advance(0.1 + ShelfCoverFlight::kFlipDuration + 0.1);
    EXPECT_EQ(shelf().presentedViewController(), reader.get());
}

TEST_F(BuiltInBooksTest, AnOpeningWithNothingToOpenTakesTheMessageDown) {
    std::shared_ptr<BookModel> book;
    start([&] { book = builtin_support::shelve(kName, {{"a.txt", "A"}}); });
    app().selectTab("书架");
    ASSERT_TRUE(book);
    // The row's count went to 0 after the tap: the opening stops once it has read the row again.
    ASSERT_TRUE(DataController::updateBookDownloadStatus(book->bookPK, 0, 0));
    kit::HUD::show("加载图书...", kit::HUDMask::Clear);
    shelf().builtInBooks().open(book, 0);
    app().ui().advance(0.1);
    EXPECT_FALSE(RecordingReader::last().lock());
    EXPECT_FALSE(kit::HUD::isVisible());
    EXPECT_EQ(shelf().coverFlight().flipImageView(), nullptr);
}

}  // namespace

namespace {

// The whole road with the application's own reading screen: the built-in row's cover flies, the
// reader shows the unpacked chapters as stored and turns into the next one, and closing it lands
// the cover back on the shelf.
TEST_F(BuiltInBooksTest, TheRealReaderShowsTheUnpackedChaptersAsStored) {
    useRealReader();
    // Chapter 1 runs over several pages; its text keeps the markup it was stored with.
    const auto text = [](int k) {
        // Chapter 0 begins with markup that must appear as literal text; the 60 appended lines
        // make each chapter span several pages.
        std::string body = k == 0 ? "<b>第一段</b>原样显示" : "第二章开头";
        for (int i = 0; i < 60; ++i) {
            body += "\n这是一段足够长的正文，用来铺满几页纸。";
        }
        return body;
    };
    std::shared_ptr<BookModel> book;
    start([&] { book = builtin_support::shelve(kName, builtin_support::numberedBook(3, text)); });
    app().selectTab("书架");
    ASSERT_TRUE(book);
    reader_support::readingDefaults();
    tap(0);
    app().ui().advance(0.2 + 0.1 + ShelfCoverFlight::kFlipDuration + 0.2);
    std::shared_ptr<LookChapterViewController> reader = shelf().coverFlight().reader();
    ASSERT_TRUE(reader);
    EXPECT_EQ(shelf().presentedViewController(), reader.get());
    ASSERT_TRUE(reader->pageOnScreen());
    EXPECT_EQ(reader->chapters(), (std::vector<std::string>{"第1章", "第2章", "第3章"}));
    // Compares the first 12 UTF-16 units of the loaded text and of the page, showing the markup is
    // neither stripped nor rendered.
    EXPECT_EQ(reader->contentText().substr(0, 12), ns::toUtf16(text(0)).substr(0, 12));
    EXPECT_EQ(reader_support::pageText(*reader).substr(0, 12),
              ns::toUtf16("<b>第一段</b>原样显示").substr(0, 12));

    // Taps pages forward, at most 200 times, until chapter index 1 is reached, then checks the
    // page's title label and opening text.
    tapPagesUntilChapter(*reader, 1, 200);
    ASSERT_EQ(reader->currentChapter, 1);
    EXPECT_EQ(reader->pageOnScreen()->chapterNameLabel()->text(), "第2章");
    EXPECT_EQ(reader_support::pageText(*reader).substr(0, 5), u"第二章开头");

    reader->comeBackBeforeviewController();
    app().ui().advance(0.1 + ShelfCoverFlight::kFlipDuration + 0.5);
    EXPECT_EQ(shelf().presentedViewController(), nullptr);
    // After the close the shelf reports the returning cover as this book's and the flying image is
    // detached again.
    EXPECT_EQ(shelf().coverFlight().returnedBook().name, kName);
    EXPECT_EQ(shelf().coverFlight().flipImageView()->superview(), nullptr);
}

}  // namespace
