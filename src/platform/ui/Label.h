#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

// UILabel: one or more lines of text, vertically centred in its bounds. Lines that do not fit the
// height are not drawn (the last one that fits takes the truncation), so a label never draws
// outside its bounds' height. Labels take no touches unless told to.
class Label : public View {
public:
    explicit Label(const gfx::Rect& frame = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const gfx::Font& font() const { return m_style.font; }
    void setFont(const gfx::Font& font);
    const gfx::Color& textColor() const { return m_style.color; }
    void setTextColor(const gfx::Color& color);
    TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as needed.
    int numberOfLines() const { return m_style.numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_style.lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    const std::optional<gfx::Color>& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(std::optional<gfx::Color> color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return m_enabled; }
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
    std::vector<DrawnText> drawnTexts() const override;

    const TextStyle& style() const { return m_style; }

private:
    const TextLayout& layoutFor(gfx::Size size) const;
    // Where draw() puts the layout's top-left, and the colour it draws in.
    gfx::Point drawingOrigin(const TextLayout& layout) const;
    gfx::Color drawingColor() const;
    void invalidate();

    std::string m_text;
    TextStyle m_style;
    std::optional<gfx::Color> m_highlightedTextColor;
    bool m_highlighted = false;
    bool m_enabled = true;
    // Shared with the labels that show the same text in the same style at the same size.
    mutable std::shared_ptr<const TextLayout> m_layout;
    mutable std::optional<gfx::Size> m_layoutSize;
};

using LabelPtr = std::shared_ptr<Label>;

}  // namespace ui
