#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"

// How the search results read one service's answer to a keyword search: the entries of its list
// whose title is there and holds no filter word.
namespace search_answers {

struct Page {
    // The entries to list, in the answer's order.
    std::vector<ns::Value> books;
    // The entries of the answer's list, taken or not; none means the service has no further page.
    std::size_t entries = 0;
    // Source 6: the entries that name a book, listed or not (its offset moves by these).
    std::int64_t named = 0;
};

// The page of `source` (5, 4, 6 or 3) in a parsed answer; nothing when the answer holds no list
// the screen takes, which changes nothing. Sources 5, 4 and 6 answer a non-empty dictionary with
// the list under "books", "all_book_items" or "data"; source 3 answers the list itself.
std::optional<Page> read(int source, const std::optional<ns::Value>& answer);

}  // namespace search_answers
