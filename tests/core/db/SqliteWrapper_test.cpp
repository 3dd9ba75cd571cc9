// The connection wrapper: binding by position, reading by name without regard to case, NULL reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/foundation/Sqlite.h"

TEST(SqliteWrapper, BindsEveryKindAndReadsByNameIgnoringCase) {
    auto db = ns::SqliteDatabase::open("");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, BigNumber integer, Ratio real, Name text, Bytes blob)"));
    const std::string bytes("\x00\x01\x02", 3);
    ASSERT_TRUE(db->execute("INSERT INTO t (BigNumber, Ratio, Name, Bytes) VALUES (?,?,?,?)",
                            {std::int64_t{1} << 40, 0.5, "名'字%", ns::SqliteBlob{bytes}}));
    EXPECT_EQ(db->lastInsertRowId(), 1);
    ASSERT_TRUE(db->execute("INSERT INTO t (BigNumber, Ratio, Name, Bytes) VALUES (?,?,?,?)",
                            {nullptr, nullptr, std::optional<std::string>(), nullptr}));

    auto query = db->prepare("SELECT * FROM t ORDER BY id");
    ASSERT_TRUE(query);
    ASSERT_EQ(query->step(), ns::SqliteStatement::Step::Row);
    EXPECT_EQ(query->int64("bignumber"), std::int64_t{1} << 40);
    EXPECT_EQ(query->int32("BIGNUMBER"), 0);  // the low 32 bits, as a 32-bit read gives
    EXPECT_DOUBLE_EQ(query->real("ratio"), 0.5);
    EXPECT_EQ(query->text("NAME"), "名'字%");
    EXPECT_EQ(query->blob("bytes"), bytes);
    ASSERT_EQ(query->step(), ns::SqliteStatement::Step::Row);
    EXPECT_TRUE(query->isNull("BigNumber"));
    EXPECT_EQ(query->int64("BigNumber"), 0);
    EXPECT_EQ(query->real("Ratio"), 0.0);
    EXPECT_EQ(query->text("Name"), std::nullopt);
    EXPECT_EQ(query->blob("Bytes"), std::nullopt);
    // An unknown column reads as NULL.
    EXPECT_EQ(query->text("nothing"), std::nullopt);
    EXPECT_EQ(query->step(), ns::SqliteStatement::Step::Done);
}

TEST(SqliteWrapper, RefusesWhatCannotRun) {
    auto db = ns::SqliteDatabase::open("");
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->prepare("SELECT * FROM missing"));
    EXPECT_FALSE(db->execute("CREATE TABLE t (a text NOT NULL)") &&
                 db->execute("INSERT INTO t (a) VALUES (?)", {nullptr}));
    // The parameter count must match.
    EXPECT_FALSE(db->execute("INSERT INTO t (a) VALUES (?)", {"a", "b"}));
    EXPECT_FALSE(ns::SqliteDatabase::open("/nonexistent-moye-folder/x.sqlite"));
    EXPECT_FALSE(ns::SqliteDatabase::openExisting("/nonexistent-moye-folder/x.sqlite"));
}

TEST(SqliteWrapper, WaitsForALockedFileUpToItsTimeout) {
    const std::string path = ::testing::TempDir() + "moye-busy-test.sqlite";
    std::remove(path.c_str());
    auto holder = ns::SqliteDatabase::open(path);
    ASSERT_TRUE(holder->exec("CREATE TABLE t (a integer)"));

    // A writer that lets go within the timeout: the other connection's insert waits and succeeds.
    // The timeout is far longer than the writer holds on, however late a busy machine runs it.
    ASSERT_TRUE(holder->exec("BEGIN EXCLUSIVE"));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder->exec("COMMIT");
    });
    auto waiter = ns::SqliteDatabase::open(path, 60000);
    EXPECT_TRUE(waiter->execute("INSERT INTO t (a) VALUES (?)", {1}));
    release.join();

    // One that holds on past it: the statement fails with SQLITE_BUSY.
    ASSERT_TRUE(holder->exec("BEGIN EXCLUSIVE"));
    auto impatient = ns::SqliteDatabase::open(path, 100);
    EXPECT_FALSE(impatient->execute("INSERT INTO t (a) VALUES (?)", {2}));
    EXPECT_EQ(impatient->lastErrorCode(), 5);  // SQLITE_BUSY
    ASSERT_TRUE(holder->exec("COMMIT"));
    std::remove(path.c_str());
}

// A statement the connection ran before comes back as a fresh one would: holding no lock though it
// was dropped with rows still to read, with none of its earlier values bound, following a changed
// table; one that outlives its connection goes with it.
TEST(SqliteWrapper, AStatementRunAgainIsResetAndUnbound) {
    const std::string path = ::testing::TempDir() + "moye-kept-test.sqlite";
    std::remove(path.c_str());
    auto db = ns::SqliteDatabase::open(path);
    ASSERT_TRUE(db->exec("CREATE TABLE t (a integer)"));
    for (int a : {1, 2, 3}) {
        ASSERT_TRUE(db->execute("INSERT INTO t (a) VALUES (?)", {a}));
    }
    const char* query = "SELECT * FROM t WHERE a > ? ORDER BY a";
    {
        auto first = db->prepare(query);
        ASSERT_TRUE(first && first->bindInt64(1, 1));
        ASSERT_EQ(first->step(), ns::SqliteStatement::Step::Row);
        EXPECT_EQ(first->int64("a"), 2);
    }
    // Another connection writes at once: the statement dropped mid-rows keeps no read open.
    auto writer = ns::SqliteDatabase::open(path, 0);
    EXPECT_TRUE(writer->execute("INSERT INTO t (a) VALUES (?)", {4}));

    auto again = db->prepare(query);
    ASSERT_TRUE(again);
    // Nothing bound: "a > NULL" holds for no row.
    EXPECT_EQ(again->step(), ns::SqliteStatement::Step::Done);
    again->reset();
    ASSERT_TRUE(again->bindInt64(1, 3));
    ASSERT_EQ(again->step(), ns::SqliteStatement::Step::Row);
    EXPECT_EQ(again->int64("a"), 4);
    again.reset();

    ASSERT_TRUE(db->exec("ALTER TABLE t ADD COLUMN b text DEFAULT 'b'"));
    auto widened = db->prepare(query);
    ASSERT_TRUE(widened && widened->bindInt64(1, 3));
    ASSERT_EQ(widened->step(), ns::SqliteStatement::Step::Row);
    EXPECT_EQ(widened->columnCount(), 2);
    EXPECT_EQ(widened->text("b"), "b");

    // The connection closes first; the statement is finalised after it, not handed back to it.
    db.reset();
    widened.reset();
    writer.reset();
    std::remove(path.c_str());
}
