/*
 * Checks that each source's chapter entry, built from a parsed JSON value, falls back to fixed
 * defaults when keys are missing and turns present values into text. fieldsOf flattens each model
 * kind into a vector of strings in a fixed order, so that one table of cases can compare every
 * kind with a single EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/YiSouChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"

namespace {

using Fields = std::vector<std::string>;

// Field order here must match the expected vectors in the case table; reordering one without the
// other makes every case for that kind fail.
Fields fieldsOf(const ChapterModel& m) {
    return {m.chapterName, m.chapterCmd, m.chapterUrl};
}
Fields fieldsOf(const YiSouChapterModel& m) {
    return {m.chapterName, m.chapterNid, m.chapterUrl, m.chapterSite, m.chapterSort};
}
Fields fieldsOf(const ZhuiShuChapterModel& m) {
    return {m.chapterName, m.chapterUrl};
}
Fields fieldsOf(const LeiDianChapterModel& m) {
    return {m.chapterName, m.chapterUrl, m.chapterCidx, m.chapterID};
}

// A literal that fails to parse is not reported here. It quietly becomes a default ns::Value, so
// such a case would only show up as a field mismatch.
ns::Value json(const char* text) {
    auto value = ns::parseJson(text);
    return value ? std::move(*value) : ns::Value();
}

TEST(ChapterEntriesTest, DefaultsAndConversions) {
    struct Case {
        const char* what;
        Fields actual;
        Fields expected;
    };
    // An empty dictionary means every key is absent. That gives the default columns below: the
    // placeholder for the name, empty text for most fields, and "0" for LeiDian's cidx.
    const ns::Value empty = ns::Value::dictionary();
    // Every model is built inside the array initializer, so a constructor that throws ends the
    // whole test instead of failing a single case.
    const Case cases[] = {
        {"SouGou, empty", fieldsOf(ChapterModel(empty)), {"暂无", "", ""}},
        {"YiSou, empty", fieldsOf(YiSouChapterModel(empty)), {"暂无", "", "", "", ""}},
        {"ZhuiShu, empty", fieldsOf(ZhuiShuChapterModel(empty)), {"暂无", ""}},
        {"LeiDian, empty", fieldsOf(LeiDianChapterModel(empty)), {"暂无", "", "0", ""}},
        // Not an object at all: every key is missing.
        {"LeiDian, a string", fieldsOf(LeiDianChapterModel(ns::Value("x"))), {"暂无", "", "0", ""}},
        {"SouGou",
         fieldsOf(
             ChapterModel(json(R"({"name": "第一章 开始", "cmd": "4001", "url": "http://s.test/1.html"})"))),
         {"第一章 开始", "4001", "http://s.test/1.html"}},
        {"YiSou, numbers as decimal text",
         fieldsOf(YiSouChapterModel(
             json(R"({"chapter_name": "第2章", "nid": 77, "curl": "c", "site": "s", "sort": 2})"))),
         {"第2章", "77", "c", "s", "2"}},
        {"ZhuiShu",
         fieldsOf(ZhuiShuChapterModel(json(R"({"title": "第三章", "link": "http://b.test/3?x=1"})"))),
         {"第三章", "http://b.test/3?x=1"}},
        {"LeiDian, numeric cidx",
         fieldsOf(LeiDianChapterModel(json(R"({"cidx": 12, "id": 99, "title": "t", "url": "u"})"))),
         {"t", "u", "12", "99"}},
        {"LeiDian, null values count as present",
         fieldsOf(LeiDianChapterModel(json(R"({"cidx": null, "title": null})"))),
         {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        // The case name labels the failure, because all cases share this one assertion.
        EXPECT_EQ(c.actual, c.expected) << c.what;
    }
}

}  // namespace
