/*
 * Lays out one piece of interface text with Pango on a shared context and keeps the measurements
 * that views read. The constructor builds a PangoLayout from the style (font, alignment, wrapping,
 * ellipsis, line limit), then measures size, ink, line count, truncation and first baseline,
 * cutting height and ink to the shown lines when the limit drops some. draw paints the shadow and
 * then the text, going line by line when lines beyond the limit must be left out. fitting turns a
 * height constraint into a line limit and lays the text out again when that limit is lower.
 */
#include "platform/ui/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/gfx/Context.h"

namespace ui {

namespace {

// One Pango context for the interface, used on the main thread: unhinted metrics and unrounded
// glyph positions so that sizes do not depend on the scale a frame is drawn at.
PangoContext* sharedContext() {
    // Built once on first use and kept for the process; every layout shares it, so its font
    // options and language apply to all interface text.
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(c, FALSE);
        pango_context_set_language(c, pango_language_from_string("zh-cn"));
        return c;
    }();
    return context;
}

// Case-insensitive: a name like "System-Bold" or "BOLD" matches. The unsigned char cast keeps
// tolower defined for bytes above 127.
bool containsBold(const std::string& s) {
    std::string lower = s;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("bold") != std::string::npos;
}

PangoFontDescription* describe(const gfx::Font& font) {
    PangoFontDescription* d = pango_font_description_new();
    // The fallback family is used when the font has no face or its face reports an empty family
    // name.
    std::string family = font.face ? font.face->familyName() : std::string("Noto Sans CJK SC");
    if (family.empty()) {
        family = "Noto Sans CJK SC";
    }
    pango_font_description_set_family(d, family.c_str());
    // Absolute size in Pango units, at least 1 point: a pointSize of 0 or less lays out at 1.
    pango_font_description_set_absolute_size(d, std::max(1.0, font.pointSize) * PANGO_SCALE);
    if (containsBold(font.name)) {
        pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
    }
    return d;
}

// Natural, Left and Justified all map to left alignment; justification is switched on separately
// by pango_layout_set_justify.
PangoAlignment pangoAlignment(TextAlignment a) {
    switch (a) {
        case TextAlignment::Center:
            return PANGO_ALIGN_CENTER;
        case TextAlignment::Right:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
    }
}

}  // namespace

struct TextLayout::Impl {
    PangoLayout* layout = nullptr;
    // Holds one reference to the layout, released with the Impl.
    ~Impl() {
        if (layout) {
            g_object_unref(layout);
        }
    }
};

TextLayout::TextLayout(const std::string& text, const TextStyle& style, double width)
    : m_impl(std::make_unique<Impl>()), m_style(style), m_width(width) {
    PangoLayout* layout = pango_layout_new(sharedContext());
    m_impl->layout = layout;
    PangoFontDescription* d = describe(style.font);
    pango_layout_set_font_description(layout, d);
    // Freed at once because Pango keeps its own copy of the description.
    pango_font_description_free(d);
    // Pango cannot take a NUL inside the text; what follows one is not shown.
    pango_layout_set_text(layout, text.c_str(), -1);
    pango_layout_set_alignment(layout, pangoAlignment(style.alignment));
    pango_layout_set_justify(layout, style.alignment == TextAlignment::Justified);
    pango_layout_set_spacing(layout, static_cast<int>(style.lineSpacing * PANGO_SCALE));

    // With width <= 0 no width, wrap or ellipsis is set, so each paragraph stays on one line and
    // numberOfLines only caps the line count below.
    bool wraps = width > 0;
    if (wraps) {
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        // CharWrapping breaks anywhere; every other mode breaks at words, falling back to
        // characters for a word wider than the width.
        pango_layout_set_wrap(layout, style.lineBreakMode == LineBreakMode::CharWrapping
                                          ? PANGO_WRAP_CHAR
                                          : PANGO_WRAP_WORD_CHAR);
        PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
        switch (style.lineBreakMode) {
            case LineBreakMode::TruncatingHead:
                ellipsize = PANGO_ELLIPSIZE_START;
                break;
            case LineBreakMode::TruncatingMiddle:
                ellipsize = PANGO_ELLIPSIZE_MIDDLE;
                break;
            case LineBreakMode::TruncatingTail:
                ellipsize = PANGO_ELLIPSIZE_END;
                break;
            default:
                break;
        }
        // Non-truncating modes get no ellipsis, so their extra lines are still laid out and later
        // dropped by the line count and marked truncated.
        if (style.numberOfLines == 1) {
            // One line: wrapping modes clip at the width, truncating ones add an ellipsis.
            if (ellipsize != PANGO_ELLIPSIZE_NONE) {
                pango_layout_set_ellipsize(layout, ellipsize);
                pango_layout_set_height(layout, -1);
            }
        } else if (style.numberOfLines > 1 && ellipsize != PANGO_ELLIPSIZE_NONE) {
            pango_layout_set_ellipsize(layout, ellipsize);
            // A negative height asks Pango for at most that many lines per paragraph, ellipsizing
            // the last one; a three-line limit sets -3.
            pango_layout_set_height(layout, -style.numberOfLines);
        }
    }

    // Truncated either because Pango ellipsized or because more lines came out than the limit;
    // numberOfLines 0 sets no limit.
    m_truncated = pango_layout_is_ellipsized(layout);
    int lines = pango_layout_get_line_count(layout);
    int shown = lines;
    if (style.numberOfLines > 0 && lines > style.numberOfLines) {
        shown = style.numberOfLines;
        m_truncated = true;
    }
    m_lineCount = shown;

    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    double height = logical.height / double(PANGO_SCALE);
    auto toRect = [](const PangoRectangle& r) {
        return gfx::Rect{r.x / double(PANGO_SCALE), r.y / double(PANGO_SCALE), r.width / double(PANGO_SCALE),
                         r.height / double(PANGO_SCALE)};
    };
    m_ink = toRect(ink);
    // Example: five 20-point lines with a limit of two give height 40, the bottom of the second
    // line's logical box, and ink from those two lines only.
    if (shown < lines && shown > 0) {
        // Height and ink of the lines that are shown.
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        int index = 0;
        double bottom = 0;
        m_ink = {};
        do {
            if (index++ >= shown) {
                break;
            }
            PangoRectangle lineInk, lineLogical;
            pango_layout_iter_get_line_extents(it, &lineInk, &lineLogical);
            bottom = (lineLogical.y + lineLogical.height) / double(PANGO_SCALE);
            // Lines without ink are skipped so they do not enter the union.
            if (lineInk.width > 0 && lineInk.height > 0) {
                m_ink = m_ink.united(toRect(lineInk));
            }
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        height = bottom;
    }
    // Blank text keeps an empty ink rect even though Pango still reports a line.
    if (ink.width <= 0 || ink.height <= 0) {
        m_ink = {};
    }
    // Width is the widest line capped at the wrap width; empty text measures 0 wide but keeps the
    // height Pango reports for its line.
    double w = logical.width / double(PANGO_SCALE);
    if (wraps) {
        w = std::min(w, width);
    }
    if (text.empty()) {
        w = 0;
    }
    m_size = {w, height};
    m_baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
}

TextLayout::~TextLayout() = default;

void TextLayout::draw(gfx::Context& context, gfx::Point origin) const {
    draw(context, origin, m_style.color);
}

void TextLayout::draw(gfx::Context& context, gfx::Point origin, const gfx::Color& color) const {
    cairo_t* cr = context.cairo();
    PangoLayout* layout = m_impl->layout;
    // Paints the layout once at `at` in colour c; save and restore keep the source colour and
    // current point out of the caller's context.
    auto paint = [&](gfx::Point at, const gfx::Color& c) {
        cairo_save(cr);
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        int lines = pango_layout_get_line_count(layout);
        // Same limit test as the constructor, so drawing shows exactly the lines that were
        // measured.
        if (m_style.numberOfLines > 0 && lines > m_style.numberOfLines) {
            // Only the lines within the limit.
            PangoLayoutIter* it = pango_layout_get_iter(layout);
            int index = 0;
            do {
                if (index++ >= m_style.numberOfLines) {
                    break;
                }
                PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
                int baseline = pango_layout_iter_get_baseline(it);
                PangoRectangle lineLogical;
                pango_layout_iter_get_line_extents(it, nullptr, &lineLogical);
                // pango_cairo_show_layout_line draws from the baseline, so each line moves to its
                // own x offset and baseline; show_layout below starts at the top-left.
                cairo_move_to(cr, at.x + lineLogical.x / double(PANGO_SCALE),
                              at.y + baseline / double(PANGO_SCALE));
                pango_cairo_show_layout_line(cr, line);
            } while (pango_layout_iter_next_line(it));
            pango_layout_iter_free(it);
        } else {
            cairo_move_to(cr, at.x, at.y);
            pango_cairo_show_layout(cr, layout);
        }
        cairo_restore(cr);
    };
    // The shadow is painted first so the text covers it; a missing or clear shadow colour adds no
    // pass.
    if (m_style.shadowColor && !m_style.shadowColor->isClear()) {
        paint({origin.x + m_style.shadowOffset.width, origin.y + m_style.shadowOffset.height},
              *m_style.shadowColor);
    }
    paint(origin, color);
}

std::unique_ptr<TextLayout> TextLayout::fitting(const std::string& text,
                                                const TextStyle& style,
                                                gfx::Size constraint) {
    auto layout = std::make_unique<TextLayout>(text, style, constraint.width);
    // No second layout when the height is unlimited, the style already allows one line, or the
    // text already fits.
    if (constraint.height <= 0 || style.numberOfLines == 1 || layout->size().height <= constraint.height) {
        return layout;
    }
    // Keep only the lines that fit in the height.
    const double lineHeight =
        layout->lineCount() > 0 ? layout->size().height / layout->lineCount() : layout->size().height;
    // A line counts as fitting when all but a sliver of its leading does: the CJK fonts' lines run a
    // little taller than the system font's that the screens' heights were made for, and the last
    // line's leading below the glyphs holds no ink.
    const double slack = lineHeight * 0.1;
    // At least one line is kept even when the height is smaller than a line.
    const int fit =
        lineHeight > 0 ? std::max(1, static_cast<int>((constraint.height + slack) / lineHeight)) : 1;
    // A limit at or below the fit already keeps the text within the height, so the first layout
    // stands; numberOfLines 0 always takes the fit.
    if (style.numberOfLines != 0 && fit >= style.numberOfLines) {
        return layout;
    }
    TextStyle limited = style;
    limited.numberOfLines = fit;
    return std::make_unique<TextLayout>(text, limited, constraint.width);
}

gfx::Size TextLayout::measure(const std::string& text, const TextStyle& style, gfx::Size constraint) {
    return fitting(text, style, constraint)->size();
}

void TextLayout::drawIn(gfx::Context& context,
                        const std::string& text,
                        const TextStyle& style,
                        const gfx::Rect& rect) {
    // Wraps at the rect's width but ignores its height; only the style's line limit bounds the
    // lines drawn.
    TextLayout layout(text, style, rect.width());
    layout.draw(context, rect.origin);
}

}  // namespace ui
