/*
 * Builds a source-6 book record from the detail dictionary: plain keys go through
 * record_fields::text, while the status, the latest chapter's title and its time are derived from
 * their raw values.
 */
#include "sources/requests/LeiDianDetailModel.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Strings.h"
#include "sources/requests/RecordFields.h"

LeiDianDetailModel::LeiDianDetailModel(const ns::Value& dictionary) {
    using record_fields::text;
    bookLeiDianID = text(dictionary, "bid", "");
    bookName = text(dictionary, "name", "暂无");
    bookAuthor = text(dictionary, "author", "暂无");
    bookCoverUrl = text(dictionary, "cover", "");
    bookCatory = text(dictionary, "clazz", "未知");
    if (const ns::Value* status = dictionary.find("status")) {
        // The status is read as text first and then as an integer, so a string "1" and a number 1
        // both give the finished text.
        bookStatus = ns::integerValue(status->stringValue()) == 1 ? "完结" : "连载";
    } else {
        bookStatus = "推荐";
    }
    // "ext" and "latestCh" that are not objects count as missing.
    const ns::Value* title = dictionary["ext"]["latestCh"].find("title");
    bookLasterChapterName = title != nullptr ? title->stringValue() : "暂无";
    bookDesc = text(dictionary, "desc", "暂无");
    if (const ns::Value* timestamp = dictionary.find("timestamp")) {
        // The stamp also passes through text before becoming a double, so string and number stamps
        // format alike.
        bookLasterChapterTime =
            ns::Date::format(ns::doubleValue(timestamp->stringValue()), "yyyy-MM-dd HH:mm");
    } else {
        bookLasterChapterTime = "暂无";
    }
}
