#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Range.h"

// Helpers on UTF-8 std::string that count the way NSString does: in UTF-16 code units.
// Invalid UTF-8 bytes read as U+FFFD, a lone surrogate converts to U+FFFD.
namespace ns {

// UTF-8 → UTF-16 and back: the one converter of the program, fast enough for whole chapters and
// books. Invalid UTF-8 reads as U+FFFD, one per maximal invalid subsequence; a lone surrogate is
// written as U+FFFD. `wasValid`, when given, tells whether the UTF-8 was well-formed.
std::u16string toUtf16(std::string_view utf8, bool* wasValid = nullptr);
// The same into `into`, whose storage is reused when it is large enough.
void toUtf16(std::string_view utf8, std::u16string& into, bool* wasValid = nullptr);
std::string fromUtf16(std::u16string_view utf16);

// Length in UTF-16 code units (an emoji outside the BMP counts 2, a Chinese character 1).
std::size_t utf16Length(std::string_view utf8);

// The UTF-16 range [location, location + length), clamped to the string (never throws). A cut
// through a surrogate pair leaves U+FFFD for the broken half.
std::string substringUtf16(std::string_view utf8, std::size_t location, std::size_t length);
std::string substringFromUtf16(std::string_view utf8, std::size_t location);
std::string substringToUtf16(std::string_view utf8, std::size_t location);

// First occurrence of `needle` at or after UTF-16 offset `from`, in UTF-16 units; an empty needle is
// never found (as rangeOfString:). rangeOf() gives {NotFound, 0} when absent.
std::optional<std::size_t> findUtf16(std::string_view haystack,
                                     std::string_view needle,
                                     std::size_t from = 0);
Range rangeOf(std::string_view haystack, std::string_view needle, std::size_t from = 0);
// Last occurrence (NSBackwardsSearch).
Range rangeOfLast(std::string_view haystack, std::string_view needle);
// containsString: — an empty needle is not contained.
bool contains(std::string_view haystack, std::string_view needle);

// NSString's hasPrefix: / hasSuffix: — an empty prefix or suffix answers false.
bool hasPrefix(std::string_view s, std::string_view prefix);
bool hasSuffix(std::string_view s, std::string_view suffix);

// NSString number reading: leading white space skipped, optional sign, digits, stop at the first
// character that does not belong; no number at all reads 0. Out-of-range integers clamp.
std::int64_t integerValue(std::string_view s);
int intValue(std::string_view s);
long long longLongValue(std::string_view s);
double doubleValue(std::string_view s);
float floatValue(std::string_view s);
// true for a leading "Y", "y", "T", "t" or a non-zero digit, after white space, an optional sign and
// leading zeros.
bool boolValue(std::string_view s);

// White space and newlines (Unicode White_Space, which includes U+3000) removed from both ends.
std::string trim(std::string_view s);
// componentsSeparatedByString: — empty components kept; an empty separator gives {s}.
std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
// stringByReplacingOccurrencesOfString:withString: — an empty `from` changes nothing.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
std::u16string replaceAll(std::u16string_view s, std::u16string_view from, std::u16string_view to);

// The string with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view s);
// The length (1 to 4) of the well-formed UTF-8 character at `p`, of the `n` bytes there; 0 when
// they do not start with one.
std::size_t utf8SequenceAt(const unsigned char* p, std::size_t n);
bool isValidUtf8(std::string_view s);
// Appends the code point's UTF-8 bytes.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace ns
