// Reading positions, bookmarks and statistics.
#include "DbFixture.h"

namespace {

// Builds a position record for 书 by 作者 under the given address key. The chapter number feeds the
// name and percentage texts, so chapter 7 gives "第7章" and "7％"; bookPK is set to -10.
BookModel position(std::int64_t id,
                   std::int64_t chapter,
                   std::int64_t word,
                   const std::string& address = "SouGou") {
    BookModel p;
    p.bookPK = -10;
    p.bookName = "书";
    p.BookAuthor = "作者";
    p.bookDownloadFirstAddress = address;
    p.RScheduleID = id;
    p.rScheduleChapter = chapter;
    p.rScheduleChapterName = "第" + std::to_string(chapter) + "章";
    p.rSchedulePercentage = std::to_string(chapter) + "％";
    p.rScheduleWordNumber = word;
    p.rScheduleStoring = 1;
    p.rSendTime = "03-21 08:00";
    return p;
}

}  // namespace

TEST_F(DbTest, PositionInsertThenUpdateThenQuery) {
    prepare();
    // Never read: a record, not nothing, with id 0.
    const auto none = DataController::queryReadSchedule("书", "作者", "SouGou");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->RScheduleID, 0);

    // Id 0 asks for an insert; the answer is the new row's id, which is above 0.
    const auto id = DataController::addRschedule(position(0, 3, 101));
    ASSERT_GT(id, 0);
    // Passing that id back updates the same row and answers the same id, so the table keeps a
    // single row.
    EXPECT_EQ(DataController::addRschedule(position(id, 7, 4001)), id);
    EXPECT_EQ(countRows("select count(*) from ReadSchedule"), 1);

    const auto saved = DataController::queryReadSchedule("书", "作者", "SouGou");
    EXPECT_EQ(saved->RScheduleID, id);
    EXPECT_EQ(saved->rScheduleChapter, 7);
    EXPECT_EQ(saved->rScheduleChapterName, "第7章");
    EXPECT_EQ(saved->rSchedulePercentage, "7％");
    EXPECT_EQ(saved->rScheduleWordNumber, 4001);
    EXPECT_EQ(saved->rScheduleStoring, 1);
    EXPECT_EQ(saved->rSendTime, "03-21 08:00");

    // Another address key is another position; bookPK plays no part in the lookup.
    EXPECT_EQ(DataController::queryReadSchedule("书", "作者", "example.test")->RScheduleID, 0);
    BookModel otherPk = position(id, 8, 1);
    otherPk.bookPK = 55;
    // The record carries the same id but another bookPK, and the lookup by name, author and
    // address still sees chapter 8.
    DataController::addRschedule(otherPk);
    EXPECT_EQ(DataController::queryReadSchedule("书", "作者", "SouGou")->rScheduleChapter, 8);
}

TEST_F(DbTest, PositionWithUnknownIdInsertsAndTheLastRowWins) {
    prepare();
    const auto first = DataController::addRschedule(position(0, 1, 1));
    const auto second = DataController::addRschedule(position(0, 2, 1));
    // No row has id 12345, so this call inserts as well and answers a fresh id rather than 12345.
    const auto third = DataController::addRschedule(position(12345, 3, 1));
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(third, 12345);
    const auto saved = DataController::queryReadSchedule("书", "作者", "SouGou");
    // Three rows share the key, and the lookup returns the one with the highest id.
    EXPECT_EQ(saved->RScheduleID, third);
    EXPECT_EQ(saved->rScheduleChapter, 3);
}

TEST_F(DbTest, BookmarksAddQueryDelete) {
    prepare();
    const auto a = DataController::addBookMark(bookmarkRecord(1, 10, "第一页"));
    const auto b = DataController::addBookMark(bookmarkRecord(2, 20, "第二页"));
    // The same page and excerpt again is a bookmark of its own.
    const auto c = DataController::addBookMark(bookmarkRecord(2, 20, "第二页"));
    // An empty excerpt still answers the new id.
    const auto d = DataController::addBookMark(bookmarkRecord(3, 1, ""));
    // Ids count from 1 in the fresh database, one for each call, including the duplicate and the
    // empty excerpt.
    EXPECT_EQ((std::vector<std::int64_t>{a, b, c, d}), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Its trailing argument differs from the four marks above, and the query for 1 below does not
    // return it.
    DataController::addBookMark(bookmarkRecord(1, 10, "别的书号", 2));

    const auto marks = DataController::queryBookMark(1, "书", "作者", "example.test").value();
    ASSERT_EQ(marks.size(), 4u);
    // The query lists marks in the order they were added, so index 1 is b.
    EXPECT_EQ(marks[1]->bookMarksID, b);
    EXPECT_EQ(marks[1]->markChapter, 2);
    EXPECT_EQ(marks[1]->markChapterName, "第2章");
    EXPECT_EQ(marks[1]->markPercentage, "12.5");
    EXPECT_EQ(marks[1]->markWordNumber, 20);
    EXPECT_EQ(marks[1]->rScheduleStoring, 1);
    EXPECT_EQ(marks[1]->markContentString, "第二页");

    EXPECT_TRUE(DataController::delBookMark(b));
    EXPECT_EQ(DataController::queryBookMark(1, "书", "作者", "example.test")->size(), 3u);
    // The marks were filed under "example.test", so the "SouGou" key finds none of them.
    EXPECT_TRUE(DataController::queryBookMark(1, "书", "作者", "SouGou")->empty());
}

TEST_F(DbTest, DeletingABooksReadingData) {
    prepare();
    // Deleting when nothing is stored still answers true.
    EXPECT_TRUE(DataController::delBookAllData("书", "作者", "example.test"));
    DataController::addBookMark(bookmarkRecord(1, 10, "x"));
    DataController::addRschedule(position(0, 1, 1, "example.test"));
    // These are two positions for the same book under different addresses; the deletion below
    // names only "example.test".
    DataController::addRschedule(position(0, 1, 1, "SouGou"));
    BookModel stat;
    stat.bookName = "书";
    stat.BookAuthor = "作者";
    stat.bookDownloadFirstAddress = "example.test";
    DataController::addStatistic(stat);

    EXPECT_TRUE(DataController::delBookAllData("书", "作者", "example.test"));
    EXPECT_EQ(countRows("select count(*) from BookMarks"), 0);
    // The online position and the statistics stay.
    EXPECT_EQ(countRows("select count(*) from ReadSchedule"), 1);
    EXPECT_EQ(countRows("select count(*) from ReadStatistic"), 1);
}

// Rows an earlier version filed under the byte-counted key of an address stay found, and go with the
// book; rows under the key itself come first.
TEST_F(DbTest, RowsUnderTheEarlierFormOfAnAddressKeyStayFound) {
    prepare();
    // forms() lists the key itself first and the earlier form second, and the lookups below try
    // both.
    const AddressKey key = AddressKey::ofAddress("目录 http://www.example.test/book/1");
    ASSERT_EQ(key.forms(), (std::vector<std::string>{":", "http:"}));
    // Nothing is stored yet under either form, so the lookup gives the zero-id record.
    EXPECT_EQ(DataController::queryReadSchedule("书", "作者", key)->RScheduleID, 0);

    // This row is stored under the earlier form only.
    const auto earlierPosition = DataController::addRschedule(position(0, 4, 9, "http:"));
    BookModel earlierMark = bookmarkRecord(1, 10, "旧书签");
    earlierMark.bookDownloadFirstAddress = "http:";
    const auto oldMark = DataController::addBookMark(earlierMark);
    BookModel stat;
    stat.bookName = "书";
    stat.BookAuthor = "作者";
    stat.bookDownloadFirstAddress = "http:";
    const auto earlierStat = DataController::addStatistic(stat);
    // Another book's rows under the same earlier key stay apart.
    BookModel otherBook = position(0, 7, 1, "http:");
    otherBook.bookName = "别的书";
    DataController::addRschedule(otherBook);

    // The row is found through the earlier form, because the key itself holds nothing yet.
    EXPECT_EQ(DataController::queryReadSchedule("书", "作者", key)->RScheduleID, earlierPosition);
    EXPECT_EQ(DataController::queryReadSchedule("书", "作者", key)->rScheduleChapter, 4);
    // haveStatistic answers the statistic's id, found the same way.
    EXPECT_EQ(DataController::haveStatistic("书", "作者", key), earlierStat);
    ASSERT_EQ(DataController::queryBookMark(1, "书", "作者", key)->size(), 1u);

    // New rows go under the key; the position found under it wins from then on.
    BookModel mark = bookmarkRecord(2, 20, "新书签");
    mark.bookDownloadFirstAddress = ":";
    const auto newMark = DataController::addBookMark(mark);
    const auto newPosition = DataController::addRschedule(position(0, 5, 1, ":"));
    // Once a position exists under the key itself, that one is returned instead of the
    // earlier-form row.
    EXPECT_EQ(DataController::queryReadSchedule("书", "作者", key)->RScheduleID, newPosition);
    const auto marks = DataController::queryBookMark(1, "书", "作者", key).value();
    ASSERT_EQ(marks.size(), 2u);
    // Marks from both forms are merged; the earlier-form mark, which has the lower id, is expected
    // first.
    EXPECT_EQ(marks[0]->bookMarksID, oldMark);
    EXPECT_EQ(marks[1]->bookMarksID, newMark);

    EXPECT_TRUE(DataController::delBookAllData("书", "作者", key));
    EXPECT_EQ(countRows("select count(*) from BookMarks"), 0);
    // Both of 书's positions are gone, under either form; only 别的书's row remains.
    EXPECT_EQ(countRows("select count(*) from ReadSchedule"), 1);
    EXPECT_EQ(DataController::queryReadSchedule("别的书", "作者", key)->rScheduleChapter, 7);
}

TEST_F(DbTest, StatisticsAddHaveListAndClearOnlyTheNamedBook) {
    prepare();
    auto stat = [](const std::string& name, const std::string& address) {
        BookModel b;
        b.bookName = name;
        b.BookAuthor = "作者";
        b.bookDownloadFirstAddress = address;
        return b;
    };
    // With no statistic yet, the answer is 0 rather than an id.
    EXPECT_EQ(DataController::haveStatistic("甲", "作者", "SouGou"), 0);
    const auto a = DataController::addStatistic(stat("甲", "SouGou"));
    const auto b = DataController::addStatistic(stat("乙", "SouGou"));
    const auto c = DataController::addStatistic(stat("甲", "example.test"));
    EXPECT_EQ(DataController::haveStatistic("甲", "作者", "SouGou"), a);
    EXPECT_EQ(DataController::haveStatistic("甲", "作者", "example.test"), c);

    // The list runs newest first: c, then b, then a, by order of insertion.
    const auto list = DataController::queryReadedBookNumber().value();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->bookPK, c);
    EXPECT_EQ(list[2]->bookPK, a);
    EXPECT_EQ(list[1]->bookName, "乙");
    EXPECT_EQ(list[1]->bookDownloadFirstAddress, "SouGou");

    // Clearing matches name, author and address together, so 乙 under the same address and 甲 under
    // "example.test" both stay.
    EXPECT_TRUE(DataController::clearBookStatistic("甲", "作者", "SouGou"));
    EXPECT_EQ(DataController::haveStatistic("甲", "作者", "SouGou"), 0);
    EXPECT_EQ(DataController::haveStatistic("乙", "作者", "SouGou"), b);
    EXPECT_EQ(DataController::haveStatistic("甲", "作者", "example.test"), c);
}
