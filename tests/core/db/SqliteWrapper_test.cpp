// The connection wrapper: binding by position, reading by name without regard to case, NULL reads.
#include <gtest/gtest.h>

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
