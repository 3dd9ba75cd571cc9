#include "discovery/BrowseLists.h"

namespace browse_lists {

namespace {

using Request = BrowseListKind::Request;
using StatusMark = BrowseListKind::StatusMark;
using Notice = PagedListRules::Notice;
using EmptyPage = PagedListRules::EmptyPage;
using EndMark = PagedListRules::EndMark;

// The two charts of source 6: filtered on "name", equal rows dropped, an empty page ends paging.
BrowseListKind chart(const char* title, const char* type) {
    BrowseListKind kind;
    kind.request = Request::Chart;
    kind.source = 6;
    kind.tabTitle = title;
    kind.chartType = type;
    kind.rankTab = true;
    kind.rules = {.booksPath = {"data"},
                  .titleKey = "name",
                  .dropsEqualRows = true,
                  .emptiesBeforeLooking = true,
                  .emptyPage = EmptyPage::EndsPaging,
                  .furtherPageWhenShort = true,
                  .unparsable = Notice::ParseError,
                  .missingBooks = Notice::None};
    kind.titleKey = "name";
    kind.coverKey = "cover";
    kind.categoryKey = "classify";
    return kind;
}

// The two rankings of source 5: one page, no load-more.
BrowseListKind ranking(const char* title, const char* gender) {
    BrowseListKind kind;
    kind.request = Request::Ranking;
    kind.source = 5;
    kind.tabTitle = title;
    kind.genderKey = gender;
    kind.rankTab = true;
    kind.loadsMore = false;
    kind.rules = {.booksPath = {"ranking", "books"},
                  .titleKey = "title",
                  .dropsEqualRows = true,
                  .emptiesBeforeLooking = true,
                  .emptyPage = EmptyPage::Ignored,
                  .unparsable = Notice::ParseError,
                  .missingBooks = Notice::None};
    kind.titleKey = "title";
    kind.coverKey = "cover";
    kind.agentCover = true;
    kind.summaryKey = "shortIntro";
    kind.categoryKey = "cat";
    return kind;
}

// The category lists of sources 6 and 4: filtered on "name", equal rows listed again, the
// service marks its last page, and the type line names the list's category.
BrowseListKind serviceCategory(Request request, int source) {
    BrowseListKind kind;
    kind.request = request;
    kind.source = source;
    kind.cancelsRunning = true;
    kind.deferredTap = true;
    kind.rules = {.booksPath = {source == 6 ? "data" : "all_book_items"},
                  .titleKey = "name",
                  .emptyPage = EmptyPage::Advances,
                  .endMark = source == 6 ? EndMark::ErrnoNotZero : EndMark::SuccessNotOne,
                  .furtherPageWhenShort = true,
                  .unparsable = Notice::ParseError,
                  .missingBooks = Notice::ParseError};
    kind.titleKey = "name";
    kind.coverKey = source == 6 ? "cover" : "imgUrl";
    kind.statusMark = source == 6 ? StatusMark::StatusIsOne : StatusMark::StatusIsWanBen;
    return kind;
}

}  // namespace

BrowseListKind hotSearchChart() {
    BrowseListKind kind = chart("热搜榜", "rsb");
    kind.emptySummaryShowsFallback = true;
    kind.statusMark = StatusMark::StatusIsOne;
    return kind;
}

BrowseListKind finishedChart() {
    BrowseListKind kind = chart("完结榜", "rsqb");
    kind.statusMark = StatusMark::AlwaysFinished;
    return kind;
}

BrowseListKind maleRanking() {
    return ranking("男频榜", "male");
}

BrowseListKind femaleRanking() {
    return ranking("女频榜", "female");
}

BrowseListKind zhuiShuCategory() {
    BrowseListKind kind;
    kind.request = Request::ZhuiShuCategory;
    kind.source = 5;
    // No filter, equal rows dropped, an empty or failed page changes nothing and says nothing.
    kind.rules = {.booksPath = {"books"},
                  .dropsEqualRows = true,
                  .emptyPage = EmptyPage::Ignored,
                  .unparsable = Notice::None,
                  .missingBooks = Notice::None,
                  .emptyIsMissing = true};
    kind.titleKey = "title";
    kind.coverKey = "cover";
    kind.agentCover = true;
    kind.summaryKey = "shortIntro";
    kind.categoryKey = "majorCate";
    return kind;
}

BrowseListKind souGouCategory() {
    BrowseListKind kind;
    kind.request = Request::SouGouCategory;
    kind.source = 3;
    kind.cancelsRunning = true;
    // The answer is the list itself; an empty one means there is nothing more (the page is asked
    // again on the next load-more).
    kind.rules = {.titleKey = "book",
                  .emptyPage = EmptyPage::Ignored,
                  .furtherPageWhenShort = true,
                  .unparsable = Notice::NoMoreBooks,
                  .missingBooks = Notice::NoMoreBooks,
                  .emptyIsMissing = true};
    kind.titleKey = "book";
    kind.coverKey = "icon";
    kind.statusLine = true;
    kind.showsServer = true;
    return kind;
}

BrowseListKind leiDianCategory() {
    return serviceCategory(Request::LeiDianCategory, 6);
}

BrowseListKind yiSouCategory() {
    return serviceCategory(Request::YiSouCategory, 4);
}

}  // namespace browse_lists
