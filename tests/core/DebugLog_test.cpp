#include "core/DebugLog.h"
#include "core/ServerConfiguration.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugLogTest, SilentAtTheStartLevelAndNeverFormatsItsValues) {
    ASSERT_EQ(debugLevel(), 0);
    testing::internal::CaptureStderr();
    DebugLog("要过滤的数组 %@", std::string("x"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    setDebugLevel(40);
    testing::internal::CaptureStderr();
    // Outside text carrying conversions is printed as it is.
    DebugLog("更新时间未 %zd %@", 7, std::string("%s%n%d"));
    const std::string printed = testing::internal::GetCapturedStderr();
    setDebugLevel(0);
    EXPECT_NE(printed.find("CorvantheDebug:更新时间未 7 %s%n%d"), std::string::npos) << printed;
}

TEST(ServerConfigurationTest, TakesOnlyTheMainAddress) {
    const ServerConfiguration configuration(
        ns::Value::dictionary({{"mainURL", "http://m.wisenovel.test/"},
                               {"serverNum", 3},
                               {"serverClassList", ns::Value::array({1})}}));
    EXPECT_EQ(configuration.mainURL, "http://m.wisenovel.test/");
    EXPECT_EQ(configuration.serverNum, 0);
    EXPECT_TRUE(configuration.serverClassList.isNull());
    EXPECT_TRUE(configuration.parseOfLevels.isNull());
}

}  // namespace
