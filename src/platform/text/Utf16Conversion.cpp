/*
 * Decodes UTF-8 to UTF-16 in a single pass when the bytes are well-formed. If the loop meets any
 * lead byte or sequence it does not accept, it throws away its partial output and returns
 * ns::toUtf16 of the whole input. The buffer is sized up front and trimmed at the end.
 */
#include "platform/text/Utf16Conversion.h"

#include "platform/foundation/Strings.h"

namespace text {

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit, so the byte count is an upper bound. A
    // 4-byte sequence gives two units and the others give fewer.
    out.resize(utf8.size());
    char16_t* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    while (p < end) {
        unsigned char b = *p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // Rejects truncated input and bad continuation bytes. It also rejects overlong
            // three-byte forms (E0 followed by less than A0) and encoded surrogates (ED followed
            // by A0 or more).
            if (end - p < 3 || !cont(p[1]) || !cont(p[2]) || (b == 0xE0 && p[1] < 0xA0) ||
                (b == 0xED && p[1] >= 0xA0))
                return ns::toUtf16(utf8);
            *o++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || !cont(p[1]))
                return ns::toUtf16(utf8);
            *o++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // F0 followed by less than 0x90 would be an overlong form, and F4 followed by 0x90 or
            // more would pass U+10FFFF.
            if (end - p < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3]) || (b == 0xF0 && p[1] < 0x90) ||
                (b == 0xF4 && p[1] >= 0x90))
                return ns::toUtf16(utf8);
            char32_t c = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            // Splits the code point into a surrogate pair. For example, U+1F600 gives c = 0xF600,
            // so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 =
            // 0xDE00.
            c -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            p += 4;
        } else {
            // Covers 0x80–0xC1 (stray continuation bytes and overlong two-byte leads) and
            // 0xF5–0xFF.
            return ns::toUtf16(utf8);
        }
    }
    // Cuts the buffer down to the units actually written.
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

}  // namespace text
