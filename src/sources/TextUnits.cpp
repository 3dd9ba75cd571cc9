/*
 * Converts between UTF-8 and UTF-16 with ICU's substituting converters. The output is first sized
 * by a quick length count, so most calls convert in one pass. When ICU reports the buffer too
 * small, it is resized to the reported length and the conversion is retried once. Input too long
 * for ICU's 32-bit lengths, or any other ICU failure, falls back to the foundation's string
 * helpers.
 */
#include "sources/TextUnits.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstdint>

#include "platform/foundation/Strings.h"

namespace {

// The UTF-16 length of valid UTF-8: one unit per lead byte, two for a four-byte sequence. Invalid
// input may need more (each stray byte becomes U+FFFD); the converters then report the true length.
// Counted in fixed blocks so that the compiler turns the count into vector code.
std::size_t utf16LengthGuess(std::string_view utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    // A lead or ASCII byte counts one unit, a continuation byte none, and a byte 0xF0 or above one
    // extra: "é" (C3 A9) gives 1 + 0 = 1, and F0 9F 98 80 gives 2 + 0 + 0 + 0 = 2.
    const auto unitsOf = [](unsigned char b) { return ((b & 0xC0) != 0x80 ? 1 : 0) + (b >= 0xF0 ? 1 : 0); };
    std::size_t units = 0;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        std::uint8_t block = 0;  // at most 2 × 64
        for (std::size_t k = 0; k < 64; ++k) {
            block += unitsOf(p[i + k]);
        }
        units += block;
    }
    for (; i < n; ++i) {
        units += unitsOf(p[i]);
    }
    return units;
}

// The UTF-8 length of well-formed UTF-16 (a lone surrogate needs one byte more, as U+FFFD).
std::size_t utf8LengthGuess(std::u16string_view utf16) {
    const char16_t* p = utf16.data();
    const std::size_t n = utf16.size();
    const auto bytesOf = [](char16_t u) {
        // U+00E9 counts 2 and U+4E2D counts 3; a surrogate unit would count 3 and loses one, so a
        // valid pair totals 2 + 2 = 4 bytes.
        return 1 + (u >= 0x80 ? 1 : 0) + (u >= 0x800 ? 1 : 0) - ((u & 0xF800) == 0xD800 ? 1 : 0);
    };
    std::size_t bytes = 0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        std::uint16_t block = 0;  // at most 3 × 32
        for (std::size_t k = 0; k < 32; ++k) {
            block += bytesOf(p[i + k]);
        }
        bytes += block;
    }
    for (; i < n; ++i) {
        bytes += bytesOf(p[i]);
    }
    return bytes;
}

}  // namespace

std::u16string TextUnits::utf16(std::string_view utf8, bool* wasValid) {
    if (wasValid != nullptr) {
        *wasValid = true;
    }
    if (utf8.empty()) {
        return {};
    }
    // ICU takes int32_t lengths, so longer input goes straight to the foundation helper.
    if (utf8.size() > INT32_MAX) {
        if (wasValid != nullptr) {
            *wasValid = ns::isValidUtf8(utf8);
        }
        return ns::toUtf16(utf8);
    }
    std::u16string out(utf16LengthGuess(utf8), u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t length = 0;
        int32_t substitutions = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                             static_cast<int32_t>(utf8.size()), 0xFFFD, &substitutions, &status);
        // On overflow, `length` holds the size ICU needs, so the second attempt gets a buffer of
        // exactly that size.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        if (U_FAILURE(status)) {
            break;
        }
        out.resize(static_cast<std::size_t>(length));
        // Any substitution means some byte sequence was invalid UTF-8.
        if (wasValid != nullptr) {
            *wasValid = substitutions == 0;
        }
        return out;
    }
    // Reached on a non-overflow ICU failure or a second overflow; validity is then checked
    // separately.
    if (wasValid != nullptr) {
        *wasValid = ns::isValidUtf8(utf8);
    }
    return ns::toUtf16(utf8);
}

std::string TextUnits::utf8(std::u16string_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    // One UTF-16 unit can need three bytes, so above INT32_MAX / 3 units the output might not fit
    // ICU's int32_t length.
    if (utf16.size() > INT32_MAX / 3) {
        return ns::fromUtf16(utf16);
    }
    std::string out(utf8LengthGuess(utf16), '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t length = 0;
        int32_t substitutions = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                           static_cast<int32_t>(utf16.size()), 0xFFFD, &substitutions, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status)) {
            break;
        }
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return ns::fromUtf16(utf16);
}
