// The database file, its template, the launch's table creation and upgrade, and the answers of
// operations when the file cannot be copied or opened.
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "DbFixture.h"
#include "platform/foundation/FileManager.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> bookColumns() {
    std::vector<std::string> names;
    auto db = ns::SqliteDatabase::openExisting(
        ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite"));
    auto query = db->prepare("pragma table_info('books')");
    while (query->step() == ns::SqliteStatement::Step::Row) {
        names.push_back(*query->text("name"));
    }
    return names;
}

bool hasColumn(const std::string& name) {
    const auto names = bookColumns();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST_F(DbTest, FirstOperationCopiesTheTemplateAndLaunchCopyIsExcludedFromBackup) {
    EXPECT_EQ(DataController::getDBPath(), dbPath());
    EXPECT_TRUE(fs::is_regular_file(dbPath()));
    // The template holds the five tables and not the two the launch creates.
    for (const char* table : {"books", "BookMarks", "ReadSchedule", "ReadStatistic", "DownLoadBookList"}) {
        EXPECT_TRUE(DataController::isTableOK(table)) << table;
    }
    EXPECT_FALSE(DataController::isTableOK("SortBook"));
    EXPECT_FALSE(DataController::isTableOK("BrowseBook"));
    // getDBPath's own copy is not marked; the launch's copy is.
    EXPECT_FALSE(ns::isExcludedFromBackup(dbPath()));

    removeDatabase();
    Common::copyFavFils();
    EXPECT_TRUE(ns::isExcludedFromBackup(dbPath()));
    // No temporary copy is left beside the database.
    for (const auto& entry : fs::directory_iterator(ns::libraryDirectory())) {
        EXPECT_EQ(entry.path().filename().string().find(".copy-"), std::string::npos) << entry.path();
    }
}

TEST_F(DbTest, AnExistingFileIsNeverReplaced) {
    ASSERT_TRUE(ns::writeFileAtomically(dbPath(), ""));
    Common::copyFavFils();
    EXPECT_EQ(DataController::getDBPath(), dbPath());
    EXPECT_EQ(fs::file_size(dbPath()), 0u);
}

TEST_F(DbTest, LaunchStepsCreateTablesOnceAndUpgradeOnce) {
    EXPECT_TRUE(DataController::createSorting());
    EXPECT_TRUE(DataController::isTableOK("SortBook"));
    // A second creation succeeds and changes nothing.
    ASSERT_TRUE(DataController::upBookOpenSort(7));
    EXPECT_TRUE(DataController::createSorting());
    EXPECT_EQ(countRows("select count(*) from SortBook"), 1);
    EXPECT_TRUE(DataController::createBrowseTable());
    EXPECT_TRUE(DataController::createBrowseTable());
    EXPECT_TRUE(DataController::isTableOK("BrowseBook"));

    EXPECT_FALSE(hasColumn("SouGouBookID"));
    EXPECT_TRUE(DataController::addSouGouBookNeedField());
    EXPECT_TRUE(hasColumn("SouGouBookID"));
    EXPECT_TRUE(hasColumn("SouGouBookMD"));
    EXPECT_FALSE(DataController::addSouGouBookNeedField());
    EXPECT_EQ(bookColumns().size(), 17u);
}

TEST_F(DbTest, UpgradeAddsEachMissingColumnOnItsOwn) {
    struct Case {
        const char* name;
        std::vector<const char*> present;
        bool answer;
    };
    const Case cases[] = {
        {"neither", {}, true},
        {"only MD (an interrupted upgrade)", {"SouGouBookMD"}, true},
        {"only ID", {"SouGouBookID"}, true},
        {"both", {"SouGouBookID", "SouGouBookMD"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeDatabase();
        ASSERT_EQ(DataController::getDBPath(), dbPath());
        {
            auto db = ns::SqliteDatabase::openExisting(dbPath());
            for (const char* column : c.present) {
                ASSERT_TRUE(db->execute(std::string("ALTER TABLE books ADD ") + column + " text"));
            }
        }
        EXPECT_EQ(DataController::addSouGouBookNeedField(), c.answer);
        EXPECT_TRUE(hasColumn("SouGouBookID"));
        EXPECT_TRUE(hasColumn("SouGouBookMD"));
        // Books can be put on the shelf afterwards, whatever state the file was in.
        DataController::createSorting();
        EXPECT_GT(DataController::addDL(shelfBook("书")), 0);
    }
}

TEST_F(DbTest, ColumnCheckIgnoresLetterCase) {
    prepare();
    EXPECT_FALSE(DataController::isNeddAddField("SouGouBookID"));
    EXPECT_FALSE(DataController::isNeddAddField("sougoubookid"));
    EXPECT_FALSE(DataController::isNeddAddField("BOOKSUBCOUNT"));
    EXPECT_TRUE(DataController::isNeddAddField("SouGouBookXX"));
}

// Answers of the operations on a database without tables (the template could not be copied) and
// when the file cannot be opened at all.
struct FailureAnswers {
    bool tableOK;
    std::optional<std::size_t> shelfCount;
    bool bookRecord;
    std::int64_t downloadStatus;
    std::optional<std::size_t> browseCount;
    bool position;
    std::optional<std::size_t> bookmarkCount;
};

FailureAnswers collectAnswers() {
    FailureAnswers a;
    a.tableOK = DataController::isTableOK("books");
    const auto shelf = DataController::getDataFromDL();
    a.shelfCount = shelf ? std::optional<std::size_t>(shelf->size()) : std::nullopt;
    a.bookRecord = DataController::getABookDataFromDL("书", "作者", 3) != nullptr;
    a.downloadStatus = DataController::getBookDownloadStatus(1);
    const auto browse = DataController::getBrowseList();
    a.browseCount = browse ? std::optional<std::size_t>(browse->size()) : std::nullopt;
    a.position = DataController::queryReadSchedule("书", "作者", "SouGou") != nullptr;
    const auto marks = DataController::queryBookMark(1, "书", "作者", "SouGou");
    a.bookmarkCount = marks ? std::optional<std::size_t>(marks->size()) : std::nullopt;
    return a;
}

void expectWritesFail() {
    BookModel book;
    book.bookName = "书";
    EXPECT_EQ(DataController::addDL(book), 0);
    EXPECT_FALSE(DataController::upBookbBrowseList("书", "作者", "http://x", 3, "1", "2"));
    EXPECT_EQ(DataController::addRschedule(book), 0);
    EXPECT_EQ(DataController::addBookMark(book), 0);
    EXPECT_EQ(DataController::addStatistic(book), 0);
    EXPECT_EQ(DataController::getBookSubCount(1), 0);
    EXPECT_EQ(DataController::haveDL("书", "作者", 3), 0);
    EXPECT_EQ(DataController::getBookIsNew("书", "作者", 3), 0);
    EXPECT_FALSE(DataController::getBookDownloadLocalPath(1).has_value());
}

TEST_F(DbTest, FailedTemplateCopyWorksOnAnEmptyTemporaryDatabase) {
    // A dangling link where the file belongs: no file exists, and the copy may not replace the link.
    fs::create_symlink("/nonexistent-moye-folder/BooksDB.sqlite", dbPath());
    EXPECT_EQ(DataController::getDBPath(), "");
    Common::copyFavFils();
    EXPECT_TRUE(fs::is_symlink(dbPath()));

    EXPECT_FALSE(DataController::isTableOK("SortBook"));
    EXPECT_TRUE(DataController::createSorting());
    EXPECT_TRUE(DataController::createBrowseTable());
    // The tables vanished with their temporary database.
    EXPECT_FALSE(DataController::isTableOK("SortBook"));

    const FailureAnswers a = collectAnswers();
    EXPECT_FALSE(a.tableOK);
    EXPECT_EQ(a.shelfCount, std::optional<std::size_t>(0));
    EXPECT_TRUE(a.bookRecord);
    EXPECT_EQ(a.downloadStatus, 0);
    EXPECT_EQ(a.browseCount, std::optional<std::size_t>(0));
    EXPECT_TRUE(a.position);
    EXPECT_EQ(a.bookmarkCount, std::optional<std::size_t>(0));
    expectWritesFail();
    EXPECT_FALSE(DataController::addSouGouBookNeedField());
}

TEST_F(DbTest, UnopenableFileGivesTheFailureAnswers) {
    fs::create_directories(dbPath());
    EXPECT_EQ(DataController::getDBPath(), dbPath());

    const FailureAnswers a = collectAnswers();
    EXPECT_FALSE(a.tableOK);
    EXPECT_EQ(a.shelfCount, std::nullopt);
    EXPECT_FALSE(a.bookRecord);
    EXPECT_EQ(a.downloadStatus, -1);
    EXPECT_EQ(a.browseCount, std::nullopt);
    EXPECT_FALSE(a.position);
    EXPECT_EQ(a.bookmarkCount, std::nullopt);
    expectWritesFail();
    EXPECT_FALSE(DataController::createSorting());
    EXPECT_FALSE(DataController::isNeddAddField("SouGouBookID"));
    EXPECT_FALSE(DataController::addSouGouBookNeedField());
    EXPECT_FALSE(DataController::delDL(1));
    EXPECT_FALSE(DataController::deBrowseAllData());
    EXPECT_FALSE(DataController::delBookAllData("书", "作者", "SouGou"));
}

TEST_F(DbTest, ConcurrentFirstUseCopiesTheTemplateOnce) {
    // The engines may reach the database from their queue while the main thread makes its first
    // call: every caller must find a whole template, none a half-copied file or a failed copy.
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            if (DataController::isTableOK("books") && DataController::getDBPath() == dbPath()) {
                ++answered;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(answered.load(), 8);
}
