#pragma once

#include <cstddef>
#include <limits>

namespace ns {

// "Not found" location of a Range, as NSNotFound.
inline constexpr std::size_t NotFound = std::numeric_limits<std::size_t>::max();

// A span of text counted in UTF-16 code units, as NSRange.
struct Range {
    std::size_t location = NotFound;
    std::size_t length = 0;

    bool found() const { return location != NotFound; }
    std::size_t end() const { return location + length; }
    bool operator==(const Range&) const = default;
};

}  // namespace ns
