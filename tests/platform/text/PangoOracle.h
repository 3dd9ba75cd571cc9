/*
 * Lays the text out with Pango as the line-breaking reference: one context with unhinted metrics,
 * unrounded glyph positions and zh-cn language, and one justified layout per newline-separated
 * paragraph, wrapped by word and then by character at the given width. Each layout line's UTF-8
 * byte start is turned back into a UTF-16 offset into the whole text. The font map, context and
 * font description serve every paragraph and are freed after the loop; each paragraph's layout and
 * UTF-8 buffer are freed before the next paragraph.
 */
#pragma once

// Line starts as Pango lays the text out: the reference the typesetter's line breaking is held to.
// Set up as a careful Pango user would for exact layout: unhinted metrics, no glyph position rounding,
// absolute font sizes, one layout per paragraph, word-then-character wrapping.
#include <pango/pangocairo.h>

#include <string>
#include <vector>

namespace oracle {

inline std::vector<size_t> pangoLineStarts(const std::u16string& text,
                                           const std::string& family,
                                           double size,
                                           double width) {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* ctx = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    pango_context_set_language(ctx, pango_language_from_string("zh-cn"));
    PangoFontDescription* desc = pango_font_description_from_string(family.c_str());
    // Absolute size is in Pango units (size × PANGO_SCALE), so the resolution does not scale it.
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);

    std::vector<size_t> starts;
    size_t paragraphStart = 0;
    // If the text ends in '\n', paragraphStart reaches text.size() and the loop ends without
    // adding a start for an empty final paragraph.
    while (paragraphStart < text.size()) {
        size_t nl = text.find(u'\n', paragraphStart);
        size_t paragraphEnd = nl == std::u16string::npos ? text.size() : nl;
        std::u16string para = text.substr(paragraphStart, paragraphEnd - paragraphStart);
        glong written = 0;
        gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(para.data()),
                                      static_cast<glong>(para.size()), nullptr, &written, nullptr);
        PangoLayout* layout = pango_layout_new(ctx);
        pango_layout_set_font_description(layout, desc);
        // The width is also in Pango units, with PANGO_SCALE units per point.
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_justify(layout, TRUE);
        pango_layout_set_text(layout, utf8, static_cast<int>(written));
        for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
            auto* line = static_cast<PangoLayoutLine*>(l->data);
            // Byte index → UTF-16 offset.
            size_t units = 0;
            for (const char* p = utf8; p < utf8 + line->start_index; p = g_utf8_next_char(p)) {
                // A lead byte of 0xF0 or more begins a four-byte sequence, a code point above
                // U+FFFF that needs a surrogate pair in UTF-16. Every shorter sequence counts as
                // one unit.
                units += (static_cast<unsigned char>(*p) >= 0xF0) ? 2 : 1;
            }
            starts.push_back(paragraphStart + units);
        }
        g_object_unref(layout);
        g_free(utf8);
        // Skips the newline itself, which belongs to no paragraph's layout.
        paragraphStart = paragraphEnd + 1;
    }
    pango_font_description_free(desc);
    g_object_unref(ctx);
    g_object_unref(map);
    return starts;
}

}  // namespace oracle
