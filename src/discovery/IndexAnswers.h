#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

// The two index answers of source 5 that lead to its lists: the ranking index of the rank tabs and
// the category index of the category grid.
namespace index_answers {

// The id ("_id") of the first ranking of a side ("male", "female") of the ranking index; nothing
// when the side is no list, is empty, or its first entry is no dictionary with an id.
std::optional<std::string> firstRankingId(const std::optional<ns::Value>& answer, const std::string& side);

// The categories of each side of the category index; a side that is not a list is missing (its
// section stays as it was).
struct CategorySides {
    std::optional<std::vector<ns::Value>> male;
    std::optional<std::vector<ns::Value>> female;
};
CategorySides categorySides(const std::optional<ns::Value>& answer);

}  // namespace index_answers
