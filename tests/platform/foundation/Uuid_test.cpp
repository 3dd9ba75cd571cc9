/*
 * Checks the shape and uniqueness of generated identifiers, the bounds of the uniform random
 * helper, and how log lines routed through a replaceable sink carry a prefix and keep arguments
 * unformatted.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Uuid.h"

namespace {

TEST(UuidTest, VersionFourInUpperCaseGroups) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string uuid = ns::uuidString();
        ASSERT_EQ(uuid.size(), 36u);
        // Dashes at 8, 13, 18 and 23 split the 36 characters into groups of 8, 4, 4, 4 and 12
        // digits.
        for (std::size_t at : {8u, 13u, 18u, 23u}) {
            EXPECT_EQ(uuid[at], '-') << uuid;
        }
        EXPECT_EQ(uuid[14], '4') << uuid;
        // The digit after the third dash carries the variant, so only 8, 9, A or B may appear
        // there.
        EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos) << uuid;
        EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(RandomTest, UniformStaysBelowItsBound) {
    EXPECT_EQ(ns::randomUniform(0), 0u);
    EXPECT_EQ(ns::randomUniform(1), 0u);
    std::set<std::uint32_t> values;
    for (int i = 0; i < 500; ++i) {
        const auto v = ns::randomUniform(5);
        EXPECT_LT(v, 5u);
        values.insert(v);
    }
    // Across 500 draws every value from 0 to 4 is expected to show up at least once.
    EXPECT_EQ(values.size(), 5u);
}

TEST(LogTest, LinesCarryTimeProcessAndTextWithoutFormattingIt) {
    std::vector<std::string> lines;
    ns::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    ns::log("下载 {} 章", 12);
    ns::log("{}", "100%d {}");  // outside text is an argument, never a format
    ns::setLogSink({});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("] 下载 12 章")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("] 100%d {}")) << lines[1];
    // "yyyy-MM-dd HH:mm:ss.SSS name[pid:tid] "
    EXPECT_EQ(lines[0][4], '-');
    // The date (0–9), a space and HH:mm:ss (11–18) put the dot before the milliseconds at index
    // 19.
    EXPECT_EQ(lines[0][19], '.');
    EXPECT_NE(lines[0].find(" test_platform_foundation["), std::string::npos) << lines[0];
}

}  // namespace
