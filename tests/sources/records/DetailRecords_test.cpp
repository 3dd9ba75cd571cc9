/*
 * Checks how the four detail-record kinds read a parsed JSON answer: which fixed texts they fall
 * back to, which key feeds each field, and how statuses, cover paths and times are converted. The
 * fixture pins TZ for every test, so that time fields format to a known local day. fieldsOf
 * flattens a record into named optional strings, so a whole record compares in one EXPECT_EQ; an
 * unset optional marks a field the record leaves empty. As the cases show, the second constructor
 * argument of BookDetailModel and YiSouBookDetailModel picks which set of keys is read and which
 * fields are filled.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "sources/requests/BookDetailModel.h"
#include "sources/requests/LeiDianDetailModel.h"
#include "sources/requests/YiSouBookDetailModel.h"
#include "sources/requests/ZhuiShuDetailModel.h"

namespace {

// A literal that fails to parse records a failure naming the text. It still returns a default
// value, so the caller's constructor runs and the remaining checks report too.
ns::Value json(const char* text) {
    auto value = ns::parseJson(text);
    EXPECT_TRUE(value) << text;
    return value ? std::move(*value) : ns::Value();
}

// The dates below are read in one fixed zone, so that a day boundary is where the test expects it.
class DetailRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps whether TZ was set at all, not just its text, so TearDown can unset it instead of
        // leaving an empty value behind.
        const char* zone = std::getenv("TZ");
        m_previousZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        // The nonzero third argument overwrites any existing TZ. The expected times in these tests
        // hold only in this zone.
        setenv("TZ", "Asia/Shanghai", 1);
    }
    void TearDown() override {
        if (m_previousZone) {
            setenv("TZ", m_previousZone->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
    }

private:
    // An empty optional means TZ was absent when the test began.
    std::optional<std::string> m_previousZone;
};

using Fields = std::vector<std::pair<const char*, std::optional<std::string>>>;

// The field name travels with each value, so a failing comparison prints which field differs. The
// order must match the expected lists in the tests below.
Fields fieldsOf(const LeiDianDetailModel& m) {
    return {{"bookName", m.bookName},
            {"bookAuthor", m.bookAuthor},
            {"bookCatory", m.bookCatory},
            {"bookStatus", m.bookStatus},
            {"bookDesc", m.bookDesc},
            {"bookCoverUrl", m.bookCoverUrl},
            {"bookLasterChapterName", m.bookLasterChapterName},
            {"bookLasterChapterTime", m.bookLasterChapterTime},
            {"bookLeiDianID", m.bookLeiDianID},
            {"bookID", m.bookID}};
}

// Same layout as LeiDian's list, with bookTocID in place of bookLeiDianID.
Fields fieldsOf(const ZhuiShuDetailModel& m) {
    return {{"bookName", m.bookName},
            {"bookAuthor", m.bookAuthor},
            {"bookCatory", m.bookCatory},
            {"bookStatus", m.bookStatus},
            {"bookDesc", m.bookDesc},
            {"bookCoverUrl", m.bookCoverUrl},
            {"bookLasterChapterName", m.bookLasterChapterName},
            {"bookLasterChapterTime", m.bookLasterChapterTime},
            {"bookTocID", m.bookTocID},
            {"bookID", m.bookID}};
}

// Adds a chapter URL, the id and MD fields and the two MD5 fields, fourteen entries in all.
Fields fieldsOf(const BookDetailModel& m) {
    return {{"bookName", m.bookName},
            {"bookAuthor", m.bookAuthor},
            {"bookCatory", m.bookCatory},
            {"bookStatus", m.bookStatus},
            {"bookDesc", m.bookDesc},
            {"bookCoverUrl", m.bookCoverUrl},
            {"bookLasterChapterName", m.bookLasterChapterName},
            {"bookLasterChapterUrl", m.bookLasterChapterUrl},
            {"bookLasterChapterTime", m.bookLasterChapterTime},
            {"bookID", m.bookID},
            {"bookMD", m.bookMD},
            {"bookNameMD5", m.bookNameMD5},
            {"bookAuthorMD5", m.bookAuthorMD5},
            {"bookChapterID", m.bookChapterID}};
}

// The detail fields plus a tuiJian group. Which group gets filled depends on the constructor's
// second argument, as the cases below show.
Fields fieldsOf(const YiSouBookDetailModel& m) {
    return {{"bookName", m.bookName},
            {"bookAuthor", m.bookAuthor},
            {"bookCatory", m.bookCatory},
            {"bookStatus", m.bookStatus},
            {"bookDesc", m.bookDesc},
            {"bookCoverUrl", m.bookCoverUrl},
            {"bookLasterChapterName", m.bookLasterChapterName},
            {"bookLasterChapterUrl", m.bookLasterChapterUrl},
            {"bookLasterChapterTime", m.bookLasterChapterTime},
            {"bookGID", m.bookGID},
            {"bookNID", m.bookNID},
            {"bookNameMD5", m.bookNameMD5},
            {"bookAuthorMD5", m.bookAuthorMD5},
            {"bookChapterID", m.bookChapterID},
            {"tuiJianBookName", m.tuiJianBookName},
            {"tuiJianBookAuthor", m.tuiJianBookAuthor},
            {"tuiJianBookGID", m.tuiJianBookGID},
            {"tuiJianBookNID", m.tuiJianBookNID},
            {"tuiJianBookCover", m.tuiJianBookCover}};
}

// Names the empty optional so the expected tables read as lists. A field expected as unset must be
// an empty optional; empty text does not match.
const std::nullopt_t unset = std::nullopt;

// Every kind and mode built from an empty dictionary. The expected lists show which fields default
// to a placeholder, which to empty text, and which stay unset.
TEST_F(DetailRecordsTest, EmptyDictionaryGivesTheFixedTexts) {
    const ns::Value empty = ns::Value::dictionary();
    struct Case {
        const char* record;
        Fields actual;
        Fields expected;
    };
    // Defaults differ by kind and mode even for the same field. bookLasterChapterTime is "暂无" for
    // LeiDian but "未知" for ZhuiShu. SouGou's bookStatus is "连载中" with mode 1 but "暂无" with mode 0.
    // YiSou with mode 2 leaves every detail field unset and fills only the tuiJian group, where
    // tuiJianBookAuthor still stays unset.
    const Case cases[] = {
        {"LeiDian",
         fieldsOf(LeiDianDetailModel(empty)),
         {{"bookName", "暂无"},
          {"bookAuthor", "暂无"},
          {"bookCatory", "未知"},
          {"bookStatus", "推荐"},
          {"bookDesc", "暂无"},
          {"bookCoverUrl", ""},
          {"bookLasterChapterName", "暂无"},
          {"bookLasterChapterTime", "暂无"},
          {"bookLeiDianID", ""},
          {"bookID", unset}}},
        {"ZhuiShu",
         fieldsOf(ZhuiShuDetailModel(empty)),
         {{"bookName", "暂无"},
          {"bookAuthor", "暂无"},
          {"bookCatory", "未知"},
          {"bookStatus", "推荐"},
          {"bookDesc", "暂无"},
          {"bookCoverUrl", ""},
          {"bookLasterChapterName", "暂无"},
          {"bookLasterChapterTime", "未知"},
          {"bookTocID", ""},
          {"bookID", unset}}},
        {"SouGou detail",
         fieldsOf(BookDetailModel(empty, 1)),
         {{"bookName", "暂无"},
          {"bookAuthor", "暂无"},
          {"bookCatory", "暂无"},
          {"bookStatus", "连载中"},
          {"bookDesc", "暂无"},
          {"bookCoverUrl", ""},
          {"bookLasterChapterName", "暂无"},
          {"bookLasterChapterUrl", ""},
          {"bookLasterChapterTime", "暂无"},
          {"bookID", ""},
          {"bookMD", ""},
          {"bookNameMD5", ""},
          {"bookAuthorMD5", ""},
          {"bookChapterID", ""}}},
        {"SouGou recommendation",
         fieldsOf(BookDetailModel(empty, 0)),
         {{"bookName", "暂无"},
          {"bookAuthor", "暂无"},
          {"bookCatory", "暂无"},
          {"bookStatus", "暂无"},
          {"bookDesc", "暂无"},
          {"bookCoverUrl", ""},
          {"bookLasterChapterName", "暂无"},
          {"bookLasterChapterUrl", ""},
          {"bookLasterChapterTime", "暂无"},
          {"bookID", ""},
          {"bookMD", ""},
          {"bookNameMD5", ""},
          {"bookAuthorMD5", ""},
          {"bookChapterID", ""}}},
        {"YiSou detail",
         fieldsOf(YiSouBookDetailModel(empty, 1)),
         {{"bookName", "暂无"},
          {"bookAuthor", "暂无"},
          {"bookCatory", "暂无"},
          {"bookStatus", "暂无"},
          {"bookDesc", "暂无"},
          {"bookCoverUrl", ""},
          {"bookLasterChapterName", "暂无"},
          {"bookLasterChapterUrl", ""},
          {"bookLasterChapterTime", "暂无"},
          {"bookGID", ""},
          {"bookNID", ""},
          {"bookNameMD5", ""},
          {"bookAuthorMD5", ""},
          {"bookChapterID", ""},
          {"tuiJianBookName", unset},
          {"tuiJianBookAuthor", unset},
          {"tuiJianBookGID", unset},
          {"tuiJianBookNID", unset},
          {"tuiJianBookCover", unset}}},
        {"YiSou recommendation",
         fieldsOf(YiSouBookDetailModel(empty, 2)),
         {{"bookName", unset},
          {"bookAuthor", unset},
          {"bookCatory", unset},
          {"bookStatus", unset},
          {"bookDesc", unset},
          {"bookCoverUrl", unset},
          {"bookLasterChapterName", unset},
          {"bookLasterChapterUrl", unset},
          {"bookLasterChapterTime", unset},
          {"bookGID", unset},
          {"bookNID", unset},
          {"bookNameMD5", unset},
          {"bookAuthorMD5", unset},
          {"bookChapterID", unset},
          {"tuiJianBookName", "暂无"},
          {"tuiJianBookAuthor", unset},
          {"tuiJianBookGID", ""},
          {"tuiJianBookNID", ""},
          {"tuiJianBookCover", ""}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.record;
    }
}

// One full answer per kind. Each checks which key feeds which field, and that keys belonging to
// another kind or mode are ignored.
TEST_F(DetailRecordsTest, FullDictionariesAreReadKeyByKey) {
    // bid is a JSON number, but bookLeiDianID holds its decimal text. Status 0 reads as "连载", like
    // 2 does in the status cases. The latest chapter name comes from the nested
    // ext.latestCh.title, and the seconds timestamp keeps hours and minutes.
    const LeiDianDetailModel leiDian(json(R"({"bid": 8812, "name": "墨页试读", "author": "试读者",
        "cover": "http://img.novelcovers.test/6/8812.png", "clazz": "玄幻", "status": 0, "desc": "简介",
        "ext": {"latestCh": {"title": "第二十章"}}, "timestamp": 1483199999})"));
    // No key in this answer feeds bookID, so it stays unset even with every other field filled.
    EXPECT_EQ(fieldsOf(leiDian), (Fields{{"bookName", "墨页试读"},
                                         {"bookAuthor", "试读者"},
                                         {"bookCatory", "玄幻"},
                                         {"bookStatus", "连载"},
                                         {"bookDesc", "简介"},
                                         {"bookCoverUrl", "http://img.novelcovers.test/6/8812.png"},
                                         {"bookLasterChapterName", "第二十章"},
                                         // 31 December stays in its own year.
                                         {"bookLasterChapterTime", "2016-12-31 23:59"},
                                         {"bookLeiDianID", "8812"},
                                         {"bookID", unset}}));

    // The "/agent/" prefix is cut from the cover and the rest is kept still percent-encoded. Only
    // the date part of "updated" is kept, and _id fills bookTocID.
    const ZhuiShuDetailModel zhuiShu(json(R"({"_id": "5a1b", "title": "三章小书", "author": "小墨",
        "cover": "/agent/http%3A%2F%2Fimg.novelcovers.test%2F5%2F5a1b.png", "cat": "都市", "isSerial": true,
        "lastChapter": "第三章", "longIntro": "长简介", "updated": "2016-05-01T10:20:30.000Z"})"));
    EXPECT_EQ(fieldsOf(zhuiShu), (Fields{{"bookName", "三章小书"},
                                         {"bookAuthor", "小墨"},
                                         {"bookCatory", "都市"},
                                         {"bookStatus", "连载"},
                                         {"bookDesc", "长简介"},
                                         {"bookCoverUrl", "http%3A%2F%2Fimg.novelcovers.test%2F5%2F5a1b.png"},
                                         {"bookLasterChapterName", "第三章"},
                                         {"bookLasterChapterTime", "2016-05-01"},
                                         {"bookTocID", "5a1b"},
                                         {"bookID", unset}}));

    // In mode 1, status 2 reads as "已完结" and picurl fills the cover. The numeric date and
    // chaptercid become their decimal digits, with no reformatting.
    const BookDetailModel souGou(json(R"({"book": "一章完", "author": "独章", "type": "武侠", "status": 2,
        "desc": "d", "chapter": "第一章", "chapterurl": "u", "date": 20160501, "id": "3001", "md": "m1",
        "picurl": "p", "nameMD5": "n5", "authorMD5": "a5", "chaptercid": 77})"),
                                 1);
    EXPECT_EQ(fieldsOf(souGou), (Fields{{"bookName", "一章完"},
                                        {"bookAuthor", "独章"},
                                        {"bookCatory", "武侠"},
                                        {"bookStatus", "已完结"},
                                        {"bookDesc", "d"},
                                        {"bookCoverUrl", "p"},
                                        {"bookLasterChapterName", "第一章"},
                                        {"bookLasterChapterUrl", "u"},
                                        {"bookLasterChapterTime", "20160501"},
                                        {"bookID", "3001"},
                                        {"bookMD", "m1"},
                                        {"bookNameMD5", "n5"},
                                        {"bookAuthorMD5", "a5"},
                                        {"bookChapterID", "77"}}));

    // Mode 0 reads another key set: bookName, info, bookId, bookMd and bookCover instead of book,
    // desc, id, md and picurl. The status text passes through as given. The chapter key is
    // ignored, so the chapter fields keep their defaults.
    const BookDetailModel souGouRecommendation(json(R"({"bookName": "r", "author": "a", "type": "t",
        "status": "完本", "info": "i", "bookId": 12, "bookMd": "md", "bookCover": "c", "chapter": "ignored"})"),
                                               0);
    EXPECT_EQ(fieldsOf(souGouRecommendation), (Fields{{"bookName", "r"},
                                                      {"bookAuthor", "a"},
                                                      {"bookCatory", "t"},
                                                      {"bookStatus", "完本"},
                                                      {"bookDesc", "i"},
                                                      {"bookCoverUrl", "c"},
                                                      {"bookLasterChapterName", "暂无"},
                                                      {"bookLasterChapterUrl", ""},
                                                      {"bookLasterChapterTime", "暂无"},
                                                      {"bookID", "12"},
                                                      {"bookMD", "md"},
                                                      {"bookNameMD5", ""},
                                                      {"bookAuthorMD5", ""},
                                                      {"bookChapterID", ""}}));

    // name is a detail key and novel_name a recommendation key; only the first is read in mode 1.
    const ns::Value yiSouAnswer = json(R"({"name": "n", "author": "a", "category": "c", "classes": "连载",
        "desc": "d", "last_chapter_name": "l", "last_time": 1483199999000, "gid": 4001, "nid": "n4",
        "img_url": "i", "novel_name": "ignored"})");
    const YiSouBookDetailModel yiSou(yiSouAnswer, 1);
    // last_time is in milliseconds. 1483199999000 is the same instant as LeiDian's 1483199999
    // seconds above and gives the same day, with no time of day.
    EXPECT_EQ(yiSou.bookLasterChapterTime, "2016-12-31");
    // A numeric gid becomes its decimal text, like LeiDian's bid.
    EXPECT_EQ(yiSou.bookGID, "4001");
    EXPECT_EQ(yiSou.bookNID, "n4");
    EXPECT_EQ(yiSou.bookCoverUrl, "i");
    EXPECT_EQ(yiSou.bookStatus, "连载");
    // Mode 1 leaves the tuiJian group unset even though novel_name is present.
    EXPECT_FALSE(yiSou.tuiJianBookName);

    // In mode 2, gid, novel_name, cover_url and nid fill the tuiJian fields. The detail key name
    // is ignored and bookName stays unset. No key here feeds tuiJianBookAuthor.
    const YiSouBookDetailModel yiSouRecommendation(
        json(R"({"gid": 9, "novel_name": "推荐书", "cover_url": "cv", "nid": "n9", "name": "ignored"})"), 2);
    EXPECT_EQ(yiSouRecommendation.tuiJianBookGID, "9");
    EXPECT_EQ(yiSouRecommendation.tuiJianBookName, "推荐书");
    EXPECT_EQ(yiSouRecommendation.tuiJianBookCover, "cv");
    EXPECT_EQ(yiSouRecommendation.tuiJianBookNID, "n9");
    EXPECT_FALSE(yiSouRecommendation.bookName);
    EXPECT_FALSE(yiSouRecommendation.tuiJianBookAuthor);
}

// Conversions one field at a time. Each case names a lambda that builds a record from the input
// and returns the field under test.
TEST_F(DetailRecordsTest, StatusesCoversAndTimesConvert) {
    struct Case {
        const char* input;
        // A plain function pointer. The captureless lambdas below convert to it implicitly.
        std::string (*read)(const ns::Value&);
        const char* expected;
    };
    const auto leiDianStatus = [](const ns::Value& d) { return LeiDianDetailModel(d).bookStatus; };
    const auto zhuiShuStatus = [](const ns::Value& d) { return ZhuiShuDetailModel(d).bookStatus; };
    const auto souGouStatus = [](const ns::Value& d) { return BookDetailModel(d, 1).bookStatus; };
    // Only a cover path that carries exactly one "/agent/" prefix yields a URL, namely the rest
    // after it. A URL without the prefix, a second "/agent/" or a non-text value gives empty text.
    const auto zhuiShuCover = [](const ns::Value& d) { return ZhuiShuDetailModel(d).bookCoverUrl; };
    // The date part of "updated" is kept whether or not a time follows. null gives empty text
    // rather than the "未知" that a missing key gives.
    const auto zhuiShuTime = [](const ns::Value& d) { return ZhuiShuDetailModel(d).bookLasterChapterTime; };
    // LeiDian's timestamp is in seconds and is accepted as a number or as numeric text. 1462118399
    // and 1462118400 are one second apart, fall on either side of local midnight, and so give
    // dates a day apart.
    const auto leiDianTime = [](const ns::Value& d) { return LeiDianDetailModel(d).bookLasterChapterTime; };
    // A missing or non-object ext, or a latestCh without a title, gives the placeholder. A null
    // title gives empty text.
    const auto leiDianLatest = [](const ns::Value& d) { return LeiDianDetailModel(d).bookLasterChapterName; };
    const auto yiSouTime = [](const ns::Value& d) {
        // Relies on mode 1 filling this field, which the empty-dictionary test shows it does even
        // with no keys. The millisecond inputs 1462118400000 and 1462118399999 mirror LeiDian's
        // seconds and split at the same local midnight.
        return *YiSouBookDetailModel(d, 1).bookLasterChapterTime;
    };
    // A numeric name becomes its decimal text, so 12.5 reads as "12.5".
    const auto leiDianName = [](const ns::Value& d) { return LeiDianDetailModel(d).bookName; };
    // LeiDian reads 1 and "1" as finished, and text, null or 2 as serial. ZhuiShu's isSerial gives
    // "连载" for 1 and "完结" for false or 0. SouGou reads 2 and "3" as finished, and falls back to
    // "连载中" for text, null or an array.
    const Case cases[] = {
        // The two app services number their statuses the opposite way.
        {R"({"status": 1})", leiDianStatus, "完结"},
        {R"({"status": "1"})", leiDianStatus, "完结"},
        {R"({"status": 2})", leiDianStatus, "连载"},
        {R"({"status": "abc"})", leiDianStatus, "连载"},
        {R"({"status": null})", leiDianStatus, "连载"},
        {R"({"isSerial": 1})", zhuiShuStatus, "连载"},
        {R"({"isSerial": false})", zhuiShuStatus, "完结"},
        {R"({"isSerial": 0})", zhuiShuStatus, "完结"},
        {R"({"status": 0})", souGouStatus, "连载中"},
        {R"({"status": 2})", souGouStatus, "已完结"},
        {R"({"status": "abc"})", souGouStatus, "连载中"},
        {R"({"status": "3"})", souGouStatus, "已完结"},
        {R"({"status": null})", souGouStatus, "连载中"},
        {R"({"status": [1]})", souGouStatus, "连载中"},
        {R"({"cover": "/agent/http://img/x.png"})", zhuiShuCover, "http://img/x.png"},
        {R"({"cover": "http://img/x.png"})", zhuiShuCover, ""},
        {R"({"cover": "/agent/a/agent/b"})", zhuiShuCover, ""},
        {R"({"cover": 12})", zhuiShuCover, ""},
        {R"({"updated": "2016-05-01T10:20:30Z"})", zhuiShuTime, "2016-05-01"},
        {R"({"updated": "2016-05-01"})", zhuiShuTime, "2016-05-01"},
        {R"({"updated": null})", zhuiShuTime, ""},
        // Shanghai is 8 hours ahead of UTC: 16:00 UTC is already the next day there.
        {R"({"timestamp": 1462118400})", leiDianTime, "2016-05-02 00:00"},
        {R"({"timestamp": "1462118399"})", leiDianTime, "2016-05-01 23:59"},
        {R"({"last_time": 1462118400000})", yiSouTime, "2016-05-02"},
        {R"({"last_time": 1462118399999})", yiSouTime, "2016-05-01"},
        {R"({"ext": {"latestCh": {}}})", leiDianLatest, "暂无"},
        {R"({"ext": "x"})", leiDianLatest, "暂无"},
        {R"({"ext": {"latestCh": {"title": null}}})", leiDianLatest, ""},
        // A JSON null counts as present and reads as the empty text.
        {R"({"name": null})", leiDianName, ""},
        {R"({"name": 12.5})", leiDianName, "12.5"},
    };
    for (const auto& c : cases) {
        // The helper parses each input and flags a literal that fails to parse before the reader
        // builds its record. The input text labels any mismatch.
        EXPECT_EQ(c.read(json(c.input)), c.expected) << c.input;
    }
}

}  // namespace
