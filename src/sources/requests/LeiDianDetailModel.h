#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// A LeiDian (source 6) book: the detail answer's "data"."book". Every field but `bookID` is filled,
// with a fixed text for each missing key.
class LeiDianDetailModel {
public:
    LeiDianDetailModel() = default;
    explicit LeiDianDetailModel(const ns::Value& dictionary);

    std::string bookName;
    std::string bookAuthor;
    std::string bookCatory;
    // "完结" for status 1, "连载" for any other number, "推荐" when the book has no status.
    std::string bookStatus;
    std::string bookDesc;
    std::string bookCoverUrl;
    std::string bookLasterChapterName;
    // The latest chapter's time as "yyyy-MM-dd HH:mm" in the local time zone.
    std::string bookLasterChapterTime;
    // The bid, which the catalogue and chapter requests take.
    std::string bookLeiDianID;
    // Unset until a caller sets it.
    std::optional<std::string> bookID;
};
