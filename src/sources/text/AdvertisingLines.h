#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The advertising and watermark texts that web-novel sites put into chapter text, in the order the
// chapter-text cleaner deletes them. Pure data with no dependencies, so that the stand-in services
// can compile this file on its own and plant the same lines into their sample chapters.
//
// The order matters: every row is deleted from the result of the rows before it, so a longer
// variant must come before the shorter texts it contains.
class AdvertisingLines {
public:
    static constexpr std::size_t count = 258;

    // All rows, first to last.
    static std::span<const std::string_view> rows();

    // True for the rows written for this program: lines and bare addresses of invented novel sites
    // (disguised with mixed case, full-width letters, spaces or separators the way real watermarks
    // are). False for the literal texts that real chapter sources carry. `index` counts from 0.
    static bool isOurOwn(std::size_t index);
};
