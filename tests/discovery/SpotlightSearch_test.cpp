// A Spotlight keyword lands on the search results of the search tab, in simplified script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/SearchResultTableViewController.h"
#include "support/RunLoopWait.h"
#include "support/ScreensApp.h"
#include "support/ServicesFixture.h"

TEST(SpotlightSearch, LandsOnTheResultsForTheSimplifiedKeyword) {
    ScopedStandInServices services;
    ASSERT_TRUE(services.started());
    ScreensApp app;
    ns::NotificationCenter::defaultCenter().post(MainTabViewController::kShowSearchNotification,
                                                 std::string("鬥破蒼穹"));
    app.ui().wait(0.05);
    app.settle();
    EXPECT_EQ(app.tabs().selectedIndex(), 3u);
    auto* results = dynamic_cast<SearchResultTableViewController*>(app.top(3));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->keyword(), "斗破苍穹");
    EXPECT_EQ(results->title(), "斗破苍穹");
    // The rank tabs ask the same service for their rankings meanwhile: the search is the one
    // request for "/book/fuzzy-search".
    auto searches = [&] {
        std::vector<std::string> out;
        for (const auto& request : services->requests().forRole(services::ServiceRole::ZhuiShu)) {
            if (request.target.starts_with("/book/fuzzy-search")) {
                out.push_back(request.target);
            }
        }
        return out;
    };
    ASSERT_TRUE(testsupport::runUntil([&] { return !searches().empty(); }));
    EXPECT_EQ(searches(), std::vector<std::string>{
                              "/book/fuzzy-search?query=%E6%96%97%E7%A0%B4%E8%8B%8D%E7%A9%B9&limit=20&start=0"});
}
