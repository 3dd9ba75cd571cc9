/*
 * Lays out lines from a shared Typesetter and turns them into positioned Cairo glyphs. The Frame
 * constructor breaks lines from the range's start and stops at the first line that would overflow
 * the rect's height. glyphRuns drops line breaks and hanging space from each line, spreads
 * justification space over the allowed gaps, and groups glyphs into runs that share a face slot
 * and a colour. drawnRuns computes this once per value of textContinues and caches it, and draw
 * paints the cached runs one line at a time. Hit testing and offsets add up the typesetter's
 * advances from each line's origin.
 */
#include "platform/text/Frame.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/text/CharacterClasses.h"

namespace text {

namespace {

// A line that passes the rect's bottom by less than this still fits. Leftover justification space
// this close to a whole number counts as whole.
constexpr double kFitTolerance = 1e-7;

// Joins a surrogate pair starting at i into one code point; a lone surrogate comes back as its own
// unit. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
char32_t codePointAt(const std::u16string& s, size_t i) {
    char16_t u = s[i];
    if (isHighSurrogate(u) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
    }
    return u;
}

// Same, for the code point ending just before i; i must be at least 1.
char32_t codePointBefore(const std::u16string& s, size_t i) {
    char16_t u = s[i - 1];
    if (isLowSurrogate(u) && i >= 2 && isHighSurrogate(s[i - 2])) {
        return 0x10000 + ((static_cast<char32_t>(s[i - 2]) - 0xD800) << 10) + (u - 0xDC00);
    }
    return u;
}

// Whether justification may widen the gap between the characters on either side of a boundary.
bool isJustifiableGap(char32_t before, char32_t after) {
    // Two ellipses or two dashes in a row are never spread apart.
    if (before == after && (before == 0x2026 || before == 0x2014)) {
        return false;
    }
    // A gap next to a CJK character or a hanging space may be widened; a gap between two Latin
    // letters may not.
    return isCJK(before) || isCJK(after) || isHangingSpace(before) || isHangingSpace(after);
}

const cairo_font_options_t* unhintedOptions() {
    // These options are created once for the process. Hinting of outlines and metrics is off, so
    // glyphs land at their fractional laid-out positions.
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        return o;
    }();
    return options;
}

}  // namespace

Frame::Frame(std::shared_ptr<const Typesetter> typesetter, ns::Range stringRange, gfx::Rect rect)
    : m_typesetter(std::move(typesetter)), m_stringRange(stringRange), m_rect(rect) {
    const Typesetter& ts = *m_typesetter;
    size_t n = ts.length();
    size_t start = std::min(stringRange.location, n);
    // A zero length means the rest of the text from the location.
    size_t limit = stringRange.length == 0 ? n : std::min(n, start + stringRange.length);
    double y = 0;
    double width = rect.width();
    m_lines.reserve(32);
    while (start < limit) {
        Typesetter::LineBreak lb = ts.breakLine(start, width, limit);
        Typesetter::LineMetrics m = ts.lineMetrics(start, lb.end);
        double height = m.ascent + m.descent + m.leading;
        // The first line that does not fit ends the frame, even if shorter lines follow.
        if (y + height > rect.height() + kFitTolerance) {
            break;
        }
        Line line;
        line.range = {start, lb.end - start};
        line.ascent = m.ascent;
        line.descent = m.descent;
        line.leading = m.leading;
        line.width = lb.width;
        line.trailingWhitespaceWidth = lb.trailingWidth;
        line.endsParagraph = lb.endsParagraph;
        line.alignment = m.alignment;
        double x = rect.x();
        if (m.alignment == TextAlignment::Center) {
            // The leftover width shifts the line: with width 300 and a 240-wide line, centre moves
            // it 30 and right moves it 60.
            x += (width - lb.width) / 2;
        } else if (m.alignment == TextAlignment::Right) {
            x += width - lb.width;
        }
        line.origin = {x, rect.y() + y + m.ascent};
        m_lines.push_back(line);
        // The spacing after a line counts only against the next line's fit.
        y += height + m.lineSpacing;
        start = lb.end;
    }
    size_t from = std::min(stringRange.location, n);
    // The visible range ends where layout stopped, and it is empty when no line fits.
    m_visible = {from, start - from};
}

std::vector<Frame::GlyphRun> Frame::glyphRuns(bool textContinues) const {
    const Typesetter& ts = *m_typesetter;
    const std::u16string& s = ts.text();
    const AttributedString& as = ts.attributedString();
    std::vector<GlyphRun> runs;
    std::vector<Typesetter::PositionedGlyph> cluster;
    const Typesetter::FaceSlot* runSlot = nullptr;
    gfx::Color runColor;

    for (const Line& line : m_lines) {
        size_t begin = line.range.location, end = line.range.end();
        // Drawn part: without the line break and the hanging white space.
        size_t drawnEnd = end;
        // Line breaks are removed first, then the hanging space before them, so "a b  \n" draws
        // only "a b".
        while (drawnEnd > begin && ts.isLineBreakAt(drawnEnd - 1)) {
            --drawnEnd;
        }
        while (drawnEnd > begin && ts.isHangingSpaceAt(drawnEnd - 1)) {
            --drawnEnd;
        }
        if (drawnEnd == begin) {
            continue;
        }

        bool lastOfText = end >= ts.length();
        // When textContinues is set, the text's last line is not a paragraph end unless it ends in
        // a line break, so it is justified like the others.
        bool paragraphEnd =
            line.endsParagraph && !(lastOfText && textContinues && !ts.isLineBreakAt(end - 1));
        double extra = 0;
        double perGap = 0;
        size_t gaps = 0;
        bool wholeGaps = false;
        std::vector<bool> gapAfter;
        if (line.alignment == TextAlignment::Justified && !paragraphEnd) {
            // No space is spread when this is zero or negative.
            extra = m_rect.width() - line.width;
            gapAfter.assign(drawnEnd - begin, false);
            size_t prev = begin;
            // gapAfter marks the cluster before each widenable gap, so the space goes after that
            // cluster's advance.
            for (size_t u = begin + 1; u < drawnEnd; ++u) {
                // Units inside a cluster, and the second half of a surrogate pair, are not
                // boundaries.
                if (!ts.isClusterStart(u) || isLowSurrogate(s[u])) {
                    continue;
                }
                if (isJustifiableGap(codePointBefore(s, u), codePointAt(s, u))) {
                    gapAfter[prev - begin] = true;
                    ++gaps;
                }
                prev = u;
            }
            if (gaps > 0 && extra > 0) {
                perGap = extra / static_cast<double>(gaps);
                // A whole number of points left over is spread in whole points (as Pango does), so
                // that a line of ideographs keeps its glyphs on whole points. At scale 2 they then
                // all fall on even pixels, and pixman composites glyphs that keep their pixel phase
                // from one to the next about a fifth faster than glyphs whose phase wanders.
                wholeGaps = std::abs(extra - std::round(extra)) < kFitTolerance;
            }
        }

        double pen = line.origin.x;
        size_t gapsBefore = 0;
        ns::Range colourRange{0, 0};
        gfx::Color colour = gfx::Color::black();
        for (size_t u = begin; u < drawnEnd; ++u) {
            // The colour is looked up once per attribute run, not per unit. Units with no
            // foreground colour are black.
            if (u >= colourRange.end()) {
                const Attributes& a = as.attributesAt(u, &colourRange);
                colour = a.foregroundColor ? *a.foregroundColor : gfx::Color::black();
            }
            if (!ts.isClusterStart(u)) {
                continue;
            }
            const Typesetter::FaceSlot& slot = ts.faceAt(u);
            // A new glyph run starts when the face slot (compared by address) or the colour
            // changes. A run may carry on across lines, which draw splits again by baseline.
            if (runs.empty() || &slot != runSlot || !(colour == runColor)) {
                runs.push_back(GlyphRun{slot.face, slot.size, colour, {}});
                runSlot = &slot;
                runColor = colour;
            }
            ts.glyphsAt(u, cluster);
            for (const auto& g : cluster) {
                runs.back().glyphs.push_back({g.glyph, pen + g.dx, line.origin.y + g.dy, u});
            }
            // The cluster's advance: this unit and any continuation units after it.
            double advance = ts.advance(u);
            // The pen moves by the whole cluster's advance, while its glyphs are placed from the
            // cluster start.
            for (size_t v = u + 1; v < drawnEnd && !ts.isClusterStart(v); ++v) {
                advance += ts.advance(v);
            }
            pen += advance;
            // perGap is 0 on lines that are not justified, so gapAfter is read only when it was
            // filled.
            if (perGap > 0 && gapAfter[u - begin]) {
                if (wholeGaps) {
                    // The space added so far, rounded, less what the gaps before this one added.
                    auto spread = [&](size_t n) {
                        return std::round(extra * static_cast<double>(n) / static_cast<double>(gaps));
                    };
                    // Spreading 10 points over 4 gaps gives round(10·n/4) = 3, 5, 8, 10, so the
                    // gaps get 3, 2, 3 and 2.
                    pen += spread(gapsBefore + 1) - spread(gapsBefore);
                } else {
                    pen += perGap;
                }
                ++gapsBefore;
            }
        }
    }
    return runs;
}

const std::vector<Frame::GlyphRun>& Frame::drawnRuns(bool textContinues) const {
    DrawnRuns& drawn = *m_drawnRuns;
    // Slot 1 caches the runs for textContinues set and slot 0 those for it unset; call_once makes
    // the first computation per slot the one every caller gets.
    const int k = textContinues ? 1 : 0;
    std::call_once(drawn.made[k], [&] { drawn.runs[k] = glyphRuns(textContinues); });
    return drawn.runs[k];
}

void Frame::draw(gfx::Context& context, bool textContinues) const {
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_set_font_options(cr, unhintedOptions());
    std::vector<cairo_glyph_t> glyphs;
    for (const GlyphRun& run : drawnRuns(textContinues)) {
        cairo_set_font_face(cr, run.face->cairoFace());
        cairo_set_font_size(cr, run.size);
        // A pattern colour fills the glyphs with its surface, repeated and scaled.
        // cairo_set_source takes its own reference, so the local pattern is released at once.
        if (run.color.pattern) {
            // A pattern colour paints through the context's own source handling.
            cairo_pattern_t* p = cairo_pattern_create_for_surface(run.color.pattern->surface());
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_matrix_t m;
            cairo_matrix_init_scale(&m, run.color.pattern->scale(), run.color.pattern->scale());
            cairo_pattern_set_matrix(p, &m);
            cairo_set_source(cr, p);
            cairo_pattern_destroy(p);
        } else {
            cairo_set_source_rgba(cr, run.color.red, run.color.green, run.color.blue, run.color.alpha);
        }
        // One call per line: Cairo takes the glyphs of a call whose boxes overlap one another (as
        // those of two lines do once their boxes are joined) through a mask as large as the call,
        // cleared, filled and composited over the page, where glyphs that stand apart are
        // composited straight onto it.
        for (size_t i = 0; i < run.glyphs.size();) {
            glyphs.clear();
            // One line's glyphs share a baseline and lie together in the run, so a change of y
            // starts the next call.
            const double baseline = run.glyphs[i].y;
            for (; i < run.glyphs.size() && run.glyphs[i].y == baseline; ++i) {
                glyphs.push_back(cairo_glyph_t{run.glyphs[i].glyph, run.glyphs[i].x, baseline});
            }
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        }
    }
    cairo_restore(cr);
}

std::optional<size_t> Frame::lineIndexAt(gfx::Point point) const {
    if (m_lines.empty()) {
        return std::nullopt;
    }
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (size_t k = 0; k < m_lines.size(); ++k) {
        gfx::Rect box = m_lines[k].typographicBounds();
        if (point.y >= box.minY() && point.y < box.maxY()) {
            return k;
        }
        double d = std::min(std::abs(point.y - box.minY()), std::abs(point.y - box.maxY()));
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

size_t Frame::stringIndexForPosition(size_t lineIndex, double x) const {
    if (lineIndex >= m_lines.size()) {
        return ns::NotFound;
    }
    const Line& line = m_lines[lineIndex];
    const Typesetter& ts = *m_typesetter;
    double pen = line.origin.x;
    size_t u = line.range.location, end = line.range.end();
    // Trailing line breaks are excluded, so a point past the text gives the index before the
    // break.
    while (u < end && ts.isLineBreakAt(end - 1) && end - 1 >= u) {
        --end;
    }
    while (u < end) {
        size_t v = u + 1;
        double advance = ts.advance(u);
        while (v < end && !ts.isClusterStart(v)) {
            advance += ts.advance(v++);
        }
        // The index is the cluster's own when x is left of its midpoint. With 10-wide clusters
        // from x 0, x 14 gives the second cluster, since 14 < 15. Past the last midpoint the
        // result is the end.
        if (x < pen + advance / 2) {
            return u;
        }
        pen += advance;
        u = v;
    }
    return end;
}

double Frame::offsetForStringIndex(size_t lineIndex, size_t index) const {
    if (lineIndex >= m_lines.size()) {
        return 0;
    }
    const Line& line = m_lines[lineIndex];
    double pen = line.origin.x;
    // An index past the line stops at the line's end; one before the line gives the origin.
    size_t end = std::min(index, line.range.end());
    for (size_t u = line.range.location; u < end; ++u) {
        pen += m_typesetter->advance(u);
    }
    return pen;
}

Framesetter::Framesetter(AttributedString string)
    : m_typesetter(std::make_shared<Typesetter>(std::move(string))) {}

Frame Framesetter::createFrame(ns::Range range, const gfx::Rect& rect) const {
    return Frame(m_typesetter, range, rect);
}

gfx::Size Framesetter::suggestFrameSize(ns::Range range, gfx::Size constraints, ns::Range* fitRange) const {
    // A zero or negative constraint means no limit.
    double height = constraints.height > 0 ? constraints.height : std::numeric_limits<double>::max();
    double width = constraints.width > 0 ? constraints.width : std::numeric_limits<double>::max() / 4;
    Frame frame(m_typesetter, range, gfx::Rect(0, 0, width, height));
    double w = 0, bottom = 0;
    for (const Line& line : frame.lines()) {
        w = std::max(w, line.width);
        // bottom comes from the last line laid out: its baseline plus descent and leading.
        bottom = line.origin.y + line.descent + line.leading;
    }
    if (fitRange) {
        *fitRange = frame.visibleStringRange();
    }
    // The width is rounded up to the millionth, never down, so a frame of that width is at least
    // as wide as its widest line. 240.0000004 becomes 240.000001.
    return {std::ceil(w * 1e6) / 1e6, bottom};
}

}  // namespace text
