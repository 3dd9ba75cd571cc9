/*
 * Converts ranges to and from their braced text form and intersects them, holding every end at the
 * largest size_t instead of letting it wrap.
 */
#include "platform/foundation/RangeString.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace ns {

namespace {

// The end of a range, held at the largest value instead of wrapping past it.
std::size_t saturatedEnd(Range range) {
    // room is how far the location can still grow; a NotFound location leaves room 0, so its end
    // stays at the maximum. Example: location max-3 with length 10 gives end max.
    const std::size_t room = std::numeric_limits<std::size_t>::max() - range.location;
    return range.location + std::min(range.length, room);
}

}  // namespace

std::string stringFromRange(Range range) {
    return "{" + std::to_string(range.location) + ", " + std::to_string(range.length) + "}";
}

Range rangeFromString(std::string_view text) {
    std::size_t numbers[2] = {0, 0};
    std::size_t found = 0;
    std::size_t i = 0;
    // Every non-digit is skipped, so "{3, 7}" and "3 7" both read {3, 7}, and "-5" reads 5 because
    // the minus sign is skipped too.
    while (found < 2 && i < text.size()) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
            ++i;
            continue;
        }
        std::size_t value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
            const std::size_t digit = static_cast<std::size_t>(text[i] - '0');
            const std::size_t max = std::numeric_limits<std::size_t>::max();
            // Once value*10+digit would pass the largest size_t, value becomes the maximum and
            // stays there for any later digits.
            value = value > (max - digit) / 10 ? max : value * 10 + digit;
            ++i;
        }
        numbers[found++] = value;
    }
    return {numbers[0], numbers[1]};
}

Range rangeIntersection(Range a, Range b) {
    const std::size_t start = std::max(a.location, b.location);
    const std::size_t end = std::min(saturatedEnd(a), saturatedEnd(b));
    // Ranges that only touch (a ends where b begins) count as not overlapping and give the default
    // NotFound range.
    if (end <= start) {
        return {};
    }
    return {start, end - start};
}

}  // namespace ns
