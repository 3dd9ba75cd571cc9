/*
 * Reads a ZhuiShu book dictionary into text fields. The cover path, the serial flag and the update
 * stamp are turned into display values, and a fixed text fills in for each missing key.
 */
#include "sources/requests/ZhuiShuDetailModel.h"

#include "platform/foundation/Strings.h"
#include "sources/requests/RecordFields.h"

ZhuiShuDetailModel::ZhuiShuDetailModel(const ns::Value& dictionary) {
    using record_fields::text;
    bookTocID = text(dictionary, "_id", "");
    bookName = text(dictionary, "title", "暂无");
    bookAuthor = text(dictionary, "author", "暂无");
    if (const ns::Value* cover = dictionary.find("cover")) {
        // For "/agent/x", split gives "" and "x", so the cover becomes "x". A path with no
        // "/agent/" gives an empty cover.
        const auto pieces = ns::split(cover->stringValue(), "/agent/");
        bookCoverUrl = pieces.size() == 2 ? pieces[1] : "";
    }
    bookCatory = text(dictionary, "cat", "未知");
    if (const ns::Value* serial = dictionary.find("isSerial")) {
        bookStatus = ns::integerValue(serial->stringValue()) == 1 ? "连载" : "完结";
    } else {
        bookStatus = "推荐";
    }
    bookLasterChapterName = text(dictionary, "lastChapter", "暂无");
    bookDesc = text(dictionary, "longIntro", "暂无");
    if (const ns::Value* updated = dictionary.find("updated")) {
        // Keeps the text before the first "T", so "yyyy-MM-ddThh:mm:ss" gives "yyyy-MM-dd".
        bookLasterChapterTime = ns::split(updated->stringValue(), "T").front();
    } else {
        bookLasterChapterTime = "未知";
    }
}
