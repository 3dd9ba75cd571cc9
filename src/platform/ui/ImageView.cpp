#include "platform/ui/ImageView.h"

#include "platform/gfx/Context.h"

namespace ui {

ImageView::ImageView(const gfx::Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

ImageView::ImageView(gfx::ImagePtr image) : ImageView(gfx::Rect{}) {
    if (image) {
        gfx::Size s = image->size();
        setFrame({0, 0, s.width, s.height});
    }
    image_ = std::move(image);
}

void ImageView::setImage(gfx::ImagePtr image) {
    if (image_ == image)
        return;
    image_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(gfx::ImagePtr image) {
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void ImageView::setOverlayColor(std::optional<gfx::Color> color) {
    overlay_ = std::move(color);
    setNeedsDisplay();
}

gfx::Size ImageView::sizeThatFits(gfx::Size) const {
    if (!image_)
        return {0, 0};
    return image_->size();
}

gfx::Size ImageView::intrinsicContentSize() const {
    if (!image_)
        return {-1, -1};
    return image_->size();
}

void ImageView::draw(gfx::Context& context, const gfx::Rect&) {
    const gfx::ImagePtr& image = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!image)
        return;
    gfx::Rect r = rectForContentMode(contentMode(), image->size(), bounds());
    context.drawImage(image, r);
    if (overlay_) {
        context.saveState();
        context.clipToMask(r, image);
        context.setFillColor(*overlay_);
        context.fillRect(r);
        context.restoreState();
    }
}

}  // namespace ui
