/*
 * Keeps the page bookkeeping for a paged list. refresh and loadMore hand out tickets and mark one
 * request in flight; failed and take settle it, and only take changes the rows and the counter.
 * take checks the ticket and the answer's shape, then walks booksPath to the array. It passes each
 * row through the title filter and the duplicate test, and moves the counter by the end mark and
 * the empty-page rule. Duplicates are found through a multimap from whole-row hash to row
 * position, then confirmed by full equality.
 */
#include "discovery/PagedBookList.h"

#include <functional>

#include "core/Common.h"
#include "discovery/RowText.h"

namespace {

// Folds value into seed with a fixed odd constant and shifted copies of seed, so the result
// depends on the order in which values are folded.
std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

// Replaces any ticket in flight, so loadMore stays blocked until this page 1 answers or fails, and
// every older ticket is stale from now on.
PagedBookList::Ticket PagedBookList::refresh() {
    m_counter = 1;
    ++m_generation;
    Ticket ticket{1, m_generation};
    m_inFlight = ticket;
    return ticket;
}

// Uses the counter as it stands; only take moves it, so a failed request leaves the same page to
// ask for again.
std::optional<PagedBookList::Ticket> PagedBookList::loadMore() {
    if (m_counter == kEnd || m_inFlight) {
        return std::nullopt;
    }
    Ticket ticket{m_counter, m_generation};
    m_inFlight = ticket;
    return ticket;
}

// A ticket is current only when it is exactly the one in flight, with the same generation and
// page. At most one ticket is in flight, so any other answer is stale, including a repeat of one
// already taken.
bool PagedBookList::current(const Ticket& ticket) const {
    return m_inFlight && m_inFlight->generation == ticket.generation && m_inFlight->page == ticket.page;
}

void PagedBookList::failed(const Ticket& ticket) {
    if (current(ticket)) {
        m_inFlight.reset();
    }
}

// Clears the hash index together with the rows, because m_rowIndex holds positions into m_rows.
void PagedBookList::clear() {
    m_rows.clear();
    m_rowIndex.clear();
}

PagedBookList::Outcome PagedBookList::take(const Ticket& ticket, const std::optional<ns::Value>& answer) {
    Outcome outcome;
    if (!current(ticket)) {
        outcome.stale = true;
        return outcome;
    }
    // The in-flight mark is cleared before the answer is judged, so even an answer that only
    // yields a notice frees loadMore again.
    m_inFlight.reset();
    const bool firstPage = ticket.page == 1;
    // Only a list or a dictionary with entries is an answer; anything else did not parse as one.
    if (!answer || !(answer->isDictionary() || answer->isArray()) || answer->empty()) {
        outcome.notice = m_rules.unparsable;
        return outcome;
    }
    // With emptiesBeforeLooking, a first page clears the rows even when its books then turn out
    // missing; otherwise the old rows survive a page 1 that has no book array.
    if (firstPage && m_rules.emptiesBeforeLooking) {
        clear();
    }
    // Walks booksPath one key at a time; a step that is no dictionary or lacks the key ends at
    // null, which counts as missing books. Example: the path {"data","list"} on
    // {"data":{"list":[…]}} reaches the array.
    const ns::Value* books = &*answer;
    for (const std::string& key : m_rules.booksPath) {
        books = books->isDictionary() ? books->find(key) : nullptr;
        if (!books) {
            break;
        }
    }
    // A list of books that is not an array counts as missing.
    if (!books || !books->isArray() || (m_rules.emptyIsMissing && books->empty())) {
        outcome.notice = m_rules.missingBooks;
        return outcome;
    }
    if (firstPage) {
        clear();
    }
    const ns::Value::Array& elements = books->elements();
    for (const ns::Value& row : elements) {
        append(row);
    }

    // The end mark is read from the answer's root, not from the book array.
    bool ended = false;
    switch (m_rules.endMark) {
        case PagedListRules::EndMark::None:
            break;
        case PagedListRules::EndMark::ErrnoNotZero:
            ended = (*answer)["errno"].integerValue() != 0;
            break;
        case PagedListRules::EndMark::SuccessNotOne:
            ended = (*answer)["success"].integerValue() != 1;
            break;
    }
    if (elements.empty() && m_rules.emptyPage == PagedListRules::EmptyPage::EndsPaging) {
        ended = true;
    }
    // Under EmptyPage::Ignored an empty page leaves the counter unchanged, so the next loadMore
    // asks for the same page again. Otherwise the counter becomes the ticket's page + 1: answering
    // page 3 sets it to 4, whatever it held.
    if (ended) {
        m_counter = kEnd;
    } else if (!elements.empty() || m_rules.emptyPage == PagedListRules::EmptyPage::Advances) {
        m_counter = ticket.page + 1;
    }

    // Example: page 1 leaves 5 rows after filtering and duplicates, and the counter is now 2. A
    // page-2 ticket is put in flight and returned for the screen to send at once.
    if (firstPage && m_rules.furtherPageWhenShort && m_counter != kEnd && m_rows.size() <= kShortPage) {
        Ticket further{m_counter, m_generation};
        m_inFlight = further;
        outcome.further = further;
    }
    return outcome;
}

// Rows that are not dictionaries are skipped. When titleKey is set, a row is dropped if its title
// is missing, is neither text nor a number, or is a filter word.
void PagedBookList::append(const ns::Value& row) {
    if (!row.isDictionary()) {
        return;
    }
    if (!m_rules.titleKey.empty()) {
        std::optional<std::string> title = row_text::textOf(row[m_rules.titleKey]);
        if (!title || Common::isFilterWord(*title)) {
            return;
        }
    }
    // Every kept row is indexed by its hash; equal rows are looked for only when dropsEqualRows is
    // set, and hash collisions are settled by comparing whole values.
    const std::uint64_t hash = hashOf(row);
    if (m_rules.dropsEqualRows) {
        auto [first, last] = m_rowIndex.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (m_rows[it->second] == row) {
                return;
            }
        }
    }
    m_rowIndex.emplace(hash, m_rows.size());
    m_rows.push_back(row);
}

// The seed starts from the type, so integer 1 and bool true start differently. Arrays fold their
// elements in order, so [1,2] and [2,1] differ.
std::uint64_t PagedBookList::hashOf(const ns::Value& value) {
    std::uint64_t seed = static_cast<std::uint64_t>(value.type()) * 0x100000001b3ULL;
    switch (value.type()) {
        case ns::Value::Type::Null:
            return seed;
        case ns::Value::Type::Bool:
            return mix(seed, *value.asBool() ? 1 : 0);
        case ns::Value::Type::Integer:
            return mix(seed, static_cast<std::uint64_t>(*value.asInteger()));
        case ns::Value::Type::Real:
            return mix(seed, std::hash<double>{}(*value.asReal()));
        case ns::Value::Type::String:
            return mix(seed, std::hash<std::string>{}(*value.asString()));
        case ns::Value::Type::Data: {
            const ns::Value::Bytes& bytes = *value.asData();
            return mix(seed, std::hash<std::string_view>{}(std::string_view(
                                 reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        }
        case ns::Value::Type::Array:
            for (const ns::Value& element : value.elements()) {
                seed = mix(seed, hashOf(element));
            }
            return seed;
        case ns::Value::Type::Dictionary: {
            // Equal dictionaries may hold their members in another order: members add up.
            std::uint64_t sum = 0;
            // Each key is mixed with its member's hash before the sum, so swapping values between
            // two keys changes the result.
            for (const auto& [key, member] : value.items()) {
                sum += mix(std::hash<std::string>{}(key), hashOf(member));
            }
            return mix(seed, sum);
        }
    }
    return seed;
}
