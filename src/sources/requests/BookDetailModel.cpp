/*
 * Fills a book record from one dictionary in one of two layouts chosen by type. Type 0 reads the
 * recommendation keys and gives the latest-chapter and MD5 fields fixed values. Any other type
 * reads the detail keys and turns the numeric status into one of two fixed texts.
 */
#include "sources/requests/BookDetailModel.h"

#include "sources/requests/RecordFields.h"

BookDetailModel::BookDetailModel(const ns::Value& dictionary, std::int64_t type) {
    using record_fields::text;
    // Only exactly 0 takes this branch; 1, 2 or -1 all read the detail layout below.
    if (type == 0) {
        bookName = text(dictionary, "bookName", "暂无");
        bookAuthor = text(dictionary, "author", "暂无");
        bookCatory = text(dictionary, "type", "暂无");
        bookStatus = text(dictionary, "status", "暂无");
        bookDesc = text(dictionary, "info", "暂无");
        bookLasterChapterName = "暂无";
        bookLasterChapterUrl = "";
        bookLasterChapterTime = "暂无";
        bookID = text(dictionary, "bookId", "");
        bookMD = text(dictionary, "bookMd", "");
        bookCoverUrl = text(dictionary, "bookCover", "");
        bookNameMD5 = "";
        bookAuthorMD5 = "";
        bookChapterID = "";
        return;
    }
    bookName = text(dictionary, "book", "暂无");
    bookAuthor = text(dictionary, "author", "暂无");
    bookCatory = text(dictionary, "type", "暂无");
    // The status is read as a number; text that holds none, null and containers read as 0.
    const ns::Value* status = dictionary.find("status");
    // A missing key and a status of 0 both give the second text; a status of 2 or -1 gives the
    // first.
    bookStatus = status != nullptr && status->integerValue() != 0 ? "已完结" : "连载中";
    bookDesc = text(dictionary, "desc", "暂无");
    bookLasterChapterName = text(dictionary, "chapter", "暂无");
    bookLasterChapterUrl = text(dictionary, "chapterurl", "");
    bookLasterChapterTime = text(dictionary, "date", "暂无");
    bookID = text(dictionary, "id", "");
    bookMD = text(dictionary, "md", "");
    bookCoverUrl = text(dictionary, "picurl", "");
    bookNameMD5 = text(dictionary, "nameMD5", "");
    bookAuthorMD5 = text(dictionary, "authorMD5", "");
    bookChapterID = text(dictionary, "chaptercid", "");
}
