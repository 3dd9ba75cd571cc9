#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

// A SouGou (source 3) book, from one of two dictionaries: the detail answer's "book" (any type but
// 0) or one entry of the recommendation list (type 0). Every field is filled, with a fixed text for
// each missing key; the recommendation list carries no latest chapter, so those fields take their
// fixed texts.
class BookDetailModel {
public:
    BookDetailModel() = default;
    BookDetailModel(const ns::Value& dictionary, std::int64_t type);

    std::string bookName;
    std::string bookAuthor;
    std::string bookCatory;
    // Detail: "已完结" for a non-zero status, "连载中" for 0 or none. Recommendation: the status text.
    std::string bookStatus;
    std::string bookDesc;
    std::string bookCoverUrl;
    std::string bookLasterChapterName;
    std::string bookLasterChapterUrl;
    std::string bookLasterChapterTime;
    // With `bookMD`, the book's identity in the catalogue and chapter requests.
    std::string bookID;
    std::string bookMD;
    std::string bookNameMD5;
    std::string bookAuthorMD5;
    std::string bookChapterID;
};
