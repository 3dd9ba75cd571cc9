#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// A bitmap held as a Cairo ARGB32 (premultiplied) image surface, with the scale that maps its pixels
// to points. Images are immutable once made; drawing into one goes through a gfx::Context.
class Image {
public:
    // Takes over the reference to an image surface; nullptr when the surface is not a usable
    // ARGB32/RGB24 image surface.
    static ImagePtr adopt(cairo_surface_t* surface, double scale = 1);
    // A transparent image of the given pixel size.
    static std::shared_ptr<Image> blank(int pixelWidth, int pixelHeight, double scale = 1);

    // PNG, JPEG or SVG, recognised by their first bytes. `scale` 0 takes it from an "@2x"/"@3x" file
    // name suffix (1 otherwise). SVG is rasterised at its intrinsic size times the scale.
    static ImagePtr fromFile(const std::string& path, double scale = 0);
    static ImagePtr fromData(std::string_view bytes, double scale = 1);
    // A bundle image by name as UIImage imageNamed: does: "name" with or without an extension, the
    // @2x/@3x variants preferred, then .png, .jpg, .svg. nullptr when there is none.
    static ImagePtr named(const std::string& name);
    // An image one point square, at scale 1, filled with the colour.
    static ImagePtr withColor(const Color& color);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Size in points (pixels divided by the scale).
    Size size() const { return {m_pixelWidth / m_scale, m_pixelHeight / m_scale}; }
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }
    double scale() const { return m_scale; }
    cairo_surface_t* surface() const { return m_surface; }

    // Stretching caps (resizableImageWithCapInsets:): drawing into a larger rectangle keeps the caps
    // and stretches the middle. Zero insets stretch the whole image.
    const EdgeInsets& capInsets() const { return m_capInsets; }
    ImagePtr resizable(const EdgeInsets& caps) const;
    // A copy with another scale (same pixels, another size in points).
    ImagePtr withScale(double scale) const;

    // Whether every pixel is fully opaque. Known only for images whose pixels were finished when
    // they were made (decoded, or copied out of a drawing) and their copies; an image something
    // draws into (blank()) answers false.
    bool isOpaque() const;

    // Pixel access in device pixels: non-premultiplied colour at (x, y); clear outside the image.
    Color pixel(int x, int y) const;
    // The raw ARGB32 premultiplied word at (x, y) (0 outside).
    uint32_t rawPixel(int x, int y) const;

    // UIImageJPEGRepresentation: quality 0...1. Transparent parts come out over white.
    std::optional<std::string> jpegData(double quality = 0.9) const;
    std::optional<std::string> pngData() const;
    bool writePng(const std::string& path) const;

private:
    Image(cairo_surface_t* surface, double scale);

    cairo_surface_t* m_surface = nullptr;
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    double m_scale = 1;
    EdgeInsets m_capInsets;
    // Whether the pixels never change after the image is made, so that isOpaque() can look once.
    bool m_finished = false;
    // isOpaque()'s answer once looked up: -1 not yet, else 0 or 1.
    mutable std::atomic<int> m_opaque{-1};
};

}  // namespace gfx
