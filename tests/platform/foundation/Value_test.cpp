/*
 * Exercises a dynamically typed value: lenient readers that fall back to null, empty or zero; the
 * text forms of numbers; insertion-ordered dictionaries whose copies change independently; and
 * equality that keeps types apart.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

namespace {

TEST(Value, ReadersNeverThrowOnMissingKeysOrWrongTypes) {
    const ns::Value book = ns::Value::dictionary({
        {"name", "斗破苍穹"},
        {"count", "21"},
        {"score", 8.5},
        {"finished", true},
        {"tags", ns::Value::array({"玄幻", 3})},
    });
    // Each kind of receiver (null, number, string, empty array and dictionary) must answer every
    // missing lookup with null instead of throwing.
    const ns::Value values[] = {ns::Value(), ns::Value(3), ns::Value("x"), ns::Value::array(), book};
    for (const ns::Value& v : values) {
        EXPECT_TRUE(v["missing"].isNull());
        EXPECT_TRUE(v[7].isNull());
        EXPECT_TRUE(v[-1].isNull());
        EXPECT_TRUE(v[7u].isNull());
        EXPECT_TRUE(v[std::size_t{7}].isNull());
        EXPECT_TRUE(v["a"]["b"][0]["c"].isNull());
        EXPECT_EQ(v["missing"].stringValue(), "");
        EXPECT_EQ(v["missing"].integerValue(), 0);
        EXPECT_FALSE(v["missing"].boolValue());
    }
    EXPECT_EQ(book["name"].stringValue(), "斗破苍穹");
    // The string "21" converts on read, giving 21 as an integer and 21.0 as a double.
    EXPECT_EQ(book["count"].integerValue(), 21);
    EXPECT_DOUBLE_EQ(book["count"].doubleValue(), 21.0);
    EXPECT_EQ(book["score"].stringValue(), "8.5");
    // 8.5 reads as the text "8.5" but truncates to 8 when asked for an integer.
    EXPECT_EQ(book["score"].integerValue(), 8);
    EXPECT_EQ(book["finished"].stringValue(), "1");
    EXPECT_EQ(book["tags"][0].stringValue(), "玄幻");
    EXPECT_EQ(book["tags"][1].stringValue(), "3");
    EXPECT_EQ(book["tags"].count(), 2u);
    EXPECT_EQ(book["tags"].stringValue(), "");  // not a string or a number
    EXPECT_EQ(book["name"]["x"].stringValue(), "");
    EXPECT_TRUE(book.has("score"));
    // The as- readers are strict: a dictionary or a real gives no integer, while the real still
    // gives its value through asReal.
    EXPECT_FALSE(book.asInteger());
    EXPECT_EQ(book["score"].asInteger(), std::nullopt);
    EXPECT_EQ(book["score"].asReal(), 8.5);
}

TEST(Value, NumbersDescribeThemselvesAsNSNumber) {
    struct Case {
        ns::Value value;
        const char* text;
    };
    // Whole reals print without a fraction (21.0 as "21"), large ones in exponent form, and 1/3
    // with sixteen significant digits; booleans print as 1 and 0.
    const Case cases[] = {
        {21, "21"},
        {21.5, "21.5"},
        {21.0, "21"},
        {-0.25, "-0.25"},
        {1e20, "1e+20"},
        {0.1, "0.1"},
        {true, "1"},
        {false, "0"},
        {"文字", "文字"},
        {ns::Value(), ""},
        {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.stringValue(), c.text);
    }
}

TEST(Value, DictionariesKeepInsertionOrderAndCopiesAreIndependent) {
    ns::Value d = ns::Value::dictionary();
    d.set("z", 1);
    d.set("a", 2);
    d.set("m", 3);
    d.set("a", 4);  // replacing keeps the place
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(d["a"].integerValue(), 4);

    // Changing the copy must leave d untouched.
    ns::Value copy = d;
    copy.set("z", "changed");
    copy.remove("m");
    EXPECT_EQ(d["z"].integerValue(), 1);
    EXPECT_TRUE(d.has("m"));
    EXPECT_FALSE(copy.has("m"));
    EXPECT_FALSE(copy.remove("m"));

    // A default null value becomes an array on its first append.
    ns::Value list;
    list.append(1);
    list.append("two");
    EXPECT_TRUE(list.isArray());
    EXPECT_TRUE(list.setAt(0, 10));
    // Index 5 lies past the two elements, so setAt refuses instead of growing the array.
    EXPECT_FALSE(list.setAt(5, 10));
    EXPECT_TRUE(list.removeAt(1));
    EXPECT_EQ(list, ns::Value::array({10}));
}

TEST(Value, LargeDictionariesStayOrderedThroughChanges) {
    ns::Value d;
    for (int i = 0; i < 100; ++i) {
        d.set("k" + std::to_string(i), i);
    }
    const ns::Value before = d;
    d.set("k50", "replaced");
    EXPECT_TRUE(d.remove("k10"));
    EXPECT_FALSE(d.remove("k10"));
    d.set("new", true);
    // 100 keys, minus k10, plus new, leaves 100; replacing k50 adds nothing.
    EXPECT_EQ(d.count(), 100u);
    EXPECT_EQ(d["k50"].stringValue(), "replaced");
    EXPECT_EQ(d["k99"].integerValue(), 99);
    EXPECT_TRUE(d["k10"].isNull());
    // With k10 gone, the later keys move down one place, so position 10 now holds k11.
    EXPECT_EQ(d.keys()[10], "k11");
    EXPECT_EQ(d.keys().back(), "new");
    EXPECT_EQ(before["k50"].integerValue(), 50);
    EXPECT_EQ(before.count(), 100u);
}

TEST(Value, EqualityKeepsTypesApart) {
    // Integer, real, boolean and string values never compare equal across types, even when they
    // print alike.
    EXPECT_NE(ns::Value(1), ns::Value(1.0));
    EXPECT_NE(ns::Value(1), ns::Value(true));
    EXPECT_NE(ns::Value("1"), ns::Value(1));
    EXPECT_EQ(ns::Value::data(std::string_view("ab")), ns::Value::data(ns::Value::Bytes{'a', 'b'}));
    // Dictionaries compare by members, not by order.
    EXPECT_EQ(ns::Value::dictionary({{"a", 1}, {"b", 2}}), ns::Value::dictionary({{"b", 2}, {"a", 1}}));
    EXPECT_NE(ns::Value::dictionary({{"a", 1}}), ns::Value::dictionary({{"a", 1}, {"b", 2}}));
    EXPECT_NE(ns::Value::array({1, 2}), ns::Value::array({2, 1}));
}

}  // namespace
