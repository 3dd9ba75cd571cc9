// The answers of the keyword searches of sources 5, 4, 6 and 3 as the search results take them,
// and the detail each listed row opens.
#include "FuzzTarget.h"
#include "discovery/SearchAnswers.h"
#include "discovery/SearchResultTableViewController.h"
#include "platform/foundation/Json.h"

MOYE_FUZZ_TARGET(search_answers) {
    const std::optional<ns::Value> answer = ns::parseJson(fuzz::bytes(data, size));
    for (const int source : {5, 4, 6, 3}) {
        const std::optional<search_answers::Page> page = search_answers::read(source, answer);
        if (!page) {
            continue;
        }
        FUZZ_CHECK(page->books.size() <= page->entries);
        FUZZ_CHECK(static_cast<std::size_t>(page->named) <= page->entries);
        for (const ns::Value& book : page->books) {
            FUZZ_CHECK(book.isDictionary());
            SearchResultTableViewController::detailFor({book, source});
        }
    }
    return 0;
}
