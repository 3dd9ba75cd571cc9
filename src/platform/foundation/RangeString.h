#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Range.h"

namespace ns {

// The textual form of a range, "{location, length}", as NSStringFromRange.
std::string stringFromRange(Range range);
// The first two unsigned numbers of the text as location and length, as NSRangeFromString; a
// missing number reads 0.
Range rangeFromString(std::string_view text);

// The overlap of two ranges: from the larger location to the smaller end, or "not found" with length
// 0 when they do not overlap. "Not found" locations and ends past the largest value never wrap.
Range rangeIntersection(Range a, Range b);

}  // namespace ns
