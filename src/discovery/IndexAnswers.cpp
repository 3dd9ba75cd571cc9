/*
 * Reads the two index answers by checking each step's shape: dictionary root, array side,
 * dictionary first entry. A malformed answer yields nothing or an unset side, and the code never
 * indexes an empty array.
 */
#include "discovery/IndexAnswers.h"

#include "discovery/RowText.h"

namespace index_answers {

std::optional<std::string> firstRankingId(const std::optional<ns::Value>& answer, const std::string& side) {
    if (!answer || !answer->isDictionary()) {
        return std::nullopt;
    }
    const ns::Value& rankings = (*answer)[side];
    if (!rankings.isArray() || rankings.empty() || !rankings[0].isDictionary()) {
        return std::nullopt;
    }
    // An id that is neither a string nor a number yields nothing through textOf.
    return row_text::textOf(rankings[0]["_id"]);
}

CategorySides categorySides(const std::optional<ns::Value>& answer) {
    CategorySides sides;
    if (!answer || !answer->isDictionary()) {
        return sides;
    }
    if ((*answer)["male"].isArray()) {
        sides.male = (*answer)["male"].elements();
    }
    if ((*answer)["female"].isArray()) {
        sides.female = (*answer)["female"].elements();
    }
    return sides;
}

}  // namespace index_answers
