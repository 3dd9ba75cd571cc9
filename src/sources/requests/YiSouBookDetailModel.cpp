/*
 * Builds a YiSou book record from one dictionary. Type 1 reads a whole detail answer into the book
 * fields; any other type reads a recommendation entry. Each field is read through
 * record_fields::text, with a fixed fallback text when its key is missing.
 */
#include "sources/requests/YiSouBookDetailModel.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Strings.h"
#include "sources/requests/RecordFields.h"

YiSouBookDetailModel::YiSouBookDetailModel(const ns::Value& dictionary, std::int64_t type) {
    using record_fields::text;
    // Any type but 1, including 0 or a negative one, returns here, before any book field is
    // touched.
    if (type != 1) {
        tuiJianBookGID = text(dictionary, "gid", "");
        tuiJianBookName = text(dictionary, "novel_name", "暂无");
        tuiJianBookCover = text(dictionary, "cover_url", "");
        tuiJianBookNID = text(dictionary, "nid", "");
        return;
    }
    bookName = text(dictionary, "name", "暂无");
    bookAuthor = text(dictionary, "author", "暂无");
    bookCatory = text(dictionary, "category", "暂无");
    bookStatus = text(dictionary, "classes", "暂无");
    bookDesc = text(dictionary, "desc", "暂无");
    bookLasterChapterName = text(dictionary, "last_chapter_name", "暂无");
    // "last_time" is read as text, parsed as a number and divided by 1000, so "1500000000000" ms
    // becomes 1500000000.0 seconds before formatting.
    if (const ns::Value* lastTime = dictionary.find("last_time")) {
        bookLasterChapterTime =
            ns::Date::format(ns::doubleValue(lastTime->stringValue()) / 1000.0, "yyyy-MM-dd");
    } else {
        bookLasterChapterTime = "暂无";
    }
    // These four fields are set to empty rather than left unset, so every book field of a detail
    // record holds a value.
    bookLasterChapterUrl = "";
    bookGID = text(dictionary, "gid", "");
    bookNID = text(dictionary, "nid", "");
    bookCoverUrl = text(dictionary, "img_url", "");
    bookNameMD5 = "";
    bookAuthorMD5 = "";
    bookChapterID = "";
}
