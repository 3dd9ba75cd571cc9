// Shelf rows, their counters and the shelf order.
#include "DbFixture.h"

namespace {

// Gives book names in getDataFromDL order, which follows the "DLBook_SORT" setting, as the order
// test below shows.
std::vector<std::string> shelfTitles() {
    std::vector<std::string> titles;
    const auto shelf = DataController::getDataFromDL().value();
    for (const auto& book : shelf) {
        titles.push_back(book->bookName);
    }
    return titles;
}

}  // namespace

TEST_F(DbTest, AddedBookRoundTripsEveryColumn) {
    prepare();
    BookModel book = shelfBook("斗破苍穹", "天蚕土豆", "http://example.test/b?id=1", 5);
    // The status and progress set here are checked to come back unchanged, along with the helper's
    // other fields.
    book.bookDownloadStatus = 12;
    book.bookDownloadProgress = 0.5f;
    const std::int64_t pk = DataController::addDL(book);
    // The first row in a fresh database gets id 1.
    ASSERT_EQ(pk, 1);

    const auto shelf = DataController::getDataFromDL();
    ASSERT_TRUE(shelf && shelf->size() == 1);
    const BookModel& row = *shelf->front();
    EXPECT_EQ(row.bookPK, pk);
    EXPECT_EQ(row.bookName, "斗破苍穹");
    EXPECT_EQ(row.BookAuthor, "天蚕土豆");
    EXPECT_EQ(row.bookStatus, "连载中");
    EXPECT_EQ(row.bookSummary, "简介");
    EXPECT_EQ(row.bookCoverLocalPath, "斗破苍穹.jpg");
    EXPECT_EQ(row.bookDownloadLocalPath, "BooksDownloads/斗破苍穹");
    EXPECT_EQ(row.bookDownloadWebPath, "http://example.test/b?id=1");
    EXPECT_EQ(row.bookDownloadStatus, 12);
    EXPECT_FLOAT_EQ(row.bookDownloadProgress, 0.5f);
    EXPECT_EQ(row.bookSubCount, 100);
    EXPECT_EQ(row.bookSort, 0);
    EXPECT_EQ(row.book_isNew, 0);
    EXPECT_EQ(row.bookSource, 5);
    EXPECT_EQ(row.bookUpdateTime, 1.5e9f);
    EXPECT_EQ(row.souGouBookID, "id-斗破苍穹");
    EXPECT_EQ(row.souGouBookMD, "md-斗破苍穹");
    // bookSort and book_isNew are left NULL; the add stamped the book's open time.
    EXPECT_EQ(countRows("select count(*) from books where bookSort is null and book_isNew is null"), 1);
    // The add also writes a SortBook row keyed by the book's id, and the shelf order below depends
    // on that row.
    EXPECT_EQ(countRows("select count(*) from SortBook where SortBookPK = 1"), 1);

    // The single-book lookup leaves book_isNew and bookSource at 0.
    DataController::updateBookIsNew("斗破苍穹", "天蚕土豆", 4, 5);
    const auto one = DataController::getABookDataFromDL("斗破苍穹", "天蚕土豆", 5);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->bookPK, pk);
    EXPECT_EQ(one->bookSource, 0);
    EXPECT_EQ(one->book_isNew, 0);
    EXPECT_EQ(DataController::getBookIsNew("斗破苍穹", "天蚕土豆", 5), 4);
}

TEST_F(DbTest, SecondRowWithSameTitleAndAddressGetsItsOwnId) {
    prepare();
    const auto first = DataController::addDL(shelfBook("同名"));
    // The minute's advance gives the second stamp a later time, so the order below is fixed.
    ns::VirtualClock::installed()->advance(60);
    const auto second = DataController::addDL(shelfBook("同名"));
    // Title and address are not a key: the second add inserts a new row rather than merging.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // Each row got its own stamp; the newer addition lists first.
    EXPECT_EQ(countRows("select count(*) from SortBook"), 2);
    const auto shelf = DataController::getDataFromDL().value();
    ASSERT_EQ(shelf.size(), 2u);
    EXPECT_EQ(shelf[0]->bookPK, second);
    EXPECT_EQ(shelf[1]->bookPK, first);
}

TEST_F(DbTest, EachListingGivesFreshRecordsAndLeavesHeldOnesAlone) {
    prepare();
    auto& clock = *ns::VirtualClock::installed();
    BookModel longer = shelfBook("长书");
    // Texts grow and shrink between the listings below, so each listing has to read every column
    // anew rather than keep earlier contents.
    longer.bookSummary = std::string(400, 'x');
    const auto pkLong = DataController::addDL(longer);
    clock.advance(5);
    const auto pkShort = DataController::addDL(shelfBook("短"));
    clock.advance(5);
    // The adds are five seconds apart, so 留 is the newest and lists first.
    const auto pkHeld = DataController::addDL(shelfBook("留"));

    auto first = DataController::getDataFromDL().value();
    ASSERT_EQ(first.size(), 3u);
    // The caller keeps one record and writes into the others before letting them go.
    const DataController::BookRef held = first[0];
    ASSERT_EQ(held->bookPK, pkHeld);
    // The listing does not load these fields; if a record were reused, these values would show up
    // in the second listing.
    for (const auto& record : first) {
        record->markChapter = 7;
        record->rScheduleChapterName = "读到这里";
        record->DownLoadInfoDic = ns::Value::dictionary({{"data", ns::Value("x")}});
        record->arrayOfChapterDetail.push_back(std::make_shared<ChapterEntry>());
    }
    // After the clear, only held still refers to one of these records, and the test reads it
    // later.
    first.clear();

    // Between the listings a text grows, one shrinks, a book goes and one comes.
    {
        auto db = ns::SqliteDatabase::openExisting(dbPath());
        // The values are bound: a 900-character summary and a longer name for 短.
        ASSERT_TRUE(
            db->execute("UPDATE books SET bookSummary = ?, bookName = '短书名更长了' WHERE bookPK = ?",
                        {std::string(900, 'y'), pkShort}));
        ASSERT_TRUE(db->execute("UPDATE books SET bookSummary = '' WHERE bookPK = ?", {pkLong}));
    }
    // Removes held's row; the book added after the advance becomes the newest.
    DataController::delDL(pkHeld);
    clock.advance(5);
    const auto pkNew = DataController::addDL(shelfBook("新"));

    const auto second = DataController::getDataFromDL().value();
    ASSERT_EQ(second.size(), 3u);
    // The newest opening comes first: 新, then 短, then 长书.
    EXPECT_EQ(second[0]->bookPK, pkNew);
    EXPECT_EQ(second[1]->bookPK, pkShort);
    EXPECT_EQ(second[1]->bookName, "短书名更长了");
    EXPECT_EQ(second[1]->bookSummary, std::string(900, 'y'));
    EXPECT_EQ(second[2]->bookPK, pkLong);
    EXPECT_EQ(second[2]->bookSummary, "");
    EXPECT_EQ(second[2]->bookDownloadLocalPath, "BooksDownloads/长书");
    for (const auto& record : second) {
        EXPECT_NE(record, held);
        EXPECT_EQ(record->markChapter, 0) << record->bookName;
        EXPECT_EQ(record->rScheduleChapterName, "") << record->bookName;
        EXPECT_TRUE(record->DownLoadInfoDic.isNull()) << record->bookName;
        EXPECT_TRUE(record->arrayOfChapterDetail.empty()) << record->bookName;
        // The listing reads the stored source, 3 from the helper, unlike the single-book lookup.
        EXPECT_EQ(record->bookSource, 3) << record->bookName;
    }
    // The record still held is as the first listing gave it and the caller left it.
    EXPECT_EQ(held->bookPK, pkHeld);
    EXPECT_EQ(held->bookName, "留");
    EXPECT_EQ(held->markChapter, 7);

    // A listing taken while the last one is held shares no record with it.
    const auto third = DataController::getDataFromDL().value();
    ASSERT_EQ(third.size(), 3u);
    for (std::size_t i = 0; i < third.size(); ++i) {
        // The records are distinct objects with equal contents.
        EXPECT_NE(third[i], second[i]);
        EXPECT_EQ(third[i]->bookName, second[i]->bookName);
    }
}

TEST_F(DbTest, ShelfOrderByOpeningAndByUpdateTime) {
    prepare();
    auto& clock = *ns::VirtualClock::installed();
    BookModel a = shelfBook("甲");
    // Update times: 乙 is highest, 丙 in the middle and 甲 lowest; the opening stamps run 甲, 乙, 丙,
    // five seconds apart.
    a.bookUpdateTime = 1.5e9f;
    BookModel b = shelfBook("乙");
    b.bookUpdateTime = 1.5e9f + 2000;
    BookModel c = shelfBook("丙");
    c.bookUpdateTime = 1.5e9f + 1000;
    const auto pkA = DataController::addDL(a);
    clock.advance(5);
    DataController::addDL(b);
    clock.advance(5);
    DataController::addDL(c);
    // A row without a stamp lists after every stamped one.
    {
        auto db = ns::SqliteDatabase::openExisting(dbPath());
        // Inserted directly, so this row has no SortBook row.
        ASSERT_TRUE(db->execute("INSERT INTO books (bookName, bookUpdateTime) VALUES ('无戳', 0)"));
    }

    // Ordered by opening, latest first: 丙 (+10 s), 乙 (+5 s), then 甲.
    EXPECT_EQ(shelfTitles(), (std::vector<std::string>{"丙", "乙", "甲", "无戳"}));
    clock.advance(5);
    // Refreshes 甲's existing stamp to the newest time; the SortBook count stays 3, so no row is
    // added.
    DataController::upBookOpenSort(pkA);
    EXPECT_EQ(shelfTitles(), (std::vector<std::string>{"甲", "丙", "乙", "无戳"}));
    EXPECT_EQ(countRows("select count(*) from SortBook"), 3);

    ns::UserDefaults::standard().setInteger("DLBook_SORT", 1);
    // Setting 1 orders by bookUpdateTime, highest first: 乙 +2000, 丙 +1000, 甲 +0, then 无戳 at 0.
    EXPECT_EQ(shelfTitles(), (std::vector<std::string>{"乙", "丙", "甲", "无戳"}));
    // Opening does not change the order by update time; a download does.
    DataController::upBookOpenSort(pkA);
    EXPECT_EQ(shelfTitles(), (std::vector<std::string>{"乙", "丙", "甲", "无戳"}));
    // Writes status 50 and update time 1.5e9 + 9000, which puts 甲 above 乙's +2000.
    DataController::updateBookDownloadStatus(pkA, 50, 1.5e9f + 9000);
    EXPECT_EQ(shelfTitles(), (std::vector<std::string>{"甲", "乙", "丙", "无戳"}));
    EXPECT_EQ(DataController::getBookDownloadStatus(pkA), 50);

    // Any other setting value orders by opening.
    ns::UserDefaults::standard().setInteger("DLBook_SORT", 7);
    // 甲 holds the latest opening stamp, so it lists first.
    EXPECT_EQ(shelfTitles().front(), "甲");
}

TEST_F(DbTest, CountersAndTheirAnswersForMissingRows) {
    prepare();
    const auto pk = DataController::addDL(shelfBook("书"));
    struct Case {
        const char* name;
        std::int64_t bookPK;
        std::int64_t subCount;
        std::int64_t downloadStatus;
        std::optional<std::string> localPath;
    };
    // Both updates target the real row, and the values 321, 300 and 1.6e9 are read back below.
    ASSERT_TRUE(DataController::updateBookSubCount(pk, 321));
    ASSERT_TRUE(DataController::updateBookDownloadStatus(pk, 300, 1.6e9f));
    // Updates of a row that does not exist succeed and change nothing.
    EXPECT_TRUE(DataController::updateBookSubCount(999, 1));
    // The missing row answers 0 for both counts and no local path; the real row gives its stored
    // values.
    const Case cases[] = {
        {"on the shelf", pk, 321, 300, std::string("BooksDownloads/书")},
        {"not on the shelf", 999, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataController::getBookSubCount(c.bookPK), c.subCount);
        EXPECT_EQ(DataController::getBookDownloadStatus(c.bookPK), c.downloadStatus);
        EXPECT_EQ(DataController::getBookDownloadLocalPath(c.bookPK), c.localPath);
    }
    const auto row = DataController::getABookDataFromDL("书", "作者", 3);
    // updateBookDownloadStatus also wrote the update time.
    EXPECT_FLOAT_EQ(row->bookUpdateTime, 1.6e9f);
}

TEST_F(DbTest, DownloadCountsAreWrittenTogetherOrNotAtAll) {
    prepare();
    const auto pk = DataController::addDL(shelfBook("书"));
    // A single call writes the download status, the new-count, the sub count and the update time;
    // getBookIsNew reading 250 shows the status value fills the new-count too.
    ASSERT_TRUE(DataController::updateDownloadCounts(pk, "书", "作者", 3, 250, 260, 1.6e9f));
    EXPECT_EQ(DataController::getBookDownloadStatus(pk), 250);
    EXPECT_EQ(DataController::getBookIsNew("书", "作者", 3), 250);
    EXPECT_EQ(DataController::getBookSubCount(pk), 260);
    EXPECT_FLOAT_EQ(DataController::getABookDataFromDL("书", "作者", 3)->bookUpdateTime, 1.6e9f);

    // Without a catalogue count the stored one stays.
    ASSERT_TRUE(DataController::updateDownloadCounts(pk, "书", "作者", 3, 0, std::nullopt, 1.7e9f));
    EXPECT_EQ(DataController::getBookDownloadStatus(pk), 0);
    EXPECT_EQ(DataController::getBookIsNew("书", "作者", 3), 0);
    EXPECT_EQ(DataController::getBookSubCount(pk), 260);

    // The last of them refused: none is written.
    {
        auto db = ns::SqliteDatabase::open(DataController::getDBPath());
        ASSERT_TRUE(db);
        // The trigger aborts any change to bookSubCount, so the call below fails partway through
        // its writes.
        ASSERT_TRUE(
            db->exec("CREATE TRIGGER refuse BEFORE UPDATE OF bookSubCount ON books "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    // The call answers false, and the status and new-count written before the refusal show no
    // trace either.
    EXPECT_FALSE(DataController::updateDownloadCounts(pk, "书", "作者", 3, 9, 10, 1.8e9f));
    EXPECT_EQ(DataController::getBookDownloadStatus(pk), 0);
    EXPECT_EQ(DataController::getBookIsNew("书", "作者", 3), 0);
    EXPECT_EQ(DataController::getBookSubCount(pk), 260);
    // The connection that failed left no transaction open behind it.
    EXPECT_TRUE(DataController::updateBookDownloadStatus(pk, 1, 1.8e9f));
}

TEST_F(DbTest, LookupsByTitleAuthorAndSource) {
    prepare();
    const auto pk = DataController::addDL(shelfBook("书", "作者", "http://a.test/1", 3));
    EXPECT_EQ(DataController::haveDL("书", "作者", 3), pk);
    // Another source or another author counts as another book, so the answer is 0.
    EXPECT_EQ(DataController::haveDL("书", "作者", 4), 0);
    EXPECT_EQ(DataController::haveDL("书", "别人", 3), 0);
    // A missing book answers a record of zero values, not nothing.
    const auto missing = DataController::getABookDataFromDL("无", "作者", 3);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->bookPK, 0);
    EXPECT_EQ(missing->bookName, "");
    EXPECT_EQ(DataController::getBookIsNew("书", "作者", 3), 0);
    // Source 4 has no row; the call still answers true, and the source-3 row keeps 0.
    EXPECT_TRUE(DataController::updateBookIsNew("书", "作者", 2, 4));
    EXPECT_EQ(DataController::getBookIsNew("书", "作者", 3), 0);
}

TEST_F(DbTest, DeletingABookLeavesItsStampAndItsIdIsNotReused) {
    prepare();
    const auto first = DataController::addDL(shelfBook("旧书"));
    ASSERT_TRUE(DataController::delDL(first));
    EXPECT_TRUE(DataController::getDataFromDL()->empty());
    // The SortBook row of the deleted book stays behind.
    EXPECT_EQ(countRows("select count(*) from SortBook where SortBookPK = 1"), 1);
    const auto next = DataController::addDL(shelfBook("新书"));
    // Id 1 is not handed out again, so the next add gets 2.
    EXPECT_EQ(next, 2);
    EXPECT_EQ(DataController::getDataFromDL()->size(), 1u);
}

TEST_F(DbTest, ValuesAreBoundNeverSpliced) {
    prepare();
    // Quotes, a percent sign, underscores, a backslash and SQL text must each come back exactly as
    // given.
    const std::vector<std::string> names = {
        "It's \"quoted\"", "100% 完本", "'); DROP TABLE books; --", "斗罗大陆_%_", "a\\b",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // The author and address carry the same characters, so every bound value gets exercised.
        const auto pk = DataController::addDL(shelfBook(name, name + "的作者", "http://x.test/?q=" + name));
        ASSERT_GT(pk, 0);
        EXPECT_EQ(DataController::haveDL(name, name + "的作者", 3), pk);
        EXPECT_EQ(DataController::getABookDataFromDL(name, name + "的作者", 3)->bookName, name);
        ASSERT_TRUE(DataController::upBookbBrowseList(name, name, "http://x", 3, "0", "0"));
        ASSERT_TRUE(DataController::deBrowseData(name, name, 3));
    }
    // A percent sign is no wildcard: "斗罗大陆_%_" matched only itself.
    EXPECT_EQ(DataController::haveDL("斗罗大陆xx", "斗罗大陆_%_的作者", 3), 0);
    // Each of the five names added one shelf row, and the browse deletions left the shelf alone.
    EXPECT_EQ(DataController::getDataFromDL()->size(), names.size());
}
