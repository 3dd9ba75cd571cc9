/*
 * Keeps searchable items in an SQLite file and answers full-text queries over them. Each write
 * (indexSearchableItems, deleteAllSearchableItems) is posted to the index's serial queue and
 * reports through its completion there. search() and count() run synchronously on the same queue,
 * so they see every write queued before them. database() opens the connection lazily on that queue
 * and applies the schema. Before text reaches the FTS5 table or a query, searchTerms() spaces out
 * each non-ASCII character so that it becomes a token of its own rather than part of one long run.
 */
#include "platform/foundation/SearchIndex.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Value.h"

namespace ns {

namespace {

// `items` keeps what an item shows; `terms` is its full-text index, row for row (same rowid). The
// searchable columns hold the text as searchTerms() sets it apart.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
CREATE TABLE IF NOT EXISTS items (
    id INTEGER PRIMARY KEY,
    uid TEXT NOT NULL UNIQUE,
    domain TEXT NOT NULL,
    content_type TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT NOT NULL,
    keywords TEXT NOT NULL
);
CREATE VIRTUAL TABLE IF NOT EXISTS terms USING fts5(title, keywords, description, tokenize = 'unicode61');
)sql";

// Weights of the title, keyword and description columns in the ranking.
constexpr const char* kRank = "bm25(terms, 10.0, 5.0, 1.0)";

// Keywords are stored as one JSON array string in items.keywords. keywordsFromJson reads them back
// in the same order.
std::string keywordsJson(const std::vector<std::string>& keywords) {
    Value list = Value::array();
    for (const auto& keyword : keywords) {
        list.append(keyword);
    }
    return toJson(list);
}

// Text that does not parse gives an empty list, not an error. search() passes "[]" when the column
// is NULL.
std::vector<std::string> keywordsFromJson(const std::string& text) {
    std::vector<std::string> keywords;
    if (auto list = parseJson(text)) {
        for (const auto& keyword : list->elements()) {
            keywords.push_back(keyword.stringValue());
        }
    }
    return keywords;
}

// An FTS5 query for the text: one phrase of its terms, the last one a prefix.
std::string phraseQuery(std::string_view text) {
    // Example: the text say "hi" passes through searchTerms unchanged and becomes the query "say
    // ""hi"""*. Doubling each quote keeps a quote in the text from closing the phrase early.
    std::string query = "\"";
    for (char c : SearchIndex::searchTerms(text)) {
        if (c == '"') {
            query += "\"\"";
        } else {
            query += c;
        }
    }
    query += "\"*";
    return query;
}

// Writes all items in one transaction, so either every item lands or none does. Any failed
// statement rolls back and returns false, leaving the connection's error for the caller to read.
// An item whose uid already exists keeps its row id: its items row is updated, and its terms row
// is deleted and inserted again, because the two tables are tied by that rowid.
bool runAll(SqliteDatabase& db, const std::vector<SearchableItem>& items) {
    if (!db.exec("BEGIN")) {
        return false;
    }
    for (const auto& item : items) {
        const auto& set = item.attributeSet;
        std::int64_t rowId = 0;
        // The lookup statement goes back to the connection's kept statements at the end of this
        // block, reset and unbound. Each later item in the loop therefore reuses it already
        // compiled.
        if (auto find = db.prepare("SELECT id FROM items WHERE uid = ?")) {
            find->bindText(1, item.uniqueIdentifier);
            if (find->step() == SqliteStatement::Step::Row) {
                rowId = find->int64At(0);
            }
        }
        bool ok = true;
        if (rowId != 0) {
            ok =
                db.execute(
                    "UPDATE items SET domain = ?, content_type = ?, title = ?, description = ?, keywords = ? "
                    "WHERE id = ?",
                    {item.domainIdentifier, set.contentType, set.title, set.contentDescription,
                     keywordsJson(set.keywords), rowId}) &&
                db.execute("DELETE FROM terms WHERE rowid = ?", {rowId});
        } else {
            ok = db.execute(
                "INSERT INTO items (uid, domain, content_type, title, description, keywords) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {item.uniqueIdentifier, item.domainIdentifier, set.contentType, set.title,
                 set.contentDescription, keywordsJson(set.keywords)});
            // This is read right after the INSERT, so it is the new items row's id. The terms row
            // below is given that same id.
            rowId = db.lastInsertRowId();
        }
        // Keywords are joined with spaces into one column. Each column goes through searchTerms()
        // so the stored tokens match the ones phraseQuery() builds.
        ok = ok && db.execute("INSERT INTO terms (rowid, title, keywords, description) VALUES (?, ?, ?, ?)",
                              {rowId, SearchIndex::searchTerms(set.title),
                               SearchIndex::searchTerms(join(set.keywords, " ")),
                               SearchIndex::searchTerms(set.contentDescription)});
        if (!ok) {
            // This also undoes the rows written for earlier items in the loop, since they all
            // share the one transaction.
            db.exec("ROLLBACK");
            return false;
        }
    }
    return db.exec("COMMIT");
}

}  // namespace

SearchIndex& SearchIndex::defaultSearchableIndex() {
    // The vector is allocated and never freed, so the indexes survive static destruction and
    // references returned earlier stay valid until exit.
    static std::mutex mutex;
    // Indexes of earlier homes stay alive: a caller may still hold one.
    static std::vector<std::unique_ptr<SearchIndex>>* indexes = new std::vector<std::unique_ptr<SearchIndex>>;
    // The path is computed on every call, so a change of home is noticed. Only the last index is
    // compared, and a new path appends a new index instead of replacing the old one.
    const std::string path =
        appendingPathComponent(appendingPathComponent(cachesDirectory(), "Spotlight"), "index.sqlite");
    std::lock_guard lock(mutex);
    if (indexes->empty() || indexes->back()->path() != path) {
        indexes->push_back(std::make_unique<SearchIndex>(path));
    }
    return *indexes->back();
}

SearchIndex::SearchIndex(std::string path)
    : m_path(std::move(path)), m_queue(std::make_unique<SerialQueue>("SearchIndex")) {}

SearchIndex::~SearchIndex() {
    // Queued blocks capture this. Waiting here lets them finish before the queue and the
    // connection are destroyed.
    waitUntilIdle();
}

SqliteDatabase* SearchIndex::database() {
    // A failed open is remembered, so later calls return nullptr at once instead of retrying the
    // open and schema on every write or search.
    if (m_database || m_openFailed) {
        return m_database.get();
    }
    // Only the index's own folder is made: a home that has gone (a test's) is not brought back.
    FileManager::defaultManager().createDirectory(deletingLastPathComponent(m_path), Intermediates::No);
    m_database = SqliteDatabase::open(m_path);
    // If the schema script fails, the connection is dropped and the index is treated as one that
    // cannot be opened.
    if (m_database && !m_database->exec(kSchema)) {
        m_database.reset();
    }
    m_openFailed = m_database == nullptr;
    return m_database.get();
}

void SearchIndex::indexSearchableItems(std::vector<SearchableItem> items, Completion completion) {
    // The items are moved into the block, so the caller's vector is not read after this returns.
    // The completion gets nullopt on success.
    m_queue->async([this, items = std::move(items), completion = std::move(completion)] {
        std::optional<std::string> error;
        SqliteDatabase* db = database();
        if (!db) {
            error = "the search index cannot be opened";
        } else if (!runAll(*db, items)) {
            error = db->lastErrorMessage();
        }
        if (completion) {
            completion(error);
        }
    });
}

void SearchIndex::deleteAllSearchableItems(Completion completion) {
    m_queue->async([this, completion = std::move(completion)] {
        std::optional<std::string> error;
        SqliteDatabase* db = database();
        if (!db) {
            error = "the search index cannot be opened";
        } else if (!db->exec("BEGIN; DELETE FROM items; DELETE FROM terms; COMMIT;")) {
            error = db->lastErrorMessage();
            db->exec("ROLLBACK");
        }
        if (completion) {
            completion(error);
        }
    });
}

std::vector<SearchableItem> SearchIndex::search(std::string_view query, std::size_t limit) {
    std::vector<SearchableItem> found;
    const std::string match = phraseQuery(query);
    // Because the queue is serial, this block runs after every write queued earlier. It fills
    // found by reference, so found is complete when sync returns.
    m_queue->sync([&] {
        SqliteDatabase* db = database();
        if (!db) {
            return;
        }
        // bm25 gives lower scores to better matches, so ascending order puts the best first.
        // items.id breaks ties between equal scores.
        auto statement =
            db->prepare(std::string("SELECT items.* FROM terms JOIN items ON items.id = terms.rowid "
                                    "WHERE terms MATCH ? ORDER BY ") +
                        kRank + ", items.id LIMIT ?");
        if (!statement || !statement->bindAll({match, static_cast<std::int64_t>(limit)})) {
            return;
        }
        // A step error ends the loop just as Done does, and the rows read so far are returned.
        while (statement->step() == SqliteStatement::Step::Row) {
            SearchableItem item;
            // items.* carries only the items columns, so these names are never shadowed by terms
            // columns. A NULL value reads as empty.
            item.uniqueIdentifier = statement->text("uid").value_or("");
            item.domainIdentifier = statement->text("domain").value_or("");
            item.attributeSet.contentType = statement->text("content_type").value_or("");
            item.attributeSet.title = statement->text("title").value_or("");
            item.attributeSet.contentDescription = statement->text("description").value_or("");
            item.attributeSet.keywords = keywordsFromJson(statement->text("keywords").value_or("[]"));
            found.push_back(std::move(item));
        }
    });
    return found;
}

std::size_t SearchIndex::count() {
    std::size_t n = 0;
    m_queue->sync([&] {
        SqliteDatabase* db = database();
        if (!db) {
            return;
        }
        if (auto statement = db->prepare("SELECT COUNT(*) FROM items");
            statement && statement->step() == SqliteStatement::Step::Row) {
            n = static_cast<std::size_t>(statement->int64At(0));
        }
    });
    return n;
}

void SearchIndex::waitUntilIdle() {
    // On a serial queue, an empty synchronous block returns only after every block queued before
    // it has run.
    m_queue->sync([] {});
}

std::string SearchIndex::searchTerms(std::string_view text) {
    std::string terms;
    terms.reserve(text.size() * 2);
    // ASCII bytes are copied unchanged. A multibyte UTF-8 sequence is sized by its lead byte and
    // copied whole between two spaces. Example: "ab東c" gives "ab 東 c", because 東 has lead byte
    // 0xE6 and so a length of 3. A sequence cut short at the end of the text is clamped to the
    // bytes that are left.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            terms += text[i++];
            continue;
        }
        std::size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        length = std::min(length, text.size() - i);
        terms += ' ';
        terms.append(text.substr(i, length));
        terms += ' ';
        i += length;
    }
    return terms;
}

}  // namespace ns
