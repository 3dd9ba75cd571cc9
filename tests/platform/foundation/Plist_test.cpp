#include "platform/foundation/Plist.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

namespace {

ns::Value sample() {
    return ns::Value::dictionary({
        {"string", "墨页 <&> \"q\""},
        {"integer", 21},
        {"negative", -5},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"real", 21.0},
        {"precise", 0.1 + 0.2},
        {"bool", true},
        {"no", false},
        {"data", ns::Value::data(std::string_view("\x00\x01\xFF", 3))},
        {"array", ns::Value::array({"a", 1, 2.5, ns::Value::array()})},
        {"nested", ns::Value::dictionary({{"k", "v"}})},
        {"empty", ""},
    });
}

TEST(Plist, XmlRoundTripKeepsEveryType) {
    const std::string xml = ns::toXmlPlist(sample());
    const auto back = ns::parsePlist(xml);
    ASSERT_TRUE(back) << xml;
    EXPECT_EQ(*back, sample()) << xml;
    EXPECT_EQ(back->keys(), sample().keys());
    EXPECT_TRUE((*back)["real"].isReal());
    EXPECT_TRUE((*back)["integer"].isInteger());
    EXPECT_TRUE((*back)["bool"].isBool());
}

TEST(Plist, ReadsBinaryPropertyLists) {
    const std::string xml = ns::toXmlPlist(sample());
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    ASSERT_NE(root, nullptr);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    plist_free(root);
    const std::string binary(bin, length);
    plist_to_bin_free(bin);
    ASSERT_TRUE(binary.starts_with("bplist"));
    const auto back = ns::parsePlist(binary);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
}

TEST(Plist, NullsAreLeftOutAndGarbageGivesNothing) {
    const auto back = ns::parsePlist(ns::toXmlPlist(ns::Value::dictionary({{"a", ns::Value()}, {"b", 1}})));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, ns::Value::dictionary({{"b", 1}}));
    EXPECT_FALSE(ns::parsePlist(""));
    EXPECT_FALSE(ns::parsePlist("not a plist"));
    EXPECT_FALSE(ns::parsePlist("<?xml version=\"1.0\"?><plist><dict><key>a</key>"));
}

TEST(Plist, DatesReadAsSecondsSince1970) {
    const auto v = ns::parsePlist(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><date>2001-01-01T00:01:00Z</date></plist>");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isReal());
    EXPECT_DOUBLE_EQ(v->doubleValue(), 978307260.0);
}

TEST(Plist, FilesAreWrittenAndReadBack) {
    const std::string path = ns::documentsDirectory() + "/sample.plist";
    ASSERT_TRUE(ns::writePlistFile(path, sample()));
    EXPECT_EQ(ns::readPlistFile(path), sample());
    EXPECT_FALSE(ns::readPlistFile(path + ".missing"));
    EXPECT_FALSE(ns::writePlistFile(ns::documentsDirectory() + "/no/such/folder/x.plist", sample()));
}

}  // namespace
