#pragma once

// Character classes of the Chinese typesetting rules the text engine follows.
namespace text {

// Han ideographs (and the ideographic space): every one of them is one em wide in the reader fonts,
// so their advances are cached per code point instead of shaped.
inline bool isIdeograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3000;
}

// Characters set on the CJK grid (ideographs, kana, hangul, CJK and full-width punctuation, the
// quotation marks, ellipsis, dash and middle dot of Chinese text). Justification may put space next
// to these; between two characters of any other kind (a Latin word, a number) it never does.
inline bool isCJK(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000 ||
           (c >= 0x2018 && c <= 0x201D) || c == 0x2026 || c == 0x2014 || c == 0x00B7;
}

// White space that may hang past the end of a line and does not count towards its width.
inline bool isHangingSpace(char32_t c) {
    return c == 0x20 || c == 0x09 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x205F;
}

// Mandatory line breaks (the break comes after them; CR LF counts as one).
inline bool isHardBreak(char32_t c) {
    return c == 0x0A || c == 0x0D || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Kinsoku: characters that may not begin a line (closing punctuation, pauses, ellipsis ...).
inline bool isLineStartProhibited(char32_t c) {
    switch (c) {
        case 0xFF0C:  // ，
        case 0x3002:  // 。
        case 0xFF01:  // ！
        case 0xFF1F:  // ？
        case 0xFF1B:  // ；
        case 0xFF1A:  // ：
        case 0x3001:  // 、
        case 0xFF09:  // ）
        case 0x300B:  // 》
        case 0x3009:  // 〉
        case 0x300D:  // 」
        case 0x300F:  // 』
        case 0x3011:  // 】
        case 0x3015:  // 〕
        case 0x3017:  // 〗
        case 0xFF3D:  // ］
        case 0xFF5D:  // ｝
        case 0x201D:  // ”
        case 0x2019:  // ’
        case 0x2026:  // …
        case 0x00B7:  // ·
        case 0x30FB:  // ・
        case 0xFF5E:  // ～
        case 0xFF05:  // ％
        case 0xFF0E:  // ．
        case ',':
        case '.':
        case '!':
        case '?':
        case ';':
        case ':':
        case ')':
        case ']':
        case '}':
        case '%':
            return true;
        default:
            return false;
    }
}

// Kinsoku: characters that may not end a line (opening brackets and quotation marks).
inline bool isLineEndProhibited(char32_t c) {
    switch (c) {
        case 0xFF08:  // （
        case 0x300A:  // 《
        case 0x3008:  // 〈
        case 0x300C:  // 「
        case 0x300E:  // 『
        case 0x3010:  // 【
        case 0x3014:  // 〔
        case 0x3016:  // 〖
        case 0xFF3B:  // ［
        case 0xFF5B:  // ｛
        case 0x201C:  // “
        case 0x2018:  // ‘
        case '(':
        case '[':
        case '{':
            return true;
        default:
            return false;
    }
}

inline bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace text
