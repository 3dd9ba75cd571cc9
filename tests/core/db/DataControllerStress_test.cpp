// The engines write shelf rows from a background thread while the main thread lists the shelf and
// saves reading positions: every statement must succeed (the busy timeout waits out the other
// connection's lock) and every row must arrive.
#include <atomic>
#include <chrono>
#include <thread>

#include "DbFixture.h"

TEST_F(DbTest, BackgroundShelfWritesBesideMainThreadReadsAndSaves) {
    prepare();
    ns::VirtualClock::uninstall();
    // Both sides run until each has done its share of rounds, so the two overlap however slow the
    // machine is; the deadline only keeps a stuck lock from hanging the suite.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    constexpr int kRounds = 30;

    std::atomic<bool> stop{false};
    std::atomic<int> writerFailures{0};
    std::atomic<int> writerRounds{0};
    std::vector<std::int64_t> written;
    std::thread writer([&] {
        int n = 0;
        while ((!stop.load() || n < kRounds) && Clock::now() < deadline) {
            const auto pk = DataController::addDL(shelfBook("后台" + std::to_string(n)));
            if (pk <= 0) {
                ++writerFailures;
                continue;
            }
            written.push_back(pk);
            if (!DataController::updateBookDownloadStatus(pk, n, 1.5e9f) ||
                !DataController::updateBookSubCount(pk, n)) {
                ++writerFailures;
            }
            ++n;
            writerRounds = n;
        }
    });

    int readerFailures = 0;
    int lists = 0;
    std::int64_t positionId = 0;
    while ((lists < kRounds || writerRounds.load() < kRounds) && Clock::now() < deadline) {
        const auto shelf = DataController::getDataFromDL();
        if (!shelf) {
            ++readerFailures;
        }
        BookModel p;
        p.bookName = "书";
        p.BookAuthor = "作者";
        p.bookDownloadFirstAddress = "SouGou";
        p.RScheduleID = positionId;
        p.rScheduleChapter = lists;
        const auto id = DataController::addRschedule(p);
        if (id <= 0 || (positionId != 0 && id != positionId)) {
            ++readerFailures;
        }
        positionId = id;
        ++lists;
    }
    stop = true;
    writer.join();

    RecordProperty("shelf_rows", static_cast<int>(written.size()));
    RecordProperty("main_rounds", lists);
    EXPECT_EQ(writerFailures.load(), 0);
    EXPECT_EQ(readerFailures, 0);
    EXPECT_GE(written.size(), static_cast<std::size_t>(kRounds));
    EXPECT_GE(lists, kRounds);
    const auto shelf = DataController::getDataFromDL().value();
    EXPECT_EQ(shelf.size(), written.size());
    EXPECT_EQ(DataController::queryReadSchedule("书", "作者", "SouGou")->rScheduleChapter, lists - 1);
    EXPECT_EQ(countRows("select count(*) from ReadSchedule"), 1);
}
