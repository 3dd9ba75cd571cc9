#pragma once

#include <cstdint>
#include <optional>

// Where a book comes from. The numbers are the codes stored in the `books` table, in download keys
// and in the browse history, so they never change.
enum class BookSource : std::int64_t {
    WebSearch = 1,  // the first (web-search) service; only its books already on the shelf
    BuiltIn = 2,    // a book shipped in the bundle; nothing creates one
    SouGou = 3,
    YiSou = 4,
    ZhuiShu = 5,
    LeiDian = 6,
};

// The stored code of a source.
constexpr std::int64_t sourceCode(BookSource source) {
    return static_cast<std::int64_t>(source);
}

// The source a stored code names; nothing for a code no source has.
constexpr std::optional<BookSource> bookSourceFromCode(std::int64_t code) {
    if (code < sourceCode(BookSource::WebSearch) || code > sourceCode(BookSource::LeiDian)) {
        return std::nullopt;
    }
    return static_cast<BookSource>(code);
}
