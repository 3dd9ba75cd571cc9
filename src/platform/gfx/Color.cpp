/*
 * Parses and prints "rrggbb" colours. fromHex reads three digit pairs through hexPair and passes
 * them to rgb255. hexString clamps and rounds each component back to 0...255 and writes two
 * lowercase digits for it.
 */
#include "platform/gfx/Color.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace gfx {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

// A short string is padded with 0: "ff8" at 2 reads '8' then nothing, so 8 × 16 + 0 = 128.
int hexPair(std::string_view s, size_t at) {
    int hi = at < s.size() ? hexDigit(s[at]) : 0;
    int lo = at + 1 < s.size() ? hexDigit(s[at + 1]) : 0;
    return hi * 16 + lo;
}

// Clamps, then rounds half away from zero: 0.5 gives 127.5, which becomes 128.
int component255(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

}  // namespace

Color Color::fromHex(std::string_view s) {
    return rgb255(hexPair(s, 0), hexPair(s, 2), hexPair(s, 4));
}

Color Color::withPatternImage(std::shared_ptr<const Image> image) {
    // Opaque black is the plain colour the pattern falls back to.
    Color c{0, 0, 0, 1};
    c.pattern = std::move(image);
    return c;
}

std::string Color::hexString() const {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (double v : {red, green, blue}) {
        int n = component255(v);
        out += digits[n >> 4];
        out += digits[n & 15];
    }
    return out;
}

}  // namespace gfx
