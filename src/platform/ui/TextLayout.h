#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/text/ParagraphStyle.h"

namespace gfx {
class Context;
}

namespace ui {

using TextAlignment = text::TextAlignment;

// NSLineBreakMode.
enum class LineBreakMode {
    WordWrapping,
    CharWrapping,
    Clipping,
    TruncatingHead,
    TruncatingTail,
    TruncatingMiddle
};

// How a piece of interface text looks.
struct TextStyle {
    gfx::Font font = gfx::Font::systemFont(17);
    gfx::Color color = gfx::Color::black();
    TextAlignment alignment = TextAlignment::Natural;
    // 0: as many lines as the text needs.
    int numberOfLines = 1;
    LineBreakMode lineBreakMode = LineBreakMode::TruncatingTail;
    double lineSpacing = 0;
    std::optional<gfx::Color> shadowColor;
    gfx::Size shadowOffset{0, -1};

    // Every member alike, the font's name too (a bold name draws bold).
    bool operator==(const TextStyle& o) const {
        return font == o.font && font.name == o.font.name && color == o.color && alignment == o.alignment &&
               numberOfLines == o.numberOfLines && lineBreakMode == o.lineBreakMode &&
               lineSpacing == o.lineSpacing && shadowColor == o.shadowColor && shadowOffset == o.shadowOffset;
    }
};

// A laid-out piece of interface text (labels, button titles, bar titles, table cells), drawn with
// Pango: unhinted metrics and absolute sizes, so a size in points is the same at every scale.
// Lines wrap at `width` (no wrapping when width <= 0); the line limit and truncation follow the
// style. Laying out is the expensive part: views keep their layout until the text, style or
// width changes.
class TextLayout {
public:
    TextLayout(const std::string& text, const TextStyle& style, double width);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The size the lines take (the widest line, the total height).
    gfx::Size size() const { return m_size; }
    int lineCount() const { return m_lineCount; }
    // The baseline of the first line, from the top.
    double firstBaseline() const { return m_baseline; }

    // Draws the lines with their top-left at `origin`; alignment is within the layout's width.
    void draw(gfx::Context& context, gfx::Point origin) const;
    // Draws in `color` instead of the style's colour.
    void draw(gfx::Context& context, gfx::Point origin, const gfx::Color& color) const;

    // Whether the text was cut short to fit the line limit.
    bool isTruncated() const { return m_truncated; }
    // Where the shown lines put ink, relative to the drawing origin (empty for blank text).
    gfx::Rect inkRect() const { return m_ink; }

    // `text` laid out within `constraint` (width <= 0: unlimited; height <= 0: unlimited, otherwise
    // only the lines that fit, at least one, the last of them truncated as the style says).
    static std::unique_ptr<TextLayout> fitting(const std::string& text,
                                               const TextStyle& style,
                                               gfx::Size constraint);
    // Convenience: the size of fitting(text, style, constraint).
    static gfx::Size measure(const std::string& text, const TextStyle& style, gfx::Size constraint);
    // Draws `text` at the top of `rect` (wrapping at its width), for one-off drawing.
    static void drawIn(gfx::Context& context,
                       const std::string& text,
                       const TextStyle& style,
                       const gfx::Rect& rect);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    TextStyle m_style;
    gfx::Size m_size;
    gfx::Rect m_ink;
    double m_width = 0;
    double m_baseline = 0;
    int m_lineCount = 0;
    bool m_truncated = false;
};

}  // namespace ui
