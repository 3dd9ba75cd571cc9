#pragma once

#include <memory>
#include <string_view>

namespace gfx {

class Image;

// An RGBA colour with components in 0...1 (not premultiplied), or a pattern colour that tiles an
// image (UIColor colorWithPatternImage:). A pattern colour's components are what it falls back to
// where a plain colour is needed.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    std::shared_ptr<const Image> pattern;

    Color() = default;
    Color(double r, double g, double b, double a = 1) : red(r), green(g), blue(b), alpha(a) {}

    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color gray(double white, double alpha = 1) { return {white, white, white, alpha}; }
    static Color rgb255(int r, int g, int b, double alpha = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, alpha};
    }

    // Six hexadecimal digits "rrggbb" (either case, no "#") read as an opaque colour. Characters that
    // are not hexadecimal digits, and missing ones, read as 0, so the result is always a colour.
    static Color fromHex(std::string_view sixDigits);
    // A colour that paints the image tiled from the drawing's origin.
    static Color withPatternImage(std::shared_ptr<const Image> image);

    Color withAlpha(double a) const {
        Color c = *this;
        c.alpha = a;
        return c;
    }
    bool isPattern() const { return pattern != nullptr; }
    bool isClear() const { return !pattern && alpha <= 0; }

    // "rrggbb" in lower case (alpha is not included).
    std::string hexString() const;

    bool operator==(const Color& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha && pattern == o.pattern;
    }
};

}  // namespace gfx
