#pragma once

#include <optional>
#include <string>
#include <string_view>

// The chapter-text cleaner: deletes the advertising and watermark lines of AdvertisingLines from a
// chapter, row by row in the list's order. It has this one operation and keeps no state, so it is a
// namespace rather than a class (C++ does not let a class have a member named like itself); callers
// write bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(text).
//
// Every row deletes all of its occurrences, found from the start onwards without overlapping, from
// the result of the rows before it. Comparison is exact (case and width count) except that
// canonically equivalent sequences are equal; an occurrence never cuts a character from the
// combining marks that follow it. White space is neither trimmed nor collapsed.
namespace bookContentReplaceUrlOrSomeOthersStr {

// A missing text (nullopt) gives the empty text. Invalid UTF-8 reads as U+FFFD.
std::string bookContentReplaceUrlOrSomeOthersStr(std::optional<std::string_view> text);

// The same on UTF-16 text, for callers that keep a chapter in UTF-16 between their cleaning steps.
std::u16string bookContentReplaceUrlOrSomeOthersStr(std::u16string_view text);

}  // namespace bookContentReplaceUrlOrSomeOthersStr
