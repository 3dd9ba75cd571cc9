/*
 * Checks that DebugLog prints nothing below level 40 and, at level 40, writes one line through the
 * log sink carrying its tag and text. Also checks that ServerConfiguration keeps only mainURL from
 * its dictionary.
 */
#include "core/DebugLog.h"
#include "core/ServerConfiguration.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DebugLogTest, SilentAtTheStartLevelAndNeverFormatsItsValues) {
    std::vector<std::string> lines;
    ns::setLogSink([&](std::string_view line) { lines.emplace_back(line); });

    ASSERT_EQ(debugLevel(), 0);
    DebugLog("要过滤的数组 %@", std::string("x"));
    // Level 39 is still below the threshold, so both calls leave no line.
    setDebugLevel(39);
    DebugLog("要过滤的数组 %@", std::string("x"));
    EXPECT_TRUE(lines.empty());

    setDebugLevel(40);
    // Outside text carrying conversions is printed as it is.
    DebugLog("更新时间未 %zd %@", 7, std::string("%s%n%d"));
    setDebugLevel(0);
    // The sink is cleared before the assertions, so no later logging reaches the local vector.
    ns::setLogSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("CorvantheDebug:更新时间未 7 %s%n%d")) << lines[0];
}

TEST(ServerConfigurationTest, TakesOnlyTheMainAddress) {
    const ServerConfiguration configuration(
        ns::Value::dictionary({{"mainURL", "http://m.wisenovel.test/"},
                               {"serverNum", 3},
                               {"serverClassList", ns::Value::array({1})}}));
    EXPECT_EQ(configuration.mainURL, "http://m.wisenovel.test/");
    // serverNum and serverClassList are present in the input but are expected to stay at their
    // defaults.
    EXPECT_EQ(configuration.serverNum, 0);
    EXPECT_TRUE(configuration.serverClassList.isNull());
    EXPECT_TRUE(configuration.parseOfLevels.isNull());
}

}  // namespace
