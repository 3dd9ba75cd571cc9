#pragma once

#include <optional>

#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

namespace ui {

// UIImageView: shows an image in its bounds by its content mode (default: scaled to fill). Image
// views take no touches unless told to.
class ImageView : public View {
public:
    explicit ImageView(const gfx::Rect& frame = {});
    explicit ImageView(gfx::ImagePtr image);

    const gfx::ImagePtr& image() const { return m_image; }
    void setImage(gfx::ImagePtr image);
    const gfx::ImagePtr& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(gfx::ImagePtr image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // A colour laid over the image's opaque parts (a button darkens its image with it).
    void setOverlayColor(std::optional<gfx::Color> color);

    // The image's size.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    gfx::ImagePtr m_image;
    gfx::ImagePtr m_highlightedImage;
    bool m_highlighted = false;
    std::optional<gfx::Color> m_overlay;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

}  // namespace ui
