/*
 * Wraps the SQLite C API in a connection type and a prepared-statement type that share a
 * per-connection cache of compiled statements. SqliteDatabase::prepare first takes a cached
 * statement with matching SQL text and otherwise compiles a new one. When a SqliteStatement is
 * destroyed or assigned over, release() hands its statement back to that cache reset and unbound,
 * or finalises it once the connection has dropped the cache. Statements reach the cache only
 * through a weak_ptr, so the connection alone owns it. Reads by column name go through a
 * case-insensitive name map built on first use.
 */
#include "platform/foundation/Sqlite.h"

#include <sqlite3.h>

#include <thread>

namespace ns {

namespace {

// Lowers only A to Z. Every other byte, UTF-8 bytes included, is left as it is.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// ---- Kept statements ----

// Compiled statements of one connection between uses, by their text: a query a screen runs on
// every page would otherwise be parsed and planned each time. Statements go back here reset (no
// transaction held, no row pending) and unbound; the connection finalises them before it closes.
class SqliteStatement::Kept {
public:
    Kept() = default;
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    ~Kept() { clear(); }

    // A linear search by the SQL text SQLite stored at compile time. The match is removed from the
    // cache, so one compiled statement is never handed to two holders at once. A second prepare of
    // the same text while the first statement is still out compiles a fresh statement, and both
    // may later be given back.
    sqlite3_stmt* take(std::string_view sql) {
        for (auto it = m_statements.begin(); it != m_statements.end(); ++it) {
            if (std::string_view(sqlite3_sql(*it)) == sql) {
                sqlite3_stmt* statement = *it;
                m_statements.erase(it);
                return statement;
            }
        }
        return nullptr;
    }
    // Resetting ends any pending row or read the statement held, and clearing drops its old
    // bindings, so the next taker starts clean. When the cache is full, the oldest statement at
    // the front is finalised to make room.
    void give(sqlite3_stmt* statement) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (m_statements.size() == kLimit) {
            sqlite3_finalize(m_statements.front());
            m_statements.erase(m_statements.begin());
        }
        m_statements.push_back(statement);
    }
    // The destructor calls this, and the connection drops the cache before closing, so no cached
    // statement keeps the handle open.
    void clear() {
        for (sqlite3_stmt* statement : m_statements) {
            sqlite3_finalize(statement);
        }
        m_statements.clear();
    }

private:
    // At most 16 idle statements per connection. Statements that are out in use are not counted.
    static constexpr std::size_t kLimit = 16;
    std::vector<sqlite3_stmt*> m_statements;
};

// ---- SqliteStatement ----

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_statement(other.m_statement),
      m_keeper(std::move(other.m_keeper)),
      m_columns(std::move(other.m_columns)),
      m_columnsBuilt(other.m_columnsBuilt) {
    // The moved-from object must not release a statement it no longer owns, and its column map no
    // longer applies to it.
    other.m_statement = nullptr;
    other.m_columnsBuilt = false;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held before is returned to its cache or finalised first, so it is not
        // leaked.
        release();
        m_statement = other.m_statement;
        m_keeper = std::move(other.m_keeper);
        m_columns = std::move(other.m_columns);
        m_columnsBuilt = other.m_columnsBuilt;
        other.m_statement = nullptr;
        other.m_columnsBuilt = false;
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    release();
}

void SqliteStatement::release() {
    if (!m_statement) {
        return;
    }
    // lock() fails once the connection has dropped its cache, so a statement that outlives its
    // connection is finalised instead of cached.
    if (const std::shared_ptr<Kept> kept = m_keeper.lock()) {
        kept->give(m_statement);
    } else {
        sqlite3_finalize(m_statement);
    }
    m_statement = nullptr;
}

bool SqliteStatement::bind(int index, const SqliteArg& value) {
    // Dispatches on the variant's alternative. The empty monostate binds NULL; it comes from the
    // default constructor, nullptr, a null const char* or an empty optional.
    const auto& v = value.value();
    if (std::holds_alternative<std::int64_t>(v)) {
        return bindInt64(index, std::get<std::int64_t>(v));
    }
    if (std::holds_alternative<double>(v)) {
        return bindDouble(index, std::get<double>(v));
    }
    if (std::holds_alternative<std::string>(v)) {
        return bindText(index, std::get<std::string>(v));
    }
    if (std::holds_alternative<SqliteBlob>(v)) {
        return bindBlob(index, std::get<SqliteBlob>(v).bytes);
    }
    return bindNull(index);
}

bool SqliteStatement::bindInt64(int index, std::int64_t value) {
    return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool SqliteStatement::bindDouble(int index, double value) {
    return sqlite3_bind_double(m_statement, index, value) == SQLITE_OK;
}

bool SqliteStatement::bindText(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after this call. The
    // length is passed explicitly, so embedded NUL bytes are kept.
    return sqlite3_bind_text64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

bool SqliteStatement::bindBlob(int index, std::string_view bytes) {
    // A zero-length blob is still a blob, not NULL: SQLite needs a non-null pointer for that.
    static const char empty = 0;
    const char* data = bytes.empty() ? &empty : bytes.data();
    return sqlite3_bind_blob64(m_statement, index, data, bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::bindNull(int index) {
    return sqlite3_bind_null(m_statement, index) == SQLITE_OK;
}

bool SqliteStatement::bindAll(const std::vector<SqliteArg>& values) {
    // A count mismatch is caught before anything is bound, so a call with too few or too many
    // values binds nothing and returns false.
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(m_statement)) {
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!bind(static_cast<int>(i) + 1, values[i])) {
            return false;
        }
    }
    return true;
}

SqliteStatement::Step SqliteStatement::step() {
    // Anything other than a row or done reads as Error. That includes SQLITE_BUSY once the busy
    // handler gives up. The details are on the connection's last error.
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return Step::Row;
    }
    if (rc == SQLITE_DONE) {
        return Step::Done;
    }
    return Step::Error;
}

bool SqliteStatement::run() {
    // Rows are stepped past and dropped, so even a statement that returns rows runs to completion.
    Step s = step();
    while (s == Step::Row) {
        s = step();
    }
    return s == Step::Done;
}

void SqliteStatement::reset() {
    // Unlike release(), this keeps the statement with this object so it can run again.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

std::string SqliteStatement::columnName(int index) const {
    const char* name = sqlite3_column_name(m_statement, index);
    return name ? std::string(name) : std::string();
}

std::size_t SqliteStatement::NameHash::operator()(std::string_view name) const {
    // FNV-1a over the lower-cased bytes.
    std::size_t hash = 14695981039346656037ull;
    // Lowering each byte before hashing keeps this in step with NameEqual: names that differ only
    // in ASCII case hash alike, as the unordered map requires.
    for (char c : name) {
        hash ^= static_cast<unsigned char>(asciiLower(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool SqliteStatement::NameEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

void SqliteStatement::buildColumnMap() const {
    if (m_columnsBuilt) {
        return;
    }
    // The flag is set first. The map depends only on the compiled statement, not on the current
    // row, so it is built once, on the first read by name.
    m_columnsBuilt = true;
    const int count = columnCount();
    // The first column of a name wins, so a join's own table keeps its columns when the other
    // table repeats a name.
    for (int i = 0; i < count; ++i) {
        // Example: for columns id and ID, id maps to 0, because try_emplace keeps the first entry.
        // The second column is then reachable only by index 1.
        m_columns.try_emplace(columnName(i), i);
    }
}

int SqliteStatement::columnIndex(std::string_view name) const {
    buildColumnMap();
    const auto it = m_columns.find(name);
    // Returns -1 for an unknown name. The At readers treat any out-of-range index as NULL, which
    // is how an unknown name reads as NULL, 0 or nullopt.
    return it == m_columns.end() ? -1 : it->second;
}

bool SqliteStatement::isNullAt(int index) const {
    if (index < 0 || index >= columnCount()) {
        return true;
    }
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

std::int64_t SqliteStatement::int64At(int index) const {
    if (isNullAt(index)) {
        return 0;
    }
    return sqlite3_column_int64(m_statement, index);
}

double SqliteStatement::realAt(int index) const {
    if (isNullAt(index)) {
        return 0.0;
    }
    return sqlite3_column_double(m_statement, index);
}

std::optional<std::string> SqliteStatement::textAt(int index) const {
    const std::optional<std::string_view> text = textViewAt(index);
    if (!text) {
        return std::nullopt;
    }
    return std::string(*text);
}

std::optional<std::string_view> SqliteStatement::textViewAt(int index) const {
    if (isNullAt(index)) {
        return std::nullopt;
    }
    // The text is fetched before its byte count, so the count is of the converted text. A null
    // pointer for a value that is not NULL gives an empty view, so only a NULL column reads as
    // nullopt.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    const int size = sqlite3_column_bytes(m_statement, index);
    if (bytes == nullptr) {
        return std::string_view();
    }
    return std::string_view(bytes, static_cast<std::size_t>(size));
}

std::optional<std::string> SqliteStatement::blobAt(int index) const {
    if (isNullAt(index)) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, index));
    const int size = sqlite3_column_bytes(m_statement, index);
    // SQLite returns a null pointer for a zero-length blob. That case gives an empty string, so it
    // stays distinct from NULL.
    if (bytes == nullptr) {
        return std::string();
    }
    return std::string(bytes, static_cast<std::size_t>(size));
}

bool SqliteStatement::isNull(std::string_view name) const {
    return isNullAt(columnIndex(name));
}

std::int64_t SqliteStatement::int64(std::string_view name) const {
    return int64At(columnIndex(name));
}

int SqliteStatement::int32(std::string_view name) const {
    // Read as SQLite's 32-bit accessor does: the low 32 bits of the stored integer.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(int64(name))));
}

double SqliteStatement::real(std::string_view name) const {
    return realAt(columnIndex(name));
}

std::optional<std::string> SqliteStatement::text(std::string_view name) const {
    return textAt(columnIndex(name));
}

std::optional<std::string> SqliteStatement::blob(std::string_view name) const {
    return blobAt(columnIndex(name));
}

// ---- SqliteDatabase ----

std::unique_ptr<SqliteDatabase> SqliteDatabase::openWithFlags(const std::string& path,
                                                              int flags,
                                                              int busyTimeoutMs) {
    sqlite3* db = nullptr;
    // open_v2 can leave a handle behind even when it fails, so the handle is closed here. Closing
    // a null handle does nothing.
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The connection is allocated on the heap before the handler is set. The pointer given to
    // SQLite therefore stays fixed while the unique_ptr itself is moved around.
    std::unique_ptr<SqliteDatabase> connection(new SqliteDatabase(db, busyTimeoutMs));
    sqlite3_busy_handler(db, &SqliteDatabase::onBusy, connection.get());
    return connection;
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::string& path, int busyTimeoutMs) {
    // NOMUTEX turns off SQLite's locking of the connection, so each connection must be used by one
    // thread at a time.
    return openWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                         busyTimeoutMs);
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::openExisting(const std::string& path, int busyTimeoutMs) {
    return openWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, busyTimeoutMs);
}

int SqliteDatabase::onBusy(void* context, int attempts) {
    auto* self = static_cast<SqliteDatabase*>(context);
    const auto now = std::chrono::steady_clock::now();
    // SQLite passes 0 on the first retry of each lock wait, so the clock restarts for every wait.
    // Returning 0 lets the statement fail with SQLITE_BUSY, and returning 1 retries. Example: with
    // the default of 2000 ms, the handler sleeps about 1 ms per retry until 2000 ms have passed
    // since the wait began.
    if (attempts == 0) {
        self->m_busySince = now;
    }
    if (now - self->m_busySince >= std::chrono::milliseconds(self->m_busyTimeoutMs)) {
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

SqliteDatabase::SqliteDatabase(sqlite3* db, int busyTimeoutMs)
    : m_db(db), m_busyTimeoutMs(busyTimeoutMs), m_kept(std::make_shared<SqliteStatement::Kept>()) {}

SqliteDatabase::~SqliteDatabase() {
    // The cache is dropped first so its statements are finalised. Statements still held elsewhere
    // then find the weak link expired and finalise themselves.
    m_kept.reset();
    // close_v2 lets a statement still alive elsewhere finish first instead of leaking the handle.
    sqlite3_close_v2(m_db);
}

std::optional<SqliteStatement> SqliteDatabase::prepare(std::string_view sql) {
    // A cached statement is already reset and unbound, and it gets the same weak link back.
    if (sqlite3_stmt* kept = m_kept->take(sql)) {
        return SqliteStatement(kept, m_kept);
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &statement, &tail);
    if (rc != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    // Only a statement that is the whole text is kept: it is found again by that text.
    const bool whole = tail == sql.data() + sql.size();
    return SqliteStatement(statement, whole ? std::weak_ptr<SqliteStatement::Kept>(m_kept)
                                            : std::weak_ptr<SqliteStatement::Kept>());
}

bool SqliteDatabase::execute(std::string_view sql, const std::vector<SqliteArg>& args) {
    // The statement goes back to the cache when it leaves scope, so repeated calls with the same
    // text compile it only once.
    auto statement = prepare(sql);
    if (!statement || !statement->bindAll(args)) {
        return false;
    }
    return statement->run();
}

bool SqliteDatabase::exec(const std::string& sql) {
    // Runs every statement in the text in order, without the cache or parameters, stopping at the
    // first one that fails. The connection's error message then describes that failure.
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::int64_t SqliteDatabase::lastInsertRowId() const {
    // The rowid of the latest successful INSERT on this connection, whichever statement made it.
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::changes() const {
    return sqlite3_changes(m_db);
}

int SqliteDatabase::lastErrorCode() const {
    return sqlite3_errcode(m_db);
}

std::string SqliteDatabase::lastErrorMessage() const {
    const char* message = sqlite3_errmsg(m_db);
    return message ? std::string(message) : std::string();
}

}  // namespace ns
