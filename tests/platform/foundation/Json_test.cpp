#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
    // A text is one value up to its last byte, and JSON allows a NUL byte nowhere: one after a whole
    // value is refused as a space there would be. Each is read by the plain reader and, past its
    // nesting limit, by the general one alone.
    using namespace std::string_view_literals;
    for (const std::string_view text :
         {"{\"a\":1}\0{\"b\":2}"sv, "null\0garbage"sv, "null\0"sv, "[1.5]\0"sv, "1.5\0 "sv,
          "{\"a\":1}\0<html>502 Bad Gateway</html>"sv, "\0{}"sv, "\0"sv, "[\"a\0b\"]"sv}) {
        EXPECT_FALSE(ns::parseJson(text)) << ns::toJson(ns::Value(std::string(text)));
        EXPECT_FALSE(ns::parseJson(text, 1000)) << ns::toJson(ns::Value(std::string(text)));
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

// What JSON holds reads the same in every form a chapter's answer may take it: escapes of every
// kind, characters written as escapes (a pair for one beyond the first plane), repeated keys (the
// last stands), integers at the edges of 64 bits, white space anywhere between, a byte order mark
// before; and what JSON refuses (a lone half of a pair, a raw control character or broken UTF-8 in a
// string, a number in another form, anything after the value) gives nothing.
TEST(Json, ReadsEveryFormOfStringsAndIntegers) {
    using ns::Value;
    const struct {
        std::string text;
        std::optional<Value> value;
    } cases[] = {
        {R"({"a":"x\"\\\/\b\f\n\r\ty"})", Value::dictionary({{"a", "x\"\\/\b\f\n\r\ty"}})},
        {R"("\u9875\u0041\u00e9\u00E9")", Value("页Aéé")},
        {R"("\ud83d\ude00!")", Value("\U0001F600!")},
        {R"("\u0000")", Value(std::string("\0", 1))},
        {R"("\ud83d")", std::nullopt},
        {R"("\ude00")", std::nullopt},
        {R"("\ud83dx")", std::nullopt},
        {R"("\ud83d\u0041")", std::nullopt},
        {R"("\u12")", std::nullopt},
        {"\"tab\there\"", std::nullopt},
        {"\"\xC3\x28\"", std::nullopt},
        {"\"\xED\xA0\x80\"", std::nullopt},
        {"\"\x7F 墨页\"", Value("\x7F 墨页")},
        {"{\"\xE9\xA1\":1}", std::nullopt},
        {"[\"\xF0\x9F\x98\x80\xE9\xA1\"]", std::nullopt},
        {"[\"\xF0\x9F\x98\x80\"]", Value::array({"\U0001F600"})},
        {"[\x80]", std::nullopt},
        {R"({"k":1,"k":2})", Value::dictionary({{"k", 2}})},
        {" [ 1 , -2 , 0 , -0, 9223372036854775807 , -9223372036854775808 , 123456789012345678 ]\n",
         Value::array({1, -2, 0, 0, INT64_MAX, INT64_MIN, 123456789012345678})},
        {"[18446744073709551616]", Value::array({18446744073709551616.0})},
        {"[1.5, -2e3]", Value::array({1.5, -2000.0})},
        {"[01]", std::nullopt},
        {"[-]", std::nullopt},
        {"[1.]", std::nullopt},
        {"[+1]", std::nullopt},
        {"\xEF\xBB\xBF{\"a\":1}", Value::dictionary({{"a", 1}})},
        {R"({"a":[true,false,null,{}],"b":{"c":[]},"深":"度"})",
         Value::dictionary({{"a", Value::array({true, false, Value(), Value::dictionary()})},
                            {"b", Value::dictionary({{"c", Value::array()}})},
                            {"深", "度"}})},
        {"\t\r\n \"x\" \n", Value("x")},
        {R"({"a":1}})", std::nullopt},
        {R"({"a":1,})", std::nullopt},
        {"[1 2]", std::nullopt},
        {"[tru]", std::nullopt},
        {"{\"a\":\"b\"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Value> read = ns::parseJson(c.text);
        EXPECT_EQ(read.has_value(), c.value.has_value()) << c.text;
        if (read && c.value) {
            EXPECT_EQ(*read, *c.value) << c.text;
            EXPECT_EQ(read->type(), c.value->type()) << c.text;
        }
    }
}

}  // namespace
