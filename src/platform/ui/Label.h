#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

// UILabel: one or more lines of text, vertically centred in its bounds. Labels take no touches
// unless told to.
class Label : public View {
public:
    explicit Label(const gfx::Rect& frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const gfx::Font& font() const { return style_.font; }
    void setFont(const gfx::Font& font);
    const gfx::Color& textColor() const { return style_.color; }
    void setTextColor(const gfx::Color& color);
    TextAlignment textAlignment() const { return style_.alignment; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as needed.
    int numberOfLines() const { return style_.numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return style_.lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    const std::optional<gfx::Color>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<gfx::Color> color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    void setShadow(std::optional<gfx::Color> color, gfx::Size offset);
    // Extra space between lines (the paragraph style's line spacing of an attributed text).
    void setLineSpacing(double spacing);

    // The size the text needs within `size` (width 0: unlimited), rounded up to whole points.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override;
    // The rectangle the text takes in the bounds.
    gfx::Rect textRectForBounds(const gfx::Rect& bounds) const;

    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    std::optional<gfx::Rect> rectOfText(const std::string& text) const override;

    const TextStyle& style() const { return style_; }

private:
    const TextLayout& layoutFor(double width) const;
    void invalidate();

    std::string text_;
    TextStyle style_;
    std::optional<gfx::Color> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    mutable std::unique_ptr<TextLayout> layout_;
    mutable double layoutWidth_ = -1;
};

using LabelPtr = std::shared_ptr<Label>;

}  // namespace ui
