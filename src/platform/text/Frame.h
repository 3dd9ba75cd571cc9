#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/gfx/Geometry.h"
#include "platform/text/Typesetter.h"

namespace gfx {
class Context;
}

namespace text {

// One laid-out line of a frame.
struct Line {
    ns::Range range;    // its units, trailing white space and line break included
    gfx::Point origin;  // start of the baseline, in the coordinates of the frame's rectangle
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    double width = 0;  // typographic width without the trailing white space
    double trailingWhitespaceWidth = 0;
    bool endsParagraph = false;  // ends with a line break or at the end of the text
    TextAlignment alignment = TextAlignment::Natural;

    // The line's box from the top of its ascent to the bottom of its descent.
    gfx::Rect typographicBounds() const { return {origin.x, origin.y - ascent, width, ascent + descent}; }
};

// The lines of an attributed string that fit in a rectangle, starting at a given unit (CTFrame).
// Lines are laid top-down: each line takes ascent + descent + leading of its fonts, and the
// paragraph's line spacing separates consecutive lines. A line that would cross the rectangle's
// bottom is not part of the frame.
class Frame {
public:
    Frame(std::shared_ptr<const Typesetter> typesetter, ns::Range stringRange, gfx::Rect rect);

    ns::Range stringRange() const { return m_stringRange; }
    // The units the lines hold: from the frame's start up to the end of its last line.
    ns::Range visibleStringRange() const { return m_visible; }
    const std::vector<Line>& lines() const { return m_lines; }
    const gfx::Rect& rect() const { return m_rect; }
    const Typesetter& typesetter() const { return *m_typesetter; }

    // Draws the lines with their glyphs at the measured positions, in each unit's foreground colour
    // (black when none is set). Justified lines spread the rectangle's remaining width over the
    // gaps next to CJK characters and spaces — never inside "……", "——" or a Latin word or number
    // — except on the last line of a paragraph (a whole number of points is spread in whole points).
    // When `textContinues` is true, the text's final line counts as an inner line (it is a page of a
    // longer text whose paragraph goes on).
    void draw(gfx::Context& context, bool textContinues = false) const;

    // The glyphs draw() paints, grouped in runs of one face, size and colour, at their final
    // positions (justification applied).
    struct PositionedGlyph {
        uint32_t glyph = 0;
        double x = 0;
        double y = 0;
        size_t unit = 0;  // the first unit of the glyph's cluster
    };
    struct GlyphRun {
        gfx::FontFacePtr face;
        double size = 0;
        gfx::Color color;
        std::vector<PositionedGlyph> glyphs;
    };
    std::vector<GlyphRun> glyphRuns(bool textContinues = false) const;

    // The line whose box holds the vertical position, or the nearest line.
    std::optional<size_t> lineIndexAt(gfx::Point point) const;
    // CTLineGetStringIndexForPosition: the unit boundary nearest to x on a line.
    size_t stringIndexForPosition(size_t line, double x) const;
    // CTLineGetOffsetForStringIndex: the x of the boundary before `index` on a line (unjustified).
    double offsetForStringIndex(size_t line, size_t index) const;

private:
    // The glyph runs of draw(), for either value of textContinues, made at the first draw that
    // needs them: a frame drawn again (a page drawn for each frame of a transition) only paints.
    // Copies of the frame share them, as they share everything they draw from.
    struct DrawnRuns {
        std::once_flag made[2];
        std::vector<GlyphRun> runs[2];
    };
    const std::vector<GlyphRun>& drawnRuns(bool textContinues) const;

    std::shared_ptr<const Typesetter> m_typesetter;
    ns::Range m_stringRange;
    ns::Range m_visible;
    gfx::Rect m_rect;
    std::vector<Line> m_lines;
    std::shared_ptr<DrawnRuns> m_drawnRuns = std::make_shared<DrawnRuns>();
};

// Lays out frames of one attributed string (CTFramesetter). Measuring happens once, when the
// framesetter is made; frames are cheap.
class Framesetter {
public:
    explicit Framesetter(AttributedString string);

    const Typesetter& typesetter() const { return *m_typesetter; }
    const AttributedString& attributedString() const { return m_typesetter->attributedString(); }

    // A frame of the range laid into the rectangle; a range length of 0 means "to the end".
    Frame createFrame(ns::Range range, const gfx::Rect& rect) const;
    // CTFramesetterSuggestFrameSizeWithConstraints: the size the range's lines take within the
    // constraints (the widest line, the height of the lines that fit), and the range that fits.
    gfx::Size suggestFrameSize(ns::Range range, gfx::Size constraints, ns::Range* fitRange = nullptr) const;

private:
    std::shared_ptr<Typesetter> m_typesetter;
};

}  // namespace text
