#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace gfx {

// One face of a font file, shared by every size and thread. HarfBuzz reads it unhinted at its design
// units (scale = units per em), so every advance is exact and independent of the device scale;
// Cairo renders it through FreeType.
class FontFace {
public:
    // Face `index` of the file; nullptr when the file cannot be read as a font. Faces are cached by
    // (path, index), so equal arguments give the same object.
    static std::shared_ptr<const FontFace> load(const std::string& path, int index);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const { return m_path; }
    int index() const { return m_index; }
    const std::string& familyName() const { return m_family; }
    hb_font_t* hbFont() const { return m_hbFont; }
    cairo_font_face_t* cairoFace() const { return m_cairoFace; }
    int unitsPerEm() const { return m_upem; }

    // Vertical metrics in em (ascender and descender both positive).
    double ascender() const { return m_ascender; }
    double descender() const { return m_descender; }
    double lineGap() const { return m_lineGap; }

    // The nominal glyph of a code point, 0 when the face lacks it.
    uint32_t glyph(char32_t cp) const { return lookup(cp).glyph; }
    bool hasGlyph(char32_t cp) const { return glyph(cp) != 0; }
    // Horizontal advance of a glyph in font units.
    int32_t glyphAdvance(uint32_t glyph) const;

    struct Nominal {
        uint32_t glyph = 0;
        int32_t advance = 0;  // font units
    };

    // The advance every ideograph of the face has (in font units), or -1 when they differ. Reader
    // fonts set every ideograph on one em, which lets text measuring skip per-glyph lookups.
    int32_t uniformIdeographAdvance() const { return m_uniformIdeograph; }
    // Whether the face has a glyph for a Basic Multilingual Plane ideograph (U+3400–U+4DBF,
    // U+4E00–U+9FFF, U+F900–U+FAFF, U+3000); false for any other code point.
    bool hasIdeograph(char16_t cp) const { return (m_ideographs[cp >> 6] >> (cp & 63)) & 1; }
    // Nominal glyph and its advance, cached per code point (thread-safe).
    Nominal lookup(char32_t cp) const {
        if (cp < 0x10000) {
            uint32_t packed = m_bmp[cp].load(std::memory_order_relaxed);
            if (packed & 0x80000000u) {
                return {packed & 0xFFFF, static_cast<int32_t>((packed >> 16) & 0x7FFF)};
            }
        }
        return lookUp(cp);
    }

private:
    FontFace() = default;
    Nominal lookUp(char32_t cp) const;

    std::string m_path;
    int m_index = 0;
    std::string m_family;
    hb_face_t* m_hbFace = nullptr;
    hb_font_t* m_hbFont = nullptr;
    cairo_font_face_t* m_cairoFace = nullptr;
    int m_upem = 1000;
    double m_ascender = 0.88;
    double m_descender = 0.12;
    double m_lineGap = 0;
    int32_t m_uniformIdeograph = -1;
    std::vector<uint64_t> m_ideographs = std::vector<uint64_t>(0x10000 / 64, 0);

    // Basic Multilingual Plane cache: bit 31 set when known, bits 16..30 the advance, 0..15 the glyph.
    mutable std::unique_ptr<std::atomic<uint32_t>[]> m_bmp;
    mutable std::mutex m_astralMutex;
    mutable std::unordered_map<char32_t, Nominal> m_astral;
};

using FontFacePtr = std::shared_ptr<const FontFace>;

// A face at a size in points (UIFont). Fonts are looked up by the name the program uses: first the
// alias table in the bundle (fonts/aliases, names of fonts the product shipped, mapped to installed
// families), then fontconfig's families and PostScript names.
struct Font {
    FontFacePtr face;
    double pointSize = 0;
    std::string name;

    // UIFont fontWithName:size: — nothing when no installed font answers to the name.
    static std::optional<Font> named(const std::string& name, double size);
    // The platform's default font (a CJK sans-serif face), and its bold weight.
    static Font systemFont(double size);
    static Font boldSystemFont(double size);

    Font withSize(double size) const {
        Font f = *this;
        f.pointSize = size;
        return f;
    }
    double ascent() const { return face->ascender() * pointSize; }
    double descent() const { return face->descender() * pointSize; }
    double leading() const { return face->lineGap() * pointSize; }
    // ascent + descent + leading: the height of one line of this font.
    double lineHeight() const { return ascent() + descent() + leading(); }
    // Points per font unit.
    double unitScale() const { return pointSize / face->unitsPerEm(); }
    const std::string& familyName() const { return face->familyName(); }

    bool operator==(const Font& o) const { return face == o.face && pointSize == o.pointSize; }
};

// Faces tried, in order, for a character that the font in use lacks.
const std::vector<FontFacePtr>& fallbackFaces();

// UIFont familyNames: the installed font families, each once, in alphabetical order (read once
// per process).
std::vector<std::string> installedFamilyNames();

// Where a font name leads: the installed family an alias names (the name itself when it is not an
// alias). Empty for an empty name.
std::string resolvedFamilyName(const std::string& name);

}  // namespace gfx
