#include "core/ImageSet.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "platform/gfx/Context.h"

namespace {

// The icons last recoloured on this thread, with the icon and colour each was made from: every page
// the reader builds and every shelf row recolours the same icon in the same colour. An entry holds
// its icon, so no other image can take its address while it is kept; images never change.
struct Colorized {
    gfx::ImagePtr image;
    gfx::Color color;
    gfx::ImagePtr result;
};
constexpr std::size_t kColorizedKept = 8;
thread_local std::vector<Colorized> colorized;

gfx::ImagePtr colorizeAnew(const gfx::ImagePtr& image, const gfx::Color& color) {
    gfx::Size size = image->size();
    // One pixel per point, whatever the screen's scale. The context draws images upright, so the
    // vertical flip a bottom-up bitmap context needs here is already part of drawImage.
    auto ctx = gfx::Context::bitmap(size, 1);
    gfx::Rect rect(0, 0, size.width, size.height);
    ctx->saveState();
    ctx->clipToMask(rect, image);
    ctx->setFillColor(color);
    ctx->fillRect(rect);
    ctx->restoreState();
    ctx->setBlendMode(gfx::BlendMode::Multiply);
    ctx->drawImage(image, rect);
    return ctx->makeImage();
}

}  // namespace

gfx::ImagePtr ImageSet::colorizeImage(const gfx::ImagePtr& image, const gfx::Color& color) {
    if (!image) {
        return nullptr;
    }
    const auto kept = std::find_if(colorized.begin(), colorized.end(),
                                   [&](const Colorized& c) { return c.image == image && c.color == color; });
    if (kept != colorized.end()) {
        return kept->result;
    }
    gfx::ImagePtr result = colorizeAnew(image, color);
    if (colorized.size() == kColorizedKept) {
        colorized.erase(colorized.begin());
    }
    colorized.push_back({image, color, result});
    return result;
}

gfx::ImagePtr ImageSet::tintedImage(const gfx::ImagePtr& image, const gfx::Color& color) {
    if (!image) {
        return nullptr;
    }
    auto ctx = gfx::Context::bitmap(image->size(), image->scale());
    const gfx::Rect rect(0, 0, image->size().width, image->size().height);
    ctx->clipToMask(rect, image);
    ctx->setFillColor(color);
    ctx->fillRect(rect);
    return ctx->makeImage();
}

gfx::ImagePtr ImageSet::maskImage(const gfx::ImagePtr& image, const gfx::ImagePtr& mask) {
    if (!image || !mask) {
        return nullptr;
    }
    // The mask's pixels read as grey levels, where 0 lets the image through and 1 hides it.
    auto alpha = gfx::Image::blank(mask->pixelWidth(), mask->pixelHeight(), 1);
    if (!alpha) {
        return nullptr;
    }
    cairo_surface_flush(alpha->surface());
    auto* out = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(alpha->surface()));
    int stride = cairo_image_surface_get_stride(alpha->surface()) / 4;
    for (int y = 0; y < mask->pixelHeight(); ++y) {
        for (int x = 0; x < mask->pixelWidth(); ++x) {
            gfx::Color c = mask->pixel(x, y);
            // Transparent mask pixels count as white (hidden).
            double grey = (0.299 * c.red + 0.587 * c.green + 0.114 * c.blue) * c.alpha + (1 - c.alpha);
            uint32_t a = static_cast<uint32_t>(std::clamp(1 - grey, 0.0, 1.0) * 255 + 0.5);
            out[y * stride + x] = a << 24;
        }
    }
    cairo_surface_mark_dirty(alpha->surface());

    gfx::Size size = image->size();
    auto ctx = gfx::Context::bitmap(size, 1);
    gfx::Rect rect(0, 0, size.width, size.height);
    ctx->clipToMask(rect, alpha);
    ctx->drawImage(image, rect);
    return ctx->makeImage();
}
