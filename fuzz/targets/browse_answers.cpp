// The answers of the browsing lists (the four rank tabs and the category lists of four services)
// taken page by page as each list's rules say, and the two index answers of source 5 (the ranking
// index and the category index).
#include <string>

#include "FuzzTarget.h"
#include "discovery/BrowseLists.h"
#include "discovery/IndexAnswers.h"
#include "discovery/PagedBookList.h"
#include "discovery/RowText.h"
#include "platform/foundation/Json.h"

namespace {

const std::vector<BrowseListKind>& kinds() {
    static const std::vector<BrowseListKind> all = {
        browse_lists::hotSearchChart(),  browse_lists::finishedChart(),   browse_lists::maleRanking(),
        browse_lists::femaleRanking(),   browse_lists::zhuiShuCategory(), browse_lists::souGouCategory(),
        browse_lists::leiDianCategory(), browse_lists::yiSouCategory(),
    };
    return all;
}

void checkRows(const PagedBookList& list) {
    const PagedListRules& rules = list.rules();
    FUZZ_CHECK(list.counter() == PagedBookList::kEnd || list.counter() >= 1);
    const std::vector<ns::Value>& rows = list.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FUZZ_CHECK(rows[i].isDictionary());
        if (!rules.titleKey.empty()) {
            FUZZ_CHECK(row_text::textOf(rows[i][rules.titleKey]).has_value());
        }
        // A list that drops equal rows holds no two equal ones (a bounded look for long lists).
        for (std::size_t j = i + 1; rules.dropsEqualRows && j < rows.size() && j < i + 64; ++j) {
            FUZZ_CHECK(!(rows[i] == rows[j]));
        }
    }
}

}  // namespace

MOYE_FUZZ_TARGET(browse_answers) {
    const std::optional<ns::Value> answer = ns::parseJson(fuzz::bytes(data, size));
    for (const BrowseListKind& kind : kinds()) {
        PagedBookList list(kind.rules);
        // The first page, the further page a short first page asks for, then a load-more: every
        // page answered alike.
        PagedBookList::Outcome outcome = list.take(list.refresh(), answer);
        FUZZ_CHECK(!outcome.stale);
        if (outcome.further) {
            FUZZ_CHECK(!list.loadMore());
            list.take(*outcome.further, answer);
        }
        if (const auto more = list.loadMore()) {
            FUZZ_CHECK(more->page == list.counter());
            list.take(*more, answer);
        }
        checkRows(list);
    }
    for (const char* side : {"male", "female"}) {
        index_answers::firstRankingId(answer, side);
    }
    const index_answers::CategorySides sides = index_answers::categorySides(answer);
    for (const auto* entries : {&sides.male, &sides.female}) {
        for (const ns::Value& entry : entries->value_or(std::vector<ns::Value>{})) {
            // What a grid item shows.
            entry["name"].stringValue();
            entry["bookCount"].stringValue();
        }
    }
    return 0;
}
