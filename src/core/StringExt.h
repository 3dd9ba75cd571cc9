#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// String helpers in the style of other languages' string classes (indexOf, padLeft, startsWith...).
// The receiver is the first argument. Positions and lengths count UTF-16 units, as the platform's
// strings do; a search that finds nothing gives -1. Searches whose names end in "I" ignore case.
class StringExt {
public:
    StringExt() = delete;

    // true when the text is missing or "".
    static bool isNullOrEmpty(std::optional<std::string_view> text);

    static std::int64_t indexOf(std::string_view receiver, std::string_view text);
    static std::int64_t indexOfI(std::string_view receiver, std::string_view text);
    // First case-insensitive occurrence at or after `start` (a start outside the receiver finds
    // nothing; a negative one searches from the beginning).
    static std::int64_t indexOf(std::string_view receiver, std::string_view text, std::int32_t start);
    // Counted from the end: the number of units after the last occurrence (0 when the receiver ends
    // with the text), -1 when absent.
    static std::int64_t lastIndexOf(std::string_view receiver, std::string_view text);
    static std::int64_t lastIndexOfI(std::string_view receiver, std::string_view text);

    // From `start` to the end, and `length` units from `start`; both clamped to the receiver.
    static std::string subString(std::string_view receiver, std::int64_t start);
    static std::string subString(std::string_view receiver, std::int64_t start, std::int64_t length);

    static std::string replace(std::string_view receiver, std::string_view text, std::string_view with);
    static std::string replaceI(std::string_view receiver, std::string_view text, std::string_view with);
    static std::string remove(std::string_view receiver, std::string_view text);
    static std::string removeI(std::string_view receiver, std::string_view text);

    // White space and line ends removed at both ends.
    static std::string trim(std::string_view receiver);
    // Leading spaces and line feeds (U+0020, U+000A only) removed.
    static std::string lTrim(std::string_view receiver);
    // Trailing spaces and line feeds removed, never the first character (all spaces keep one).
    static std::string rTrim(std::string_view receiver);

    static std::vector<std::string> split(std::string_view receiver, std::string_view separator);
    static std::string padRight(std::string_view receiver, std::int64_t length);
    static std::string padLeft(std::string_view receiver, std::int64_t length);

    static bool startsWith(std::string_view receiver, std::string_view text);
    static bool endsWith(std::string_view receiver, std::string_view text);
    // Exact-case extension checks.
    static bool isArchivePath(std::string_view receiver);
    static bool isImagePath(std::string_view receiver);

    // The receiver parsed as a JSON array or object; nothing when it is not one.
    static std::optional<ns::Value> jsonValue(std::string_view receiver);
};
