/*
 * Implements the label view: it keeps the text and a TextStyle, lays the text out lazily for the
 * size it is drawn at, and draws it vertically centred in a colour worked out at draw time.
 * Setters that change layout drop the cached layout through invalidate(); setters that only change
 * colour or state just request a redraw. layoutFor() caches one layout for the last size asked for
 * and, on the main thread, takes it from a small process-wide list keyed by text, style and size.
 * sizeThatFits measures through TextLayout::measure instead, so it never touches that cache.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/gfx/Context.h"

namespace ui {

Label::Label(const gfx::Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    // The default font goes into the style so that measuring and layout work before any setFont
    // call.
    m_style.font = gfx::Font::systemFont(17);
}

void Label::invalidate() {
    // Both resets are needed: layoutFor rebuilds only when m_layout is null or the size differs,
    // so keeping the pointer would draw the old text at an unchanged size.
    m_layout.reset();
    m_layoutSize.reset();
    setNeedsDisplay();
}

void Label::setText(std::string text) {
    // Equal text returns early, so repeated calls with the same string keep the cached layout and
    // schedule no redraw.
    if (text == m_text) {
        return;
    }
    m_text = std::move(text);
    invalidate();
}

void Label::setFont(const gfx::Font& font) {
    m_style.font = font;
    invalidate();
}

void Label::setTextColor(const gfx::Color& color) {
    // The cached layout is kept; draw() passes drawingColor() to the layout, so a redraw is
    // enough.
    m_style.color = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    m_style.alignment = alignment;
    invalidate();
}

void Label::setNumberOfLines(int lines) {
    // Negative counts clamp to 0, the unlimited setting; for example -2 becomes 0.
    m_style.numberOfLines = std::max(0, lines);
    invalidate();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    m_style.lineBreakMode = mode;
    invalidate();
}

void Label::setHighlightedTextColor(std::optional<gfx::Color> color) {
    m_highlightedTextColor = std::move(color);
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
    // Highlight and enabled only change drawingColor(), so neither drops the layout.
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
    m_enabled = enabled;
    setNeedsDisplay();
}

void Label::setShadow(std::optional<gfx::Color> color, gfx::Size offset) {
    m_style.shadowColor = std::move(color);
    m_style.shadowOffset = offset;
    invalidate();
}

void Label::setLineSpacing(double spacing) {
    m_style.lineSpacing = spacing;
    invalidate();
}

namespace {

// The layouts labels made last: a label made anew for the same text in the same style and size (the
// chapter's title on every page a reader builds) takes the one made before instead of laying the
// text out again. Laid-out text never changes; main thread only, as views are. Kept for the process,
// as the text layer's own caches are: never torn down after them.
struct SharedLayout {
    std::string text;
    TextStyle style;
    gfx::Size size;
    std::shared_ptr<const TextLayout> layout;
};
// When the list is full the oldest entry is dropped; a hit does not move an entry, so eviction
// follows insertion order.
constexpr std::size_t kSharedLayouts = 16;

std::shared_ptr<const TextLayout> sharedLayout(const std::string& text,
                                               const TextStyle& style,
                                               gfx::Size size) {
    static auto* const kept = new std::vector<SharedLayout>();
    const auto found = std::find_if(kept->begin(), kept->end(), [&](const SharedLayout& k) {
        // All three must be equal; what counts as the same style is decided by TextStyle's
        // equality.
        return k.size == size && k.text == text && k.style == style;
    });
    if (found != kept->end()) {
        return found->layout;
    }
    std::shared_ptr<const TextLayout> layout = TextLayout::fitting(text, style, size);
    // At 16 entries the front one is erased before the push, so the list stays at 16.
    if (kept->size() == kSharedLayouts) {
        kept->erase(kept->begin());
    }
    kept->push_back({text, style, size, layout});
    return layout;
}

}  // namespace

const TextLayout& Label::layoutFor(gfx::Size size) const {
    // Rebuilds only on first use or when the size changes; off the main thread it makes a private
    // layout, since the shared list is for the main thread only.
    if (!m_layout || m_layoutSize != size) {
        m_layout = ns::isMainThread()
                       ? sharedLayout(m_text, m_style, size)
                       : std::shared_ptr<const TextLayout>(TextLayout::fitting(m_text, m_style, size));
        m_layoutSize = size;
    }
    return *m_layout;
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
    if (m_text.empty()) {
        return {0, 0};
    }
    // A non-positive width becomes 0, which measure treats as unlimited; the height passed is 0. A
    // measured 100.2 x 20.4 returns 101 x 21.
    double width = size.width > 0 ? size.width : 0;
    gfx::Size s = TextLayout::measure(m_text, m_style, {width, 0});
    return {std::ceil(s.width), std::ceil(s.height)};
}

gfx::Size Label::intrinsicContentSize() const {
    return sizeThatFits({0, 0});
}

gfx::Rect Label::textRectForBounds(const gfx::Rect& bounds) const {
    if (m_text.empty()) {
        return {bounds.x(), bounds.midY(), 0, 0};
    }
    // Example: bounds 0,0,200,40 with an 80 x 20 layout and Center alignment gives x = 60, y = 10,
    // 80 x 20. Left or other alignments keep x at the bounds' left.
    const TextLayout& layout = layoutFor(bounds.size);
    gfx::Size s = layout.size();
    // The height is capped at the bounds, so the rect never extends above or below them.
    double h = std::min(s.height, bounds.height());
    double x = bounds.x();
    if (m_style.alignment == TextAlignment::Center) {
        x += (bounds.width() - s.width) / 2;
    } else if (m_style.alignment == TextAlignment::Right) {
        x += bounds.width() - s.width;
    }
    return {x, bounds.y() + (bounds.height() - h) / 2, s.width, h};
}

gfx::Point Label::drawingOrigin(const TextLayout& layout) const {
    gfx::Rect b = bounds();
    // Vertically centred; a single line taller than the label starts at its top.
    return {b.x(), b.y() + std::max(0.0, (b.height() - layout.size().height) / 2)};
}

// The highlighted colour is used only when the label is highlighted and a colour is set; disabling
// then scales alpha by 0.45, e.g. 0.8 becomes 0.36.
gfx::Color Label::drawingColor() const {
    gfx::Color color = m_style.color;
    if (m_highlighted && m_highlightedTextColor) {
        color = *m_highlightedTextColor;
    }
    if (!m_enabled) {
        color = color.withAlpha(color.alpha * 0.45);
    }
    return color;
}

// The dirty rect is ignored; the whole layout is drawn each time.
void Label::draw(gfx::Context& context, const gfx::Rect&) {
    if (m_text.empty()) {
        return;
    }
    const TextLayout& layout = layoutFor(bounds().size);
    layout.draw(context, drawingOrigin(layout), drawingColor());
}

std::vector<DrawnText> Label::drawnTexts() const {
    if (m_text.empty()) {
        return {};
    }
    const TextLayout& layout = layoutFor(bounds().size);
    // A layout with no ink reports nothing drawn.
    if (layout.inkRect().isEmpty()) {
        return {};
    }
    gfx::Point origin = drawingOrigin(layout);
    gfx::Rect ink = layout.inkRect().offsetBy(origin.x, origin.y);
    // A half-point slack keeps ink that only touches an edge from counting as clipped; only labels
    // that clip to bounds can be clipped.
    bool clipped = clipsToBounds() && !bounds().insetBy(-0.5, -0.5).contains(ink);
    return {DrawnText{m_text, ink, drawingColor(), layout.isTruncated() || clipped}};
}

// Matches only the whole text, compared exactly; a substring gives nullopt.
std::optional<gfx::Rect> Label::rectOfText(const std::string& text) const {
    if (m_text.empty() || m_text != text) {
        return std::nullopt;
    }
    return textRectForBounds(bounds());
}

}  // namespace ui
