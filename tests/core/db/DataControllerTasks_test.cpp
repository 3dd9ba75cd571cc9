// The delegate's task queue and change-of-source records, the first-service lookups, the
// download-task table with its keyed archive, and the built-in book import.
#include <filesystem>
#include <fstream>

#include "DbFixture.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"
#include "support/KeyedArchiveSample.h"

namespace fs = std::filesystem;

namespace {

// Builds a queue record with only the title and author set. Each call makes a new object, so the
// tests can tell an equal record from the very same one by comparing pointers.
std::shared_ptr<BookModel> task(const std::string& name, const std::string& author) {
    auto t = std::make_shared<BookModel>();
    t->bookName = name;
    t->BookAuthor = author;
    return t;
}

}  // namespace

// The lookups reach the delegate through the shared application object, as the program does.
class TaskTest : public DbTest {
protected:
    // Puts this fixture's delegate on the shared application after the base setup, so the
    // DataController lookups that reach the delegate through the application object find m_app's
    // queue. TearDown clears it before the base teardown.
    void SetUp() override {
        DbTest::SetUp();
        ui::Application::shared().setDelegate(m_app);
    }
    void TearDown() override {
        ui::Application::shared().setDelegate(nullptr);
        DbTest::TearDown();
    }

    // m_app owns the delegate and app is a reference into it. This is valid because m_app is
    // declared first, so it is initialised before app binds to it.
    std::shared_ptr<AppDelegate> m_app = std::make_shared<AppDelegate>();
    AppDelegate& app = *m_app;
};

TEST_F(TaskTest, TaskQueueLookupsAndRemoval) {
    auto a = task("甲", "作者");
    auto b = task("乙", "作者");
    // The queue has four entries but three objects: a appears twice, and the last entry is a
    // separate record with a's title and author.
    app.downloads().setTasks({a, b, a, task("甲", "作者")});

    EXPECT_TRUE(DataController::getdownLoadTaskID("乙", "作者"));
    EXPECT_FALSE(DataController::getdownLoadTaskID("乙", "别人"));
    // queryDownLoadTask hands back the queued pointer itself, so this checks identity and not only
    // equal fields. A title with no match gives nullptr.
    EXPECT_EQ(DataController::queryDownLoadTask("甲", "作者"), a);
    EXPECT_EQ(DataController::queryDownLoadTask("丙", "作者"), nullptr);

    // A matching title under another author removes nothing.
    DataController::deleteDownLoadTask("甲", "别人");
    EXPECT_EQ(app.downloadTaskList().size(), 4u);
    // The first match leaves the queue wherever that record sits; an equal but distinct record stays.
    DataController::deleteDownLoadTask("甲", "作者");
    // Trace of the removal: the four entries [a, b, a, fresh] become [b, fresh]. Both entries
    // holding the pointer a leave the queue, and the separate record with equal fields stays at
    // the end.
    ASSERT_EQ(app.downloadTaskList().size(), 2u);
    EXPECT_EQ(app.downloadTaskList()[0], b);
    EXPECT_NE(app.downloadTaskList()[1], a);
    EXPECT_EQ(app.downloadTaskList()[1]->bookName, "甲");
}

TEST_F(TaskTest, ChangeOfSourceRecordsKeepOneChapterPerBook) {
    // Two chapter locations as dictionaries. The book key joins the title and the author with
    // "@@@".
    const ns::Value siteA = ns::Value::dictionary({{"url", "http://a.test/1"}, {"cid", "1"}});
    const ns::Value siteB = ns::Value::dictionary({{"url", "http://b.test/2"}, {"cid", "2"}});
    DataController::addBookSourceRecord("书@@@作者", "第一章", siteA);
    EXPECT_TRUE(DataController::bookRecordBookNameIsHave("书@@@作者"));
    EXPECT_EQ(DataController::getBookChapterSourcesRecord("书@@@作者", "第一章"), siteA);

    // A second chapter under the same book key replaces the first one. After it, the first
    // chapter's lookup gives nullopt, so each book key keeps one chapter record.
    DataController::addBookSourceRecord("书@@@作者", "第二章", siteB);
    EXPECT_EQ(DataController::getBookChapterSourcesRecord("书@@@作者", "第一章"), std::nullopt);
    EXPECT_EQ(DataController::getBookChapterSourcesRecord("书@@@作者", "第二章"), siteB);
    EXPECT_EQ(DataController::getBookChapterSourcesRecord("别的@@@作者", "第二章"), std::nullopt);

    // The chapter check looks at every book's record.
    EXPECT_TRUE(DataController::bookRecordChapterNameIsHave("第二章"));
    EXPECT_FALSE(DataController::bookRecordChapterNameIsHave("第一章"));
    EXPECT_FALSE(DataController::bookRecordBookNameIsHave("别的@@@作者"));
}

// The gid is the text between "&gid=" and a following "&dir". Without "&dir" there is no gid, and
// an empty value gives "" rather than nullopt. With two "&gid=" the value runs from the first one,
// giving "1&gid=2". A candidate broken by a line break is passed over, and the later "&gid=2&dir"
// gives "2".
TEST(FirstServiceLookups, GidFromTheCatalogueAddress) {
    struct Case {
        const char* address;
        std::optional<std::string> gid;
    };
    const Case cases[] = {
        {"http://s.test/list?x=1&gid=123&dir=2", "123"}, {"http://s.test/list?x=1&gid=123", std::nullopt},
        {"http://s.test/list?x=1", std::nullopt},        {"http://s.test/?&gid=&dir", ""},
        {"http://s.test/?&gid=1&gid=2&dir", "1&gid=2"},  {"http://s.test/?&gid=1\n&dir&gid=2&dir", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        BookModel book;
        book.bookDownloadWebPath = c.address;
        EXPECT_EQ(DataController::getOtherSourceInfo(book), c.gid);
    }
}

TEST(FirstServiceLookups, ChapterDetailSkipsIncompleteEntries) {
    // Builds a chapter entry with all four fields. The lookup returns the first dictionary whose
    // text matches and whose cid is non-empty and whose href is present. It skips the empty cid,
    // the missing href and the plain string, and it accepts the numeric cid 77 as complete.
    auto entry = [](ns::Value cid, const char* text) {
        return ns::Value::dictionary(
            {{"cid", cid}, {"index", 3}, {"href", "http://c.test/3"}, {"text", text}});
    };
    ns::Value incomplete = entry("", "第三章");
    ns::Value missingHref = ns::Value::dictionary({{"cid", "9"}, {"index", 3}, {"text", "第三章"}});
    ns::Value complete = entry(77, "第三章");
    const ns::Value chapters =
        ns::Value::array({entry("1", "第一章"), incomplete, missingHref, "not a dictionary", complete});
    EXPECT_EQ(DataController::getChapterDetail(chapters, "第三章"), complete);
    EXPECT_EQ(DataController::getChapterDetail(chapters, "第一章"), chapters[0]);
    EXPECT_EQ(DataController::getChapterDetail(chapters, "第九章"), std::nullopt);

    // A stored entry whose parts are shared forty levels deep is looked at in passing.
    const std::optional<ns::Value> shared = ns::unarchiveObject(archive_sample::sharedLevels(40), "root");
    ASSERT_TRUE(shared);
    ns::Value deep = entry("5", "");
    deep.set("text", *shared);
    EXPECT_EQ(DataController::getChapterDetail(ns::Value::array({deep, complete}), "第三章"), complete);
}

TEST(KeyedArchive, RoundTripsEveryKindOfValue) {
    // The value covers a quoted string, integers of both signs, a real, a boolean, raw bytes
    // including 0x00 and 0xff, a nested array holding a null and an empty dictionary, and a
    // repeated string. The archive must start with the binary property list header and read back
    // equal under the same key.
    const ns::Value info = ns::Value::dictionary({
        {"text", "第一章 \"引子\""},
        {"count", 42},
        {"negative", -7},
        {"ratio", 0.25},
        {"done", true},
        {"bytes", ns::Value::data(std::string("\x00\x01\xff", 3))},
        {"list", ns::Value::array({"a", 1, ns::Value(), ns::Value::dictionary()})},
        {"same", "第一章 \"引子\""},
    });
    const std::string archive = ns::archivedData(info, "Some Key Value");
    ASSERT_EQ(archive.substr(0, 8), "bplist00");
    EXPECT_EQ(ns::unarchiveObject(archive, "Some Key Value"), info);
    // A missing key and a nil root read as null; bytes that are no archive read as nothing.
    EXPECT_EQ(ns::unarchiveObject(archive, "other"), ns::Value());
    EXPECT_EQ(ns::unarchiveObject(ns::archivedData(ns::Value(), "k"), "k"), ns::Value());
    EXPECT_EQ(ns::unarchiveObject("not an archive", "k"), std::nullopt);
    // Half an archive reads as nullopt, never as a partly read value.
    EXPECT_EQ(ns::unarchiveObject(archive.substr(0, archive.size() / 2), "Some Key Value"), std::nullopt);
}

// addDownLoadTask stores its second argument as the row's download status and the info dictionary
// as a keyed archive. The ids come out consecutive, id and then id + 1.
TEST_F(TaskTest, DownloadTaskTableKeepsTheArchivedDetail) {
    prepare();
    BookModel t;
    t.bookPK = 9;
    t.bookName = "书";
    t.BookAuthor = "作者";
    t.bookDownloadLocalPath = "BooksDownloads/书20160321080000";
    t.downLoadType = 1;
    t.DownLoadInfoDic = ns::Value::dictionary({{"href", "http://s.test/?&gid=5&dir"}, {"index", 3}});
    const auto id = DataController::addDownLoadTask(t, 2);
    ASSERT_GT(id, 0);
    t.downLoadType = 0;
    t.DownLoadInfoDic = ns::Value();
    const auto second = DataController::addDownLoadTask(t, 0);
    EXPECT_EQ(second, id + 1);

    // The list comes back newest first, so the second task is at index 0. Its null dictionary
    // reads back as null rather than as an empty dictionary.
    const auto all = DataController::queryDownLoadTaskNumber().value();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->DownLoadTaskId, second);
    EXPECT_TRUE(all[0]->DownLoadInfoDic.isNull());
    const BookModel& row = *all[1];
    EXPECT_EQ(row.DownLoadTaskId, id);
    EXPECT_EQ(row.bookPK, 9);
    EXPECT_EQ(row.bookName, "书");
    EXPECT_EQ(row.BookAuthor, "作者");
    EXPECT_EQ(row.bookDownloadLocalPath, "BooksDownloads/书20160321080000");
    EXPECT_EQ(row.downLoadType, 1);
    EXPECT_EQ(row.downLoadStatus, 2);
    EXPECT_EQ(row.DownLoadInfoDic["href"].stringValue(), "http://s.test/?&gid=5&dir");
    EXPECT_EQ(row.DownLoadInfoDic["index"].integerValue(), 3);

    EXPECT_EQ(DataController::querDownLoadTask("书", "作者")->size(), 2u);
    // The third argument caps how many matching rows go. With 1, one of the two rows is removed.
    // With 100, the one left is removed and the call still succeeds.
    EXPECT_TRUE(DataController::delDownLoadTask("书", "作者", 1));
    EXPECT_EQ(DataController::querDownLoadTask("书", "作者")->size(), 1u);
    EXPECT_TRUE(DataController::delDownLoadTask("书", "作者", 100));
    EXPECT_TRUE(DataController::querDownLoadTask("书", "作者")->empty());
}

// The bundle holds two zip archives and a text file, and only the zips become books. The local
// copy folder and both per-book flags are cleared so the first call imports. The second call finds
// the flags set and adds nothing, which leaves two shelf rows.
TEST_F(TaskTest, BuiltInBooksAreImportedOnce) {
    prepare();
    const fs::path bundle = fs::path(ns::temporaryDirectory()) / "builtin-bundle";
    fs::create_directories(bundle / "BuildBooks");
    for (const char* name : {"本地一.zip", "本地二.zip", "说明.txt"}) {
        std::ofstream(bundle / "BuildBooks" / name) << "PK";
    }
    ns::Bundle source(bundle.string());
    fs::remove_all(fs::path(ns::libraryDirectory()) / "BookCase_Local");
    for (const char* flag : {"本地一_ADD_LOCAL_BOOK", "本地二_ADD_LOCAL_BOOK"}) {
        ns::UserDefaults::standard().removeObjectForKey(flag);
    }

    DataController::addBookToBookSqlist(source);
    DataController::addBookToBookSqlist(source);
    const auto shelf = DataController::getDataFromDL().value();
    ASSERT_EQ(shelf.size(), 2u);
    for (const auto& book : shelf) {
        SCOPED_TRACE(book->bookName);
        EXPECT_EQ(book->BookAuthor, "未知");
        EXPECT_EQ(book->bookSource, 2);
        EXPECT_EQ(book->bookDownloadWebPath, "neizhiBooks");
        EXPECT_EQ(book->bookDownloadStatus, 1);
        EXPECT_EQ(book->book_isNew, 1);
        // No picture beside the archive: no cover file.
        EXPECT_EQ(book->bookCoverLocalPath, "");
        // Each archive is copied into the folder that Common::saveBookPath derives from the stored
        // local path, under the book's name plus ".zip".
        const fs::path copy =
            fs::path(Common::saveBookPath(book->bookDownloadLocalPath)) / (book->bookName + ".zip");
        EXPECT_TRUE(fs::is_regular_file(copy)) << copy;
        EXPECT_EQ(ns::UserDefaults::standard().integerForKey(book->bookName + "_ADD_LOCAL_BOOK"), 1);
    }
    fs::remove_all(bundle);
}
