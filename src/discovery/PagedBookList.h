#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Value.h"

// The rows and the page counter of a paged book list, and how the list takes one page of a
// service's answer. Every browsing list (the four rank tabs and the category lists of four services)
// is this one object configured by its `PagedListRules`; the screens only send the requests, show the
// notices and draw the rows.
//
// The counter holds the next page to ask for, from 1; -1 means the service said there is no further
// page. Each request carries a ticket: the page it asked for and the refresh it belongs to. An
// answer of an older refresh changes nothing, an answer sets the counter from the page it asked for
// (never "counter + 1"), and only a request that asked for page 1 empties the list. While the
// counter's page is being fetched, a load-more asks for nothing, so overlapping pulls and load-mores
// list pages 1…k in order, none skipped or doubled.
struct PagedListRules {
    // What the screen tells the user about an answer.
    enum class Notice {
        None,
        ParseError,   // "数据解析错误，请稍后再试"
        NoMoreBooks,  // "没有更多的书籍了"
    };
    // What an answer whose list of books is empty does to the counter.
    enum class EmptyPage {
        EndsPaging,  // -1
        Ignored,     // nothing changes
        Advances,    // the counter moves on as after any page
    };
    // Where the service marks its last page, besides an empty page.
    enum class EndMark {
        None,
        ErrnoNotZero,   // "errno" read as an integer is not 0
        SuccessNotOne,  // "success" read as an integer is not 1 (absent included)
    };

    // Keys from the answer's root to the array of books; none: the root itself is the array.
    std::vector<std::string> booksPath = {};
    // The key of the title that the title filter reads; empty: no filter. A row without a title
    // under the key is never listed.
    std::string titleKey = {};
    // A row equal, as a whole dictionary, to a listed one is left out.
    bool dropsEqualRows = false;
    // A first page empties the list as soon as the answer parses, before its books are looked for.
    bool emptiesBeforeLooking = false;
    EmptyPage emptyPage = EmptyPage::Advances;
    EndMark endMark = EndMark::None;
    // A first page that leaves 7 rows or fewer asks for one further page at once.
    bool furtherPageWhenShort = false;
    // What an answer that does not parse (or parses to nothing) shows, and one without its list.
    Notice unparsable = Notice::ParseError;
    Notice missingBooks = Notice::None;
    // Whether an empty list of books counts as a missing one (its notice, counter unchanged).
    bool emptyIsMissing = false;
};

class PagedBookList {
public:
    static constexpr std::int64_t kEnd = -1;
    // A first page that leaves this many rows or fewer asks for the next page at once.
    static constexpr size_t kShortPage = 7;

    struct Ticket {
        std::int64_t page = 1;
        std::uint64_t generation = 0;
    };

    // What an answer did.
    struct Outcome {
        // The answer belonged to an older refresh (or a ticket not in flight): nothing changed.
        bool stale = false;
        PagedListRules::Notice notice = PagedListRules::Notice::None;
        // The page to ask for at once.
        std::optional<Ticket> further;
    };

    explicit PagedBookList(PagedListRules rules) : m_rules(std::move(rules)) {}

    const PagedListRules& rules() const { return m_rules; }
    const std::vector<ns::Value>& rows() const { return m_rows; }
    std::int64_t counter() const { return m_counter; }
    bool isFetching() const { return m_inFlight.has_value(); }

    // Pull-to-refresh: the counter back to 1 in a new refresh; the ticket for page 1. Answers of
    // earlier requests are dropped from now on; the rows stay until page 1 answers.
    Ticket refresh();
    // Load-more: the ticket for the counter's page; nothing at the end of paging or while that
    // page is being fetched.
    std::optional<Ticket> loadMore();
    // The request of a ticket failed: the counter stays, so the next load-more asks again.
    void failed(const Ticket& ticket);
    // The parsed answer of a ticket's request (nothing when it did not parse).
    Outcome take(const Ticket& ticket, const std::optional<ns::Value>& answer);

    // Empties the list (no request involved).
    void clear();

private:
    bool current(const Ticket& ticket) const;
    void append(const ns::Value& row);
    static std::uint64_t hashOf(const ns::Value& value);

    PagedListRules m_rules;
    std::vector<ns::Value> m_rows;
    // Row hashes to row positions, for the whole-dictionary duplicate test.
    std::unordered_multimap<std::uint64_t, size_t> m_rowIndex;
    std::int64_t m_counter = 1;
    std::uint64_t m_generation = 0;
    std::optional<Ticket> m_inFlight;
};
