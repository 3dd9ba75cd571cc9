#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/text/AttributedString.h"

#include <unicode/uversion.h>

struct UText;
U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace text {

// Measures an attributed string once and breaks it into lines on demand (CTTypesetter).
//
// Advances are HarfBuzz's unhinted ones: ideographs come from a per-code-point cache (each is one
// em in the reader fonts), every other run of text (punctuation, Latin, digits) is shaped as a whole
// with script Han and language zh-Hans when it sits in Chinese text (so ligatures such as "——" and
// the Chinese forms of punctuation come out as drawn) and with its own script next to Latin words.
// Characters a font lacks are measured and drawn in the first fallback face that has them.
//
// Line breaks follow ICU's root-locale rules (UAX #14) plus a kinsoku table: no line begins with
// closing punctuation or ends with opening punctuation. Lines are filled greedily; white space at the
// end of a line hangs and does not count; a word wider than the line is broken between characters.
//
// A typesetter may be used from one thread at a time; different typesetters run in parallel.
class Typesetter {
public:
    explicit Typesetter(AttributedString string);
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    const AttributedString& attributedString() const { return m_string; }
    const std::u16string& text() const { return m_string.utf16(); }
    size_t length() const { return m_string.length(); }

    struct LineBreak {
        size_t end = 0;            // one past the line's last unit
        double width = 0;          // advance width without the trailing white space and line break
        double trailingWidth = 0;  // width of the hanging white space
        bool endsParagraph = false;
    };
    // The line that starts at `start` in `width` points, ending no later than `limit`. A line holds
    // at least one character, however narrow the width.
    LineBreak breakLine(size_t start, double width, size_t limit) const;
    // CTTypesetterSuggestLineBreak: the number of units of that line.
    size_t suggestLineBreak(size_t start, double width) const {
        return breakLine(start, width, length()).end - start;
    }

    struct LineMetrics {
        double ascent = 0;
        double descent = 0;
        double leading = 0;
        double lineSpacing = 0;
        TextAlignment alignment = TextAlignment::Natural;
    };
    // Line height comes from the fonts of the attributes over the line, never from fallback faces,
    // so every line of one font is equally tall.
    LineMetrics lineMetrics(size_t start, size_t end) const;

    // Advance of a unit in points; the second unit of a surrogate pair and the later units of a
    // ligature have 0.
    double advance(size_t i) const { return m_b->adv[i]; }
    // Whether a line may break before unit i (by the rules alone, not by width).
    bool isBreakOpportunity(size_t i) const;
    // Whether unit i begins a cluster (a character, or a ligature drawn as one).
    bool isClusterStart(size_t i) const { return i >= length() || !(m_b->flags[i] & kContinuation); }
    bool isHangingSpaceAt(size_t i) const { return m_b->flags[i] & kSpace; }
    bool isLineBreakAt(size_t i) const { return m_b->flags[i] & kHard; }

    // Glyphs of the cluster that starts at unit i, offsets relative to the pen, in points.
    struct PositionedGlyph {
        uint32_t glyph = 0;
        double dx = 0;
        double dy = 0;
    };
    struct FaceSlot {
        gfx::FontFacePtr face;
        double size = 0;
        double scale = 0;  // points per font unit
    };
    const FaceSlot& faceAt(size_t i) const { return m_slots[m_b->face[i]]; }
    void glyphsAt(size_t i, std::vector<PositionedGlyph>& out) const;

private:
    enum : uint8_t {
        kNominal = 1,       // one code point, drawn with its nominal glyph
        kShaped = 2,        // part of a shaped run
        kContinuation = 4,  // not the first unit of its cluster
        kSpace = 8,         // hanging white space
        kHard = 16,         // mandatory line break character
    };
    struct ShapeResult;
    struct ShapedRun {
        size_t start = 0;
        size_t length = 0;
        uint8_t slot = 0;
        const ShapeResult* result = nullptr;
    };

    void measure();
    void measureRun(size_t start, size_t end, const gfx::Font& font, int& lastScript);
    void shapeComplex(size_t start, size_t end, uint8_t primary, int& lastScript);
    uint8_t slotFor(const gfx::FontFacePtr& face, double size);
    icu::BreakIterator* breaker() const;
    static std::unique_ptr<ShapeResult> shape(std::u16string_view text, hb_font_t* font, int script);
    static const ShapeResult* cachedShape(const std::u16string& key, hb_font_t* font, int script);
    static const ShapeResult* singleHanShape(const gfx::FontFace* face, char16_t cp);

    // Per-unit measurements. The buffers are recycled between the typesetters of a thread: fresh
    // memory costs page faults that would otherwise dominate measuring a window of text.
    struct Buffers {
        std::vector<double> adv;
        std::vector<uint8_t> face;
        std::vector<uint8_t> flags;
        std::vector<ShapedRun> shaped;
        std::vector<std::unique_ptr<ShapeResult>> owned;  // results of runs too long to cache
        std::unique_ptr<icu::BreakIterator> breaker;      // line breaker, pointed at a new text on reuse
        ~Buffers();
    };
    static std::vector<std::unique_ptr<Buffers>>& bufferPool();
    static std::unique_ptr<Buffers> takeBuffers();
    static void returnBuffers(std::unique_ptr<Buffers> buffers);

    // Scratch of shapeComplex: the code points of one run, and a cache key.
    struct CodePoint {
        size_t at;
        size_t len;
        char32_t c;
        int script;
        uint8_t slot;
    };

    AttributedString m_string;
    std::unique_ptr<Buffers> m_b;
    std::vector<CodePoint> m_scratch;
    std::u16string m_key;
    std::vector<FaceSlot> m_slots;
    mutable bool m_breakerReady = false;
    mutable UText* m_utext = nullptr;
};

}  // namespace text
