#pragma once

#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 for the cleaning steps, which walk a chapter unit by unit and run while a chapter
// opens: ICU's converters, several times faster than a code point at a time. Invalid UTF-8 reads as
// U+FFFD (one per maximal invalid subsequence) and a lone surrogate is written as U+FFFD, exactly as
// the foundation's string helpers do.
class TextUnits {
public:
    static std::u16string utf16(std::string_view utf8, bool* wasValid = nullptr);
    static std::string utf8(std::u16string_view utf16);
};
