// The browse history: at most 20 books, newest first, reopening moves a book to the front.
#include "DbFixture.h"

namespace {

// Lists the browse history's book names in the order getBrowseList gives them, which the tests
// below treat as newest first.
std::vector<std::string> historyTitles() {
    std::vector<std::string> titles;
    const auto history = DataController::getBrowseList().value();
    for (const auto& book : history) {
        titles.push_back(book->bookName);
    }
    return titles;
}

// Records an opening with a fixed author and fixed ids, so only name, source and address vary
// between calls; with the defaults every call uses the same address and source 3.
bool open(const std::string& name, std::int64_t source = 3, const std::string& address = "http://s.test/1") {
    return DataController::upBookbBrowseList(name, "作者", address, source, "gid", "nid");
}

}  // namespace

TEST_F(DbTest, HistoryRecordsAndMapsTheOpening) {
    prepare();
    // At 08:00 UTC, local time in any zone still falls on 2016-03-20 or 03-21. That is why the
    // checks below look only at the "16-03-" prefix and the separators, not the day or hour.
    ns::VirtualClock::install(1458547200.0);  // 2016-03-21 08:00:00 UTC
    ASSERT_TRUE(DataController::upBookbBrowseList("书", "作者", "http://s.test/1", 1, "0", "0"));
    const auto history = DataController::getBrowseList().value();
    ASSERT_EQ(history.size(), 1u);
    const BookModel& row = *history[0];
    EXPECT_EQ(row.bookName, "书");
    EXPECT_EQ(row.BookAuthor, "作者");
    EXPECT_EQ(row.bookDownloadWebPath, "http://s.test/1");
    EXPECT_EQ(row.bookSource, 1);
    EXPECT_EQ(row.souGouBookID, "0");
    EXPECT_EQ(row.souGouBookMD, "0");
    // "yy-MM-dd HH:mm" in local time.
    ASSERT_EQ(row.bookStatus.size(), 14u);
    EXPECT_EQ(row.bookStatus.substr(0, 6), "16-03-");
    EXPECT_EQ(row.bookStatus[8], ' ');
    EXPECT_EQ(row.bookStatus[11], ':');
}

TEST_F(DbTest, HistoryKeepsTwentyBooksAndDropsTheOldest) {
    prepare();
    auto& clock = *ns::VirtualClock::installed();
    // Each opening comes a minute after the last, so each row gets its own open-time text; 书1 is
    // the oldest and lists last.
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(open("书" + std::to_string(i)));
        clock.advance(60);
    }
    EXPECT_EQ(historyTitles().size(), 20u);
    EXPECT_EQ(historyTitles().back(), "书1");

    // The 21st row goes in first, then the oldest, 书1, is trimmed, which leaves 书2 last.
    ASSERT_TRUE(open("书21"));
    auto titles = historyTitles();
    EXPECT_EQ(titles.size(), 20u);
    EXPECT_EQ(titles.front(), "书21");
    EXPECT_EQ(titles.back(), "书2");

    // Reopening moves a book to the front without a new row; its first address stays.
    clock.advance(60);
    ASSERT_TRUE(open("书2", 3, "http://changed.test/2"));
    titles = historyTitles();
    EXPECT_EQ(titles.size(), 20u);
    EXPECT_EQ(titles.front(), "书2");
    // 书2 has left the back, so 书3 is now the oldest.
    EXPECT_EQ(titles.back(), "书3");
    EXPECT_EQ(DataController::getBrowseList()->front()->bookDownloadWebPath, "http://s.test/1");
}

TEST_F(DbTest, HistoryTrimsOnlyAfterASuccessfulInsert) {
    prepare();
    auto& clock = *ns::VirtualClock::installed();
    for (int i = 1; i <= 20; ++i) {
        open("书" + std::to_string(i));
        clock.advance(60);
    }
    // An insert that fails (a NOT NULL column left empty) costs the history nothing.
    {
        auto db = ns::SqliteDatabase::openExisting(dbPath());
        ASSERT_TRUE(
            db->execute("CREATE TRIGGER refuse BEFORE INSERT ON BrowseBook WHEN NEW.BrowseBookName = '坏' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    // The trigger aborts this insert, so the call answers false and no trim runs: twenty rows
    // remain and 书1 is still last.
    EXPECT_FALSE(open("坏"));
    EXPECT_EQ(historyTitles().size(), 20u);
    EXPECT_EQ(historyTitles().back(), "书1");
}

TEST_F(DbTest, HistoryWithinOneMinuteNeverDropsTheNewBook) {
    prepare();
    // Every opening in the same minute: equal open-time texts.
    for (int i = 1; i <= 21; ++i) {
        // The clock does not advance, so all 21 rows share one open-time text and the trim cannot
        // tell them apart by time alone.
        ASSERT_TRUE(open("书" + std::to_string(i)));
    }
    const auto titles = historyTitles();
    EXPECT_EQ(titles.size(), 20u);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "书21"), titles.end());
}

TEST_F(DbTest, HistoryIdentityAndDeletion) {
    prepare();
    open("书", 3);
    // The same name and author with another source make a second row, so source is part of a
    // book's identity here.
    open("书", 4);
    EXPECT_EQ(historyTitles().size(), 2u);
    // Only the source-4 row goes; the source-3 row stays.
    EXPECT_TRUE(DataController::deBrowseData("书", "作者", 4));
    ASSERT_EQ(DataController::getBrowseList()->size(), 1u);
    EXPECT_EQ(DataController::getBrowseList()->front()->bookSource, 3);

    EXPECT_TRUE(DataController::deBrowseAllData());
    EXPECT_TRUE(DataController::getBrowseList()->empty());
    // After everything is cleared, the table still takes new openings.
    open("另一本");
    EXPECT_EQ(historyTitles(), std::vector<std::string>{"另一本"});
}
