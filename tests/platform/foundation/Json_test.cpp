#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

TEST(Json, NestingIsLimitedTo32) {
    EXPECT_TRUE(ns::parseJson(nested(32)));
    EXPECT_FALSE(ns::parseJson(nested(33)));
    EXPECT_FALSE(ns::parseJson(nested(100000)));  // deep input never overflows the stack
    EXPECT_TRUE(ns::parseJson(nested(3), 3));
    EXPECT_FALSE(ns::parseJson(nested(4), 3));
}

TEST(Json, InvalidTextGivesNothing) {
    for (const char* text :
         {"", "{", "{\"a\":}", "[1,]", "{'a':1}", "nul", "[1] x", "\"\\x\"", "{\"a\" 1}"}) {
        EXPECT_FALSE(ns::parseJson(text)) << text;
    }
}

TEST(Json, KeepsIntegersRealsAndBoolsApart) {
    const auto v = ns::parseJson(R"({"i":21,"r":21.0,"e":1e2,"b":true,"n":null,"s":"墨\u9875",
                                     "big":18446744073709551615,"neg":-9223372036854775808})");
    ASSERT_TRUE(v);
    EXPECT_TRUE((*v)["i"].isInteger());
    EXPECT_TRUE((*v)["r"].isReal());
    EXPECT_TRUE((*v)["e"].isReal());
    EXPECT_TRUE((*v)["b"].isBool());
    EXPECT_TRUE((*v)["n"].isNull());
    EXPECT_TRUE(v->has("n"));
    EXPECT_EQ((*v)["s"].stringValue(), "墨页");
    EXPECT_TRUE((*v)["big"].isReal());
    EXPECT_EQ((*v)["neg"].asInteger(), INT64_MIN);
    EXPECT_EQ(v->keys(), (std::vector<std::string>{"i", "r", "e", "b", "n", "s", "big", "neg"}));
    // Fragments read as NSJSONSerialization's fragments do.
    EXPECT_EQ(ns::parseJson("42"), ns::Value(42));
}

TEST(Json, RoundTripsThroughText) {
    const ns::Value original = ns::Value::dictionary({
        {"name", "斗破苍穹 \"1\"\n\t\\"},
        {"count", 5000},
        {"ratio", 21.0},
        {"tiny", 0.1},
        {"ok", false},
        {"none", ns::Value()},
        {"list", ns::Value::array({1, 2.5, "three", ns::Value::dictionary()})},
        {"control", std::string("\x01", 1)},
    });
    for (const auto style : {ns::JsonStyle::Compact, ns::JsonStyle::Pretty}) {
        const std::string text = ns::toJson(original, style);
        const auto back = ns::parseJson(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, original) << text;
        EXPECT_EQ(back->keys(), original.keys());
    }
    EXPECT_EQ(ns::toJson(ns::Value::dictionary({{"a", 1}, {"b", ns::Value::array()}})), R"({"a":1,"b":[]})");
    EXPECT_EQ(ns::toJson(ns::Value::data(std::string_view("hi!"))), "\"aGkh\"");
    // Invalid UTF-8 is written as U+FFFD, so the text always parses again.
    EXPECT_TRUE(ns::parseJson(ns::toJson(ns::Value("bad\xFF"))));
}

}  // namespace
