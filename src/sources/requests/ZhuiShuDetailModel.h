#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// A ZhuiShu (source 5) book: the book-info answer, or one entry of the recommendations' "books".
// Every field but `bookID` is filled, with a fixed text for each missing key.
class ZhuiShuDetailModel {
public:
    ZhuiShuDetailModel() = default;
    explicit ZhuiShuDetailModel(const ns::Value& dictionary);

    std::string bookName;
    std::string bookAuthor;
    std::string bookCatory;
    // "连载" for isSerial 1, "完结" for any other number, "推荐" when the key is missing (the
    // opposite numbering of the LeiDian status).
    std::string bookStatus;
    std::string bookDesc;
    // The address after "/agent/" in the service's cover path; empty when the path does not hold
    // exactly one "/agent/".
    std::string bookCoverUrl;
    std::string bookLasterChapterName;
    // The date part of the ISO time stamp "updated".
    std::string bookLasterChapterTime;
    // The book's "_id", which the catalogue and recommendation requests take.
    std::string bookTocID;
    // Unset until a caller sets it.
    std::optional<std::string> bookID;
};
