/*
 * Draws an image placed in the bounds by the content mode, preferring the highlighted image when
 * highlighted, with an optional overlay colour tinting only the drawn image.
 */
#include "platform/ui/ImageView.h"

#include "platform/gfx/Context.h"

namespace ui {

ImageView::ImageView(const gfx::Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

ImageView::ImageView(gfx::ImagePtr image) : ImageView(gfx::Rect{}) {
    // The frame takes the image's size at the origin; a null image keeps the empty frame.
    if (image) {
        gfx::Size s = image->size();
        setFrame({0, 0, s.width, s.height});
    }
    m_image = std::move(image);
}

void ImageView::setImage(gfx::ImagePtr image) {
    // Setting the same image pointer again skips the redraw.
    if (m_image == image) {
        return;
    }
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(gfx::ImagePtr image) {
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void ImageView::setOverlayColor(std::optional<gfx::Color> color) {
    m_overlay = std::move(color);
    setNeedsDisplay();
}

gfx::Size ImageView::sizeThatFits(gfx::Size) const {
    if (!m_image) {
        return {0, 0};
    }
    return m_image->size();
}

gfx::Size ImageView::intrinsicContentSize() const {
    if (!m_image) {
        return {-1, -1};
    }
    return m_image->size();
}

void ImageView::draw(gfx::Context& context, const gfx::Rect&) {
    const gfx::ImagePtr& image = m_highlighted && m_highlightedImage ? m_highlightedImage : m_image;
    if (!image) {
        return;
    }
    gfx::Rect r = rectForContentMode(contentMode(), image->size(), bounds());
    context.drawImage(image, r);
    if (m_overlay) {
        context.saveState();
        // The image masks the same rect, so the fill colours only where the image drew; restoring
        // the state keeps the clip from outliving this draw.
        context.clipToMask(r, image);
        context.setFillColor(*m_overlay);
        context.fillRect(r);
        context.restoreState();
    }
}

}  // namespace ui
