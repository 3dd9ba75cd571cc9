#include "platform/foundation/Strings.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ns {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point at `i` and advances. Each maximal invalid subpart (the Unicode
// recommendation that ICU follows) yields one U+FFFD.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    // The range the second byte must fall in (it excludes overlong forms and surrogates).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        ++i;
        return Replacement;
    }
    std::size_t k = i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        const unsigned char lowest = n == 0 ? low : 0x80;
        const unsigned char highest = n == 0 ? high : 0xBF;
        if (k >= s.size() || byte(k) < lowest || byte(k) > highest) {
            i = k;
            return Replacement;
        }
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    return cp;
}

// Past the ASCII at `i`, eight bytes at a time: at the first word that holds another byte, or
// fewer than eight bytes before the end.
std::size_t pastAsciiWords(const unsigned char* p, std::size_t i, std::size_t n) {
    while (n - i >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        if ((word & 0x8080808080808080ull) != 0) {
            break;
        }
        i += 8;
    }
    return i;
}

// Whether a lead byte E0-EF and the two bytes after it, each taken xor 0x80, are one well-formed
// character (as Chinese text is): two continuation bytes, the second byte's range narrowed after
// E0 (overlong forms) and ED (surrogates).
bool wellFormedThreeBytes(unsigned char b0, unsigned b1, unsigned b2) {
    return (b1 | b2) < 0x40 && (b0 == 0xE0 ? b1 >= 0x20 : (b0 != 0xED || b1 < 0x20));
}

bool isWhiteSpace(char32_t cp) {
    return u_isUWhiteSpace(static_cast<UChar32>(cp));
}

// Index of the first byte after leading white space.
std::size_t skipWhiteSpace(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t next = i;
        if (!isWhiteSpace(decodeUtf8(s, next))) {
            break;
        }
        i = next;
    }
    return i;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The sum of `sizeOf` over n units, counted in fixed blocks of `Block` into a narrow `Sum` so that
// the compiler turns the count into vector code.
template <std::size_t Block, class Sum, class Unit, class SizeOf>
std::size_t sumInBlocks(const Unit* p, std::size_t n, SizeOf sizeOf) {
    std::size_t total = 0;
    std::size_t i = 0;
    for (; i + Block <= n; i += Block) {
        Sum block = 0;
        for (std::size_t k = 0; k < Block; ++k) {
            block += sizeOf(p[i + k]);
        }
        total += block;
    }
    for (; i < n; ++i) {
        total += sizeOf(p[i]);
    }
    return total;
}

// The UTF-16 length of well-formed UTF-8: one unit per lead byte, two for a four-byte sequence.
// Broken input may need more (a stray continuation byte still becomes a U+FFFD); the converter
// then grows the string.
std::size_t utf16LengthOfValid(const unsigned char* p, std::size_t n) {
    // At most 2 × 64 in a block.
    return sumInBlocks<64, std::uint8_t>(
        p, n, [](unsigned char b) { return ((b & 0xC0) != 0x80 ? 1 : 0) + (b >= 0xF0 ? 1 : 0); });
}

// The UTF-8 length of well-formed UTF-16 (a lone surrogate needs one byte more, as U+FFFD).
std::size_t utf8LengthOfValid(const char16_t* p, std::size_t n) {
    // At most 3 × 32 in a block.
    return sumInBlocks<32, std::uint16_t>(p, n, [](char16_t u) {
        return 1 + (u >= 0x80 ? 1 : 0) + (u >= 0x800 ? 1 : 0) - ((u & 0xF800) == 0xD800 ? 1 : 0);
    });
}

// Well-formed UTF-8 straight into UTF-16, ASCII eight bytes at a time and Chinese text three bytes
// at a time, into `into` sized beforehand; false at the first ill-formed byte, which ICU's converter
// then takes from the start.
bool toUtf16IfValid(std::string_view utf8, std::u16string& into) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    // Never more units than bytes.
    into.resize(n);
    char16_t* out = into.data();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            const std::size_t end = pastAsciiWords(p, i + 1, n);
            out = std::copy(p + i, p + end, out);
            i = end;
            continue;
        }
        if ((b0 & 0xF0) == 0xE0 && n - i >= 3) {
            const unsigned b1 = p[i + 1] ^ 0x80u;
            const unsigned b2 = p[i + 2] ^ 0x80u;
            if (!wellFormedThreeBytes(b0, b1, b2)) {
                return false;
            }
            *out++ = static_cast<char16_t>(((b0 & 0x0Fu) << 12) | (b1 << 6) | b2);
            i += 3;
            continue;
        }
        if (utf8SequenceAt(p + i, n - i) == 0) {
            return false;
        }
        std::size_t at = i;
        const char32_t cp = decodeUtf8(utf8, at);
        if (cp >= 0x10000) {
            *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(cp);
        }
        i = at;
    }
    into.resize(static_cast<std::size_t>(out - into.data()));
    return true;
}

// Code point at a time, for what ICU's converters cannot take (more than 2^31 units).
std::u16string toUtf16ByCodePoint(std::string_view utf8, bool* wasValid) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = decodeUtf8(utf8, i);
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    if (wasValid != nullptr) {
        *wasValid = isValidUtf8(utf8);
    }
    return out;
}

std::string fromUtf16ByCodePoint(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, Replacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// Runs one of ICU's converters (u_strFromUTF8WithSub, u_strToUTF8WithSub) into `out`, sized to
// `guess` units (its storage reused when large enough), once more at the size it asks for when that
// was too short. False when it fails; `substitutions` counts the U+FFFD it put in for broken input.
template <class Out, class In, class Converter>
bool convertWithIcuInto(Out& out,
                        const In& in,
                        std::size_t guess,
                        Converter convert,
                        int32_t& substitutions) {
    out.assign(guess, typename Out::value_type{});
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        convert(out.data(), static_cast<int32_t>(out.size()), &length, in.data(),
                static_cast<int32_t>(in.size()), static_cast<UChar32>(Replacement), &substitutions, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), typename Out::value_type{});
            continue;
        }
        if (U_FAILURE(status)) {
            return false;
        }
        out.resize(static_cast<std::size_t>(length));
        return true;
    }
    return false;
}

template <class Out, class In, class Converter>
std::optional<Out> convertWithIcu(const In& in,
                                  std::size_t guess,
                                  Converter convert,
                                  int32_t& substitutions) {
    Out out;
    if (!convertWithIcuInto(out, in, guess, convert, substitutions)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

// Well-formed text directly; otherwise ICU's converters, sized beforehand: they follow the same
// rule for broken input (one U+FFFD per maximal invalid subpart, U+FFFD for a lone surrogate) and
// run several times faster than reading a code point at a time.
void toUtf16(std::string_view utf8, std::u16string& into, bool* wasValid) {
    if (toUtf16IfValid(utf8, into)) {
        if (wasValid != nullptr) {
            *wasValid = true;
        }
        return;
    }
    if (utf8.size() <= INT32_MAX) {
        int32_t substitutions = 0;
        if (convertWithIcuInto(
                into, utf8,
                utf16LengthOfValid(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()),
                u_strFromUTF8WithSub, substitutions)) {
            if (wasValid != nullptr) {
                *wasValid = substitutions == 0;
            }
            return;
        }
    }
    into = toUtf16ByCodePoint(utf8, wasValid);
}

std::u16string toUtf16(std::string_view utf8, bool* wasValid) {
    std::u16string out;
    toUtf16(utf8, out, wasValid);
    return out;
}

std::string fromUtf16(std::u16string_view utf16) {
    if (utf16.size() <= INT32_MAX / 3) {
        int32_t substitutions = 0;
        std::optional<std::string> out = convertWithIcu<std::string>(
            utf16, utf8LengthOfValid(utf16.data(), utf16.size()), u_strToUTF8WithSub, substitutions);
        if (out) {
            return std::move(*out);
        }
    }
    return fromUtf16ByCodePoint(utf16);
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t length = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            ++length;
            continue;
        }
        length += decodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
    }
    return length;
}

std::string substringUtf16(std::string_view utf8, std::size_t location, std::size_t length) {
    const std::u16string units = toUtf16(utf8);
    if (location >= units.size()) {
        return {};
    }
    length = std::min(length, units.size() - location);
    return fromUtf16(std::u16string_view(units).substr(location, length));
}

std::string substringFromUtf16(std::string_view utf8, std::size_t location) {
    return substringUtf16(utf8, location, NotFound);
}

std::string substringToUtf16(std::string_view utf8, std::size_t location) {
    return substringUtf16(utf8, 0, location);
}

std::optional<std::size_t> findUtf16(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (needle.empty()) {
        return std::nullopt;
    }
    const std::u16string h = toUtf16(haystack);
    const std::u16string n = toUtf16(needle);
    if (from > h.size()) {
        return std::nullopt;
    }
    const std::size_t at = h.find(n, from);
    if (at == std::u16string::npos) {
        return std::nullopt;
    }
    return at;
}

Range rangeOf(std::string_view haystack, std::string_view needle, std::size_t from) {
    const auto at = findUtf16(haystack, needle, from);
    if (!at) {
        return {};
    }
    return {*at, utf16Length(needle)};
}

Range rangeOfLast(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        return {};
    }
    const std::u16string h = toUtf16(haystack);
    const std::u16string n = toUtf16(needle);
    const std::size_t at = h.rfind(n);
    if (at == std::u16string::npos) {
        return {};
    }
    return {at, n.size()};
}

bool contains(std::string_view haystack, std::string_view needle) {
    return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

bool hasPrefix(std::string_view s, std::string_view prefix) {
    return !prefix.empty() && s.starts_with(prefix);
}

bool hasSuffix(std::string_view s, std::string_view suffix) {
    return !suffix.empty() && s.ends_with(suffix);
}

long long longLongValue(std::string_view s) {
    std::size_t i = skipWhiteSpace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that the most negative value is reachable.
    constexpr long long Min = std::numeric_limits<long long>::min();
    long long value = 0;
    bool overflow = false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const int digit = s[i] - '0';
        if (overflow) {
            continue;
        }
        if (value < (Min + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow) {
        return negative ? Min : std::numeric_limits<long long>::max();
    }
    if (negative) {
        return value;
    }
    if (value == Min) {
        return std::numeric_limits<long long>::max();
    }
    return -value;
}

std::int64_t integerValue(std::string_view s) {
    return static_cast<std::int64_t>(longLongValue(s));
}

int intValue(std::string_view s) {
    const long long v = longLongValue(s);
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

namespace {

// The power of ten of the first non-zero digit of an unsigned decimal number ("0.05" → -2,
// "120e3" → 5), the exponent saturated far beyond any double's range. Only called for numbers
// with a non-zero digit.
long decimalMagnitude(std::string_view number) {
    const std::size_t exponentAt = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponentAt);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    long magnitude = first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
    if (exponentAt != std::string_view::npos) {
        std::string_view exponent = number.substr(exponentAt + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
            exponent.remove_prefix(1);
        }
        long value = 0;
        for (char c : exponent) {
            value = std::min(value * 10 + (c - '0'), 100000000L);
        }
        magnitude += negative ? -value : value;
    }
    return magnitude;
}

}  // namespace

double doubleValue(std::string_view s) {
    std::size_t i = skipWhiteSpace(s);
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    const std::size_t digitsStart = i;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    bool anyDigits = i > digitsStart;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
        }
        anyDigits = anyDigits || i > fractionStart;
    }
    if (!anyDigits) {
        return 0;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) {
            ++k;
        }
        if (k < s.size() && isDigit(s[k])) {
            while (k < s.size() && isDigit(s[k])) {
                ++k;
            }
            i = k;
        }
    }
    std::string_view number = s.substr(start, i - start);
    bool negative = false;
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow; tell them apart by the power
        // of ten of the first significant digit, as "0.000…1" and "1000…e-10" have the exponent's
        // sign opposite to their size.
        value = decimalMagnitude(number) < 0 ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

float floatValue(std::string_view s) {
    return static_cast<float>(doubleValue(s));
}

bool boolValue(std::string_view s) {
    std::size_t i = skipWhiteSpace(s);
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    while (i < s.size() && s[i] == '0') {
        ++i;
    }
    if (i >= s.size()) {
        return false;
    }
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string trim(std::string_view s) {
    std::size_t begin = skipWhiteSpace(s);
    std::size_t end = begin;
    std::size_t i = begin;
    while (i < s.size()) {
        const char32_t cp = decodeUtf8(s, i);
        if (!isWhiteSpace(cp)) {
            end = i;
        }
    }
    return std::string(s.substr(begin, end - begin));
}

std::vector<std::string> split(std::string_view s, std::string_view separator) {
    std::vector<std::string> parts;
    if (separator.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out.append(separator);
        }
        out.append(parts[i]);
    }
    return out;
}

namespace {

template <class Char>
std::basic_string<Char> replaceAllIn(std::basic_string_view<Char> s,
                                     std::basic_string_view<Char> from,
                                     std::basic_string_view<Char> to) {
    if (from.empty()) {
        return std::basic_string<Char>(s);
    }
    std::basic_string<Char> out;
    out.reserve(s.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(from, start);
        if (at == std::basic_string_view<Char>::npos) {
            out.append(s.substr(start));
            return out;
        }
        out.append(s.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
}

}  // namespace

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    return replaceAllIn(s, from, to);
}

std::u16string replaceAll(std::u16string_view s, std::u16string_view from, std::u16string_view to) {
    return replaceAllIn(s, from, to);
}

std::string sanitizeUtf8(std::string_view s) {
    if (isValidUtf8(s)) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        appendUtf8(out, decodeUtf8(s, i));
    }
    return out;
}

std::size_t utf8SequenceAt(const unsigned char* p, std::size_t n) {
    if (n == 0) {
        return 0;
    }
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        return 1;
    }
    if ((b0 & 0xF0) == 0xE0 && n >= 3) {
        return wellFormedThreeBytes(b0, p[1] ^ 0x80u, p[2] ^ 0x80u) ? 3 : 0;
    }
    std::size_t extra = 0;
    // The range the second byte must fall in (it excludes overlong forms and surrogates).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        // A stray continuation byte, C0, C1, F5 and above, or three bytes cut short.
        return 0;
    }
    if (n <= extra || p[1] < low || p[1] > high) {
        return 0;
    }
    for (std::size_t k = 2; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return extra + 1;
}

bool isValidUtf8(std::string_view s) {
    // The forms decodeUtf8() reads, checked without decoding: every chapter read is checked whole
    // before it is parsed.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            i = pastAsciiWords(p, i + 1, n);
            continue;
        }
        const std::size_t length = utf8SequenceAt(p + i, n - i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace ns
