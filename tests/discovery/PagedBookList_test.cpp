// The paged-list core under the rules of each browsing list: what one answer does to the rows,
// the counter and the further request, and how overlapping requests keep the pages in order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "discovery/BrowseLists.h"
#include "discovery/PagedBookList.h"
#include "platform/foundation/Json.h"

namespace {

using Notice = PagedListRules::Notice;

// `count` book entries titled by `key`, numbered from `from`; titles of `filtered` entries hold a
// word of the title filter.
std::string entries(int count, const std::string& key, int from = 0, bool filtered = false) {
    std::string out;
    for (int i = from; i < from + count; ++i) {
        out += (out.empty() ? "" : ",") + std::string(R"({"id":")") + std::to_string(i) + R"(",")" + key +
               R"(":")" + (filtered ? "艳史" : "书") + std::to_string(i) + R"("})";
    }
    return out;
}

struct Case {
    const char* name;
    BrowseListKind kind;
    std::string answer;
    size_t rows;
    std::int64_t counter;
    std::optional<std::int64_t> further;
    Notice notice = Notice::None;
};

}  // namespace

// One first page of each kind of answer, across the lists.
TEST(PagedBookListTest, AFirstPageSetsRowsCounterAndFurtherRequest) {
    using namespace browse_lists;
    const std::string twoEqual = R"({"id":"1","name":"甲"},{"id":"1","name":"甲"})";
    const std::string sameIdOtherCover =
        R"({"id":"1","name":"甲","cover":"a"},{"id":"1","name":"甲","cover":"b"})";
    const Case cases[] = {
        {"chart, every title filtered", hotSearchChart(),
         R"({"data":[)" + entries(20, "name", 0, true) + "]}", 0, 2, 2},
        {"chart, 7 rows", hotSearchChart(), R"({"data":[)" + entries(7, "name") + "]}", 7, 2, 2},
        {"chart, 8 rows", finishedChart(), R"({"data":[)" + entries(8, "name") + "]}", 8, 2, std::nullopt},
        {"chart, empty data ends paging", hotSearchChart(), R"({"errno":0,"data":[]})", 0, -1, std::nullopt},
        {"chart, no data", hotSearchChart(), R"({"errno":0})", 0, 1, std::nullopt},
        {"chart, does not parse", hotSearchChart(), "{oops", 0, 1, std::nullopt, Notice::ParseError},
        {"chart, empty object", hotSearchChart(), "{}", 0, 1, std::nullopt, Notice::ParseError},
        {"chart, equal rows shown once", hotSearchChart(),
         R"({"data":[)" + twoEqual + "," + entries(8, "name", 10) + "]}", 9, 2, std::nullopt},
        {"chart, same id other cover", hotSearchChart(),
         R"({"data":[)" + sameIdOtherCover + "," + entries(8, "name", 10) + "]}", 10, 2, std::nullopt},
        {"chart, rows that are not dictionaries or have no name", hotSearchChart(),
         R"({"data":[1,"x",null,{"id":"9"},{"id":"8","name":null},)" + entries(8, "name") + "]}", 8, 2,
         std::nullopt},
        {"source 6, errno 1 with three books", leiDianCategory(),
         R"({"errno":1,"data":[)" + entries(3, "name") + "]}", 3, -1, std::nullopt},
        {"source 6, errno 0 with three books", leiDianCategory(),
         R"({"errno":0,"data":[)" + entries(3, "name") + "]}", 3, 2, 2},
        {"source 6, equal rows both listed", leiDianCategory(), R"({"errno":1,"data":[)" + twoEqual + "]}", 2,
         -1, std::nullopt},
        {"source 6, data is not a list", leiDianCategory(), R"({"errno":0,"data":{"a":1}})", 0, 1,
         std::nullopt, Notice::ParseError},
        {"source 4, success missing", yiSouCategory(), R"({"all_book_items":[)" + entries(3, "name") + "]}",
         3, -1, std::nullopt},
        {"source 4, success 1", yiSouCategory(),
         R"({"success":1,"all_book_items":[)" + entries(20, "name") + "]}", 20, 2, std::nullopt},
        {"source 4, all filtered", yiSouCategory(),
         R"({"success":1,"all_book_items":[)" + entries(20, "name", 0, true) + "]}", 0, 2, 2},
        {"source 5, never asks on its own", zhuiShuCategory(), R"({"books":[)" + entries(3, "title") + "]}",
         3, 2, std::nullopt},
        {"source 5, no filter, equal rows once", zhuiShuCategory(),
         R"({"books":[{"_id":"1","title":"艳史"},{"_id":"1","title":"艳史"}]})", 1, 2, std::nullopt},
        {"source 5, empty books change nothing", zhuiShuCategory(), R"({"books":[]})", 0, 1, std::nullopt},
        {"source 5, does not parse", zhuiShuCategory(), "<html>", 0, 1, std::nullopt},
        {"source 3, no more books", souGouCategory(), "[]", 0, 1, std::nullopt, Notice::NoMoreBooks},
        {"source 3, a root that is not a list", souGouCategory(), R"({"book":"x"})", 0, 1, std::nullopt,
         Notice::NoMoreBooks},
        {"source 3, equal rows both listed", souGouCategory(), R"([{"book":"甲"},{"book":"甲"},{"id":"3"}])",
         2, 2, 2},
        {"ranking, equal books shown once", maleRanking(),
         R"({"ranking":{"books":[{"_id":"1","title":"甲"},{"_id":"1","title":"甲"}]}})", 1, 2, std::nullopt},
        {"ranking, no books", maleRanking(), R"({"ranking":{"_id":"x"}})", 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagedBookList list(c.kind.rules);
        PagedBookList::Ticket ticket = list.refresh();
        PagedBookList::Outcome outcome = list.take(ticket, ns::parseJson(c.answer));
        EXPECT_FALSE(outcome.stale);
        EXPECT_EQ(list.rows().size(), c.rows);
        EXPECT_EQ(list.counter(), c.counter);
        EXPECT_EQ(outcome.notice, c.notice);
        ASSERT_EQ(outcome.further.has_value(), c.further.has_value());
        if (c.further) {
            EXPECT_EQ(outcome.further->page, *c.further);
            // The further page's answer does not ask again, however short the list still is.
            PagedBookList::Outcome next = list.take(*outcome.further, ns::parseJson(c.answer));
            EXPECT_FALSE(next.further.has_value());
        }
    }
}

// At the end of paging load-more asks nothing until a pull starts again at page 1; a page that
// failed or brought nothing is asked again.
TEST(PagedBookListTest, LoadMoreAsksTheCounterPageUntilTheEnd) {
    PagedBookList chart(browse_lists::hotSearchChart().rules);
    chart.take(chart.refresh(), ns::parseJson(R"({"data":[)" + entries(10, "name") + "]}"));
    std::optional<PagedBookList::Ticket> more = chart.loadMore();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->page, 2);
    chart.failed(*more);
    more = chart.loadMore();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->page, 2);
    chart.take(*more, ns::parseJson(R"({"data":[]})"));
    EXPECT_EQ(chart.counter(), PagedBookList::kEnd);
    EXPECT_FALSE(chart.loadMore());
    EXPECT_EQ(chart.rows().size(), 10u);
    EXPECT_EQ(chart.refresh().page, 1);

    PagedBookList souGou(browse_lists::souGouCategory().rules);
    souGou.take(souGou.refresh(), ns::parseJson("[" + entries(10, "book") + "]"));
    more = souGou.loadMore();
    ASSERT_TRUE(more);
    EXPECT_EQ(souGou.take(*more, ns::parseJson("[]")).notice, Notice::NoMoreBooks);
    more = souGou.loadMore();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->page, 2);
}

// Overlaps: a load-more while the automatic further page is on its way asks nothing; an answer of
// the refresh before a pull lists nothing; so the list holds pages 1…k in order.
TEST(PagedBookListTest, OverlappingRequestsKeepThePagesInOrder) {
    auto page = [](int n) {
        return ns::parseJson(R"({"errno":0,"data":[)" + entries(n == 1 ? 5 : 20, "name", n * 100) + "]}");
    };
    PagedBookList list(browse_lists::leiDianCategory().rules);
    PagedBookList::Outcome first = list.take(list.refresh(), page(1));
    ASSERT_TRUE(first.further);
    EXPECT_FALSE(list.loadMore());  // page 2 is on its way
    list.take(*first.further, page(2));
    std::optional<PagedBookList::Ticket> third = list.loadMore();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->page, 3);
    // A pull while page 3 is on its way: page 3 comes late and is dropped.
    PagedBookList::Ticket restart = list.refresh();
    EXPECT_TRUE(list.take(*third, page(3)).stale);
    EXPECT_EQ(list.rows().size(), 25u);
    PagedBookList::Outcome again = list.take(restart, page(1));
    ASSERT_TRUE(again.further);
    list.take(*again.further, page(2));
    ASSERT_EQ(list.rows().size(), 25u);
    EXPECT_EQ(list.rows().front()["id"].stringValue(), "100");
    EXPECT_EQ(list.rows()[5]["id"].stringValue(), "200");
    EXPECT_EQ(list.counter(), 3);
}
