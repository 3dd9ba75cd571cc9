#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

class SerialQueue;
class SqliteDatabase;

// What an item shows in the system's search results (CSSearchableItemAttributeSet).
struct SearchableItemAttributeSet {
    // A content type name such as kSearchContentTypeText.
    std::string contentType;
    std::string title;
    std::string contentDescription;
    std::vector<std::string> keywords;

    bool operator==(const SearchableItemAttributeSet&) const = default;
};

// One searchable item (CSSearchableItem).
struct SearchableItem {
    std::string uniqueIdentifier;
    std::string domainIdentifier;
    SearchableItemAttributeSet attributeSet;

    bool operator==(const SearchableItem&) const = default;
};

inline constexpr const char* kSearchContentTypeText = "public.text";
// The user-activity type and user-information key with which a chosen result continues the
// application (CSSearchableItemActionType, CSSearchableItemActivityIdentifier).
inline constexpr const char* kSearchableItemActionType = "com.apple.corespotlightitem";
inline constexpr const char* kSearchableItemActivityIdentifier = "kCSSearchableItemActivityIdentifier";

// The device's search index (CSSearchableIndex) as this machine keeps it: an SQLite file with a
// full-text (FTS5) table, under Library/Caches/Spotlight/ for the default index. The shell's search
// box asks it with search().
//
// Writes are queued on a serial queue of the index and return at once; their completion runs on
// that queue. Searches wait for the writes queued before them, so a search always sees them. An
// item replaces the item of the same unique identifier. Any thread.
//
// Text is matched by character for Chinese and Japanese (which have no spaces between words) and by
// word otherwise; a query matches its characters and words in order, the last one as a prefix.
class SearchIndex {
public:
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    // The index of the current home's Library/Caches/Spotlight/index.sqlite (another one after the
    // home has changed).
    static SearchIndex& defaultSearchableIndex();

    // An index kept in the file at `path` (created with its folder, not the folder's parents, when
    // missing).
    explicit SearchIndex(std::string path);
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    const std::string& path() const { return m_path; }

    void indexSearchableItems(std::vector<SearchableItem> items, Completion completion = {});
    void deleteAllSearchableItems(Completion completion = {});

    // The items matching `query`, best first: matches in titles before keywords before descriptions.
    // Nothing for a query without any letter or digit, or when the index cannot be read.
    std::vector<SearchableItem> search(std::string_view query, std::size_t limit = 20);
    // Items in the index.
    std::size_t count();
    // Waits until the writes queued so far are done.
    void waitUntilIdle();

    // The text as the full-text table stores it: each character outside ASCII set apart by spaces.
    static std::string searchTerms(std::string_view text);

private:
    // Opens the file and makes the tables on first use; on the queue.
    SqliteDatabase* database();

    std::string m_path;
    std::unique_ptr<SerialQueue> m_queue;
    std::unique_ptr<SqliteDatabase> m_database;
    bool m_openFailed = false;
};

}  // namespace ns
