#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// A YiSou (source 4) book, from one of two dictionaries: the whole detail answer (type 1), or one
// entry of its "cate_book_items" and "rec_items" (any other type). A detail record fills the
// fourteen fields whose names begin with "book" and leaves the five recommendation fields unset; a
// recommendation record fills four recommendation fields and leaves every other field unset.
class YiSouBookDetailModel {
public:
    YiSouBookDetailModel() = default;
    YiSouBookDetailModel(const ns::Value& dictionary, std::int64_t type);

    std::optional<std::string> bookName;
    std::optional<std::string> bookAuthor;
    std::optional<std::string> bookCatory;
    std::optional<std::string> bookStatus;
    std::optional<std::string> bookDesc;
    std::optional<std::string> bookCoverUrl;
    std::optional<std::string> bookLasterChapterName;
    std::optional<std::string> bookLasterChapterUrl;
    // The latest chapter's day as "yyyy-MM-dd" in the local time zone ("last_time" is in ms).
    std::optional<std::string> bookLasterChapterTime;
    // With `bookNID`, the book's identity in the catalogue and chapter requests.
    std::optional<std::string> bookGID;
    std::optional<std::string> bookNID;
    std::optional<std::string> bookNameMD5;
    std::optional<std::string> bookAuthorMD5;
    std::optional<std::string> bookChapterID;
    std::optional<std::string> tuiJianBookName;
    std::optional<std::string> tuiJianBookAuthor;
    std::optional<std::string> tuiJianBookGID;
    std::optional<std::string> tuiJianBookNID;
    std::optional<std::string> tuiJianBookCover;
};
