#include "platform/ui/Label.h"

#include <cmath>

#include "platform/gfx/Context.h"

namespace ui {

Label::Label(const gfx::Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    style_.font = gfx::Font::systemFont(17);
}

void Label::invalidate() {
    layout_.reset();
    layoutWidth_ = -1;
    setNeedsDisplay();
}

void Label::setText(std::string text) {
    if (text == text_)
        return;
    text_ = std::move(text);
    invalidate();
}

void Label::setFont(const gfx::Font& font) {
    style_.font = font;
    invalidate();
}

void Label::setTextColor(const gfx::Color& color) {
    style_.color = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    style_.alignment = alignment;
    invalidate();
}

void Label::setNumberOfLines(int lines) {
    style_.numberOfLines = std::max(0, lines);
    invalidate();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    style_.lineBreakMode = mode;
    invalidate();
}

void Label::setHighlightedTextColor(std::optional<gfx::Color> color) {
    highlightedTextColor_ = std::move(color);
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void Label::setShadow(std::optional<gfx::Color> color, gfx::Size offset) {
    style_.shadowColor = std::move(color);
    style_.shadowOffset = offset;
    invalidate();
}

void Label::setLineSpacing(double spacing) {
    style_.lineSpacing = spacing;
    invalidate();
}

const TextLayout& Label::layoutFor(double width) const {
    if (!layout_ || layoutWidth_ != width) {
        layout_ = std::make_unique<TextLayout>(text_, style_, width);
        layoutWidth_ = width;
    }
    return *layout_;
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
    if (text_.empty())
        return {0, 0};
    double width = size.width > 0 ? size.width : 0;
    gfx::Size s = TextLayout::measure(text_, style_, {width, 0});
    return {std::ceil(s.width), std::ceil(s.height)};
}

gfx::Size Label::intrinsicContentSize() const {
    return sizeThatFits({0, 0});
}

gfx::Rect Label::textRectForBounds(const gfx::Rect& bounds) const {
    if (text_.empty())
        return {bounds.x(), bounds.midY(), 0, 0};
    const TextLayout& layout = layoutFor(bounds.width());
    gfx::Size s = layout.size();
    double h = std::min(s.height, bounds.height());
    double x = bounds.x();
    if (style_.alignment == TextAlignment::Center)
        x += (bounds.width() - s.width) / 2;
    else if (style_.alignment == TextAlignment::Right)
        x += bounds.width() - s.width;
    return {x, bounds.y() + (bounds.height() - h) / 2, s.width, h};
}

void Label::draw(gfx::Context& context, const gfx::Rect&) {
    if (text_.empty())
        return;
    gfx::Rect b = bounds();
    const TextLayout& layout = layoutFor(b.width());
    // Vertically centred; text taller than the label starts at its top.
    double y = b.y() + std::max(0.0, (b.height() - layout.size().height) / 2);
    gfx::Color color = style_.color;
    if (highlighted_ && highlightedTextColor_)
        color = *highlightedTextColor_;
    if (!enabled_)
        color = color.withAlpha(color.alpha * 0.45);
    layout.draw(context, {b.x(), y}, color);
}

std::optional<gfx::Rect> Label::rectOfText(const std::string& text) const {
    if (text_.empty() || text_ != text)
        return std::nullopt;
    return textRectForBounds(bounds());
}

}  // namespace ui
