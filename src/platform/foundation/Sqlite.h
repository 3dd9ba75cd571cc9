#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ns {

class SqliteDatabase;

// A blob to bind: raw bytes, kept apart from text so the column gets the BLOB storage class.
struct SqliteBlob {
    std::string bytes;
};

// One value bound to a "?" parameter: NULL, a 64-bit integer, a real, UTF-8 text or a blob.
class SqliteArg {
public:
    SqliteArg() = default;
    SqliteArg(std::nullptr_t) {}
    SqliteArg(int v) : m_value(static_cast<std::int64_t>(v)) {}
    SqliteArg(long v) : m_value(static_cast<std::int64_t>(v)) {}
    SqliteArg(long long v) : m_value(static_cast<std::int64_t>(v)) {}
    SqliteArg(unsigned v) : m_value(static_cast<std::int64_t>(v)) {}
    SqliteArg(unsigned long v) : m_value(static_cast<std::int64_t>(v)) {}
    SqliteArg(bool v) : m_value(static_cast<std::int64_t>(v ? 1 : 0)) {}
    SqliteArg(double v) : m_value(v) {}
    SqliteArg(float v) : m_value(static_cast<double>(v)) {}
    SqliteArg(const char* v) {
        if (v != nullptr) {
            m_value = std::string(v);
        }
    }
    SqliteArg(std::string v) : m_value(std::move(v)) {}
    SqliteArg(std::string_view v) : m_value(std::string(v)) {}
    // A missing string binds as NULL, as nil does.
    SqliteArg(const std::optional<std::string>& v) {
        if (v) {
            m_value = *v;
        }
    }
    SqliteArg(SqliteBlob v) : m_value(std::move(v)) {}

    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, SqliteBlob>;
    const Storage& value() const { return m_value; }

private:
    Storage m_value;
};

// A prepared statement of one connection. Move-only; finalised when destroyed.
class SqliteStatement {
public:
    enum class Step { Row, Done, Error };

    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Binding by position, counted from 1 as SQLite counts. False when SQLite refuses the value.
    bool bind(int index, const SqliteArg& value);
    bool bindInt64(int index, std::int64_t value);
    bool bindDouble(int index, double value);
    bool bindText(int index, std::string_view value);
    bool bindBlob(int index, std::string_view bytes);
    bool bindNull(int index);
    // Binds the values to parameters 1, 2, ... in order; false when one of them is refused or the
    // count does not match the statement's parameters.
    bool bindAll(const std::vector<SqliteArg>& values);

    Step step();
    // Steps a statement that returns no rows; true when it ran to completion.
    bool run();
    void reset();

    // Columns of the current row. Names are matched without regard to case; an unknown name reads
    // as NULL. NULL reads as 0, 0.0, nullopt.
    int columnCount() const;
    std::string columnName(int index) const;
    int columnIndex(std::string_view name) const;
    bool isNull(std::string_view name) const;
    std::int64_t int64(std::string_view name) const;
    int int32(std::string_view name) const;
    double real(std::string_view name) const;
    std::optional<std::string> text(std::string_view name) const;
    std::optional<std::string> blob(std::string_view name) const;

    // The same by column index.
    bool isNullAt(int index) const;
    std::int64_t int64At(int index) const;
    double realAt(int index) const;
    std::optional<std::string> textAt(int index) const;
    std::optional<std::string> blobAt(int index) const;
    // The text in place, valid until the next step, reset or read of the same column; nullopt for
    // NULL. Lets a caller fill a string it keeps without making another.
    std::optional<std::string_view> textViewAt(int index) const;

    // The statements a connection keeps compiled for their next use (see SqliteDatabase::prepare).
    class Kept;

private:
    friend class SqliteDatabase;
    SqliteStatement(sqlite3_stmt* statement, std::weak_ptr<Kept> keeper)
        : m_statement(statement), m_keeper(std::move(keeper)) {}
    void buildColumnMap() const;
    // Back to its connection's kept statements, or finalised when the connection is gone.
    void release();

    sqlite3_stmt* m_statement = nullptr;
    std::weak_ptr<Kept> m_keeper;
    // Column names without regard to ASCII case, looked up without copying the name.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    mutable std::unordered_map<std::string, int, NameHash, NameEqual> m_columns;
    mutable bool m_columnsBuilt = false;
};

// One connection to a database file. Opened with a busy timeout, so a connection that meets a
// locked file retries for that long before the statement fails; closed when destroyed. It retries
// every millisecond rather than with SQLite's growing sleeps (up to 100 ms each), so a reader that
// meets a writer waits about as long as the writer holds the lock, not a sleep beyond it.
class SqliteDatabase {
public:
    static constexpr int kDefaultBusyTimeoutMs = 2000;

    // Opens (creating when absent) the file at `path`. The empty path opens a private temporary
    // database that vanishes with the connection. nullptr when SQLite cannot open it.
    static std::unique_ptr<SqliteDatabase> open(const std::string& path,
                                                int busyTimeoutMs = kDefaultBusyTimeoutMs);
    // Opens an existing file without creating it.
    static std::unique_ptr<SqliteDatabase> openExisting(const std::string& path,
                                                        int busyTimeoutMs = kDefaultBusyTimeoutMs);

    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    // nullopt when the statement does not compile (unknown table, syntax error). A statement the
    // connection ran before is handed out again, reset and unbound, instead of being compiled anew.
    std::optional<SqliteStatement> prepare(std::string_view sql);
    // Prepares, binds and runs a statement that returns no rows; true on success.
    bool execute(std::string_view sql, const std::vector<SqliteArg>& args = {});
    // Runs one or more statements without parameters (schema scripts); true on success.
    bool exec(const std::string& sql);

    std::int64_t lastInsertRowId() const;
    int changes() const;
    int lastErrorCode() const;
    std::string lastErrorMessage() const;
    sqlite3* handle() const { return m_db; }

private:
    SqliteDatabase(sqlite3* db, int busyTimeoutMs);
    static int onBusy(void* context, int attempts);
    static std::unique_ptr<SqliteDatabase> openWithFlags(const std::string& path,
                                                         int flags,
                                                         int busyTimeoutMs);
    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
    std::chrono::steady_clock::time_point m_busySince;
    std::shared_ptr<SqliteStatement::Kept> m_kept;
};

}  // namespace ns
