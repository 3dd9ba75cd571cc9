/*
 * Turns font names into shared, cached faces and answers glyph and metric questions about them. A
 * name is looked up first in the bundle's alias table and then among fontconfig's families and
 * PostScript names; the result is a file path and face index that FontFace::load opens once
 * through HarfBuzz and Cairo. Each face fills its Basic Multilingual Plane glyph cache lazily from
 * lookUp, and it records at load time which ideographs it has and whether they share one advance.
 * Fontconfig calls run under one process-wide mutex, and every cache here is a function-local
 * static that is never destroyed.
 */
#include "platform/gfx/Font.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "platform/gfx/Resources.h"

namespace gfx {

namespace {

// Held around the fontconfig calls in this file. FontFace::load takes it while already holding its
// own cache mutex, and nothing here takes them in the opposite order.
std::mutex& fontconfigMutex() {
    static std::mutex m;
    return m;
}

FcConfig* fontconfig() {
    // FcInit runs once, under the thread-safe initialisation of the static, whichever caller comes
    // first.
    static FcConfig* config = [] {
        FcInit();
        return FcConfigGetCurrent();
    }();
    return config;
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Returns an empty string for an all-whitespace line; for example "  Foo = Bar \r" becomes "Foo =
// Bar".
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return "";
    }
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// name → fontconfig pattern text, from the bundle's fonts/aliases ("name = pattern" per line).
const std::map<std::string, std::string>& aliases() {
    // Parsed once. A missing file gives an empty table. The line is split at its first '=', so
    // "Foo = Bar:weight=200" maps "Foo" to "Bar:weight=200". A repeated name keeps the last line's
    // value.
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        auto path = bundleFile("fonts/aliases");
        if (!path) {
            return t;
        }
        std::ifstream in(*path);
        std::string line;
        while (std::getline(in, line)) {
            line = trimmed(line);
            if (line.empty() || line[0] == '#') {
                continue;
            }
            size_t eq = line.find('=');
            if (eq == std::string::npos) {
                continue;
            }
            std::string name = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
            if (!name.empty() && !value.empty()) {
                t[name] = value;
            }
        }
        return t;
    }();
    return table;
}

// Where a face lives: the font file and the face's index within it, which is 0 unless the file is
// a collection.
struct Location {
    std::string path;
    int index = 0;
};

// A font can list several family names, so each one is compared without regard to case.
bool familyMatches(FcPattern* font, const std::string& wanted) {
    std::string w = lower(wanted);
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (lower(reinterpret_cast<const char*>(value)) == w) {
            return true;
        }
    }
    return false;
}

std::optional<Location> locationOf(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    // FC_INDEX may be missing, in which case the index stays 0.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return Location{reinterpret_cast<const char*>(file), index};
}

// The installed face whose family is exactly that of `pattern` (other properties as close as
// fontconfig gets them); nothing when fontconfig would substitute another family.
std::optional<Location> matchExactFamily(FcPattern* pattern) {
    // The wanted family is read before substitution, because FcConfigSubstitute can append more
    // families to the pattern. The pattern is changed in place and still belongs to the caller.
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch) {
        return std::nullopt;
    }
    std::string wanted = reinterpret_cast<const char*>(family);
    FcConfigSubstitute(fontconfig(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // FcFontMatch returns the closest installed font even when its family differs; the family
    // check below is what turns a substitute into "nothing".
    FcPattern* match = FcFontMatch(fontconfig(), pattern, &result);
    std::optional<Location> loc;
    if (match && familyMatches(match, wanted)) {
        loc = locationOf(match);
    }
    if (match) {
        FcPatternDestroy(match);
    }
    return loc;
}

// Lists fonts whose PostScript name equals `name` exactly and takes the first one listed. It asks
// only for file and index.
std::optional<Location> matchPostScriptName(const std::string& name) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(fontconfig(), pattern, objects);
    std::optional<Location> loc;
    if (set && set->nfont > 0) {
        loc = locationOf(set->fonts[0]);
    }
    if (set) {
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return loc;
}

// The whole lookup runs under the fontconfig mutex. When the name is an alias, only the alias
// pattern is tried; an alias that fontconfig cannot parse, or whose family is not installed, gives
// nothing and does not fall back to the plain name.
std::optional<Location> resolve(const std::string& name) {
    std::lock_guard lock(fontconfigMutex());
    fontconfig();
    auto alias = aliases().find(name);
    if (alias != aliases().end()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(alias->second.c_str()));
        if (!pattern) {
            return std::nullopt;
        }
        auto loc = matchExactFamily(pattern);
        FcPatternDestroy(pattern);
        return loc;
    }
    // A family name as given (FcNameParse would read "-12" as a size), else a PostScript name.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    auto loc = matchExactFamily(pattern);
    FcPatternDestroy(pattern);
    if (loc) {
        return loc;
    }
    return matchPostScriptName(name);
}

// Failed lookups are cached too, as null, so a missing name reaches fontconfig once. The mutex is
// released while the name resolves. Two threads may then resolve the same name together; emplace
// keeps the first entry, and both still receive the same face because load caches by path and
// index.
FontFacePtr faceForName(const std::string& name) {
    // Process-lifetime caches, never destroyed: faces may be in use by other static objects.
    static std::mutex& mutex = *new std::mutex;
    static auto& cache = *new std::map<std::string, FontFacePtr>;
    {
        std::lock_guard lock(mutex);
        auto it = cache.find(name);
        if (it != cache.end()) {
            return it->second;
        }
    }
    FontFacePtr face;
    if (auto loc = resolve(name)) {
        face = FontFace::load(loc->path, loc->index);
    }
    std::lock_guard lock(mutex);
    cache.emplace(name, face);
    return face;
}

// Bit 31 of a slot in the BMP cache: set once lookUp has stored the slot, so a zeroed slot reads
// as not yet known.
constexpr uint32_t kKnown = 0x80000000u;

}  // namespace

FontFacePtr FontFace::load(const std::string& path, int index) {
    static std::mutex& mutex = *new std::mutex;
    static auto& cache = *new std::map<std::pair<std::string, int>, FontFacePtr>;
    // The lock is held for the whole load, so each (path, index) pair is opened once and every
    // caller shares that object.
    std::lock_guard lock(mutex);
    auto key = std::make_pair(path, index);
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }

    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) {
        return nullptr;
    }
    // The face keeps its own reference to the blob, so the blob can be released here. A glyph
    // count of 0 means the data did not parse as a font.
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index));
    hb_blob_destroy(blob);
    if (hb_face_get_glyph_count(hbFace) == 0) {
        hb_face_destroy(hbFace);
        return nullptr;
    }
    auto face = std::shared_ptr<FontFace>(new FontFace());
    face->m_path = path;
    face->m_index = index;
    face->m_hbFace = hbFace;
    face->m_upem = static_cast<int>(hb_face_get_upem(hbFace));
    face->m_hbFont = hb_font_create(hbFace);
    // A scale equal to units per em makes every HarfBuzz advance and extent come out in font
    // units.
    hb_font_set_scale(face->m_hbFont, face->m_upem, face->m_upem);
    hb_font_make_immutable(face->m_hbFont);

    hb_font_extents_t ext{};
    // Without usable extents, the defaults 0.88 and 0.12 em stay. HarfBuzz reports the descender
    // as negative; for example, at 1000 units per em, extents of 880 and -120 give 0.88 and 0.12.
    if (hb_font_get_h_extents(face->m_hbFont, &ext) && ext.ascender - ext.descender > 0) {
        face->m_ascender = static_cast<double>(ext.ascender) / face->m_upem;
        face->m_descender = static_cast<double>(-ext.descender) / face->m_upem;
        face->m_lineGap = static_cast<double>(ext.line_gap) / face->m_upem;
    }

    {
        std::lock_guard fcLock(fontconfigMutex());
        fontconfig();
        // The family name is read from the file itself, not from the name that led here.
        FcPattern* pattern =
            FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), index, nullptr, nullptr);
        if (pattern) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch) {
                face->m_family = reinterpret_cast<const char*>(family);
            }
            FcPatternDestroy(pattern);
        }
        FcPattern* cairoPattern = FcPatternCreate();
        FcPatternAddString(cairoPattern, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
        FcPatternAddInteger(cairoPattern, FC_INDEX, index);
        face->m_cairoFace = cairo_ft_font_face_create_for_pattern(cairoPattern);
        FcPatternDestroy(cairoPattern);
    }

    // Every one of the 65536 slots starts at 0, which means unknown, until lookUp fills it.
    face->m_bmp = std::make_unique<std::atomic<uint32_t>[]>(0x10000);
    for (size_t i = 0; i < 0x10000; ++i) {
        face->m_bmp[i].store(0, std::memory_order_relaxed);
    }

    // Which ideographs the face has, and whether they share one advance.
    int32_t uniform = 0;
    // `uniform` is 0 before the first ideograph, then the first advance seen, and -1 from the
    // first differing advance onward. Glyph 0 counts as missing.
    auto scan = [&](char32_t from, char32_t to) {
        for (char32_t c = from; c <= to; ++c) {
            hb_codepoint_t g = 0;
            if (!hb_font_get_nominal_glyph(face->m_hbFont, c, &g) || g == 0) {
                continue;
            }
            face->m_ideographs[c >> 6] |= uint64_t{1} << (c & 63);
            int32_t advance = face->glyphAdvance(g);
            if (uniform == 0) {
                uniform = advance;
            } else if (uniform != advance) {
                uniform = -1;
            }
        }
    };
    // U+3000, then CJK Extension A, the Unified Ideographs and the Compatibility Ideographs.
    scan(0x3000, 0x3000);
    scan(0x3400, 0x4DBF);
    scan(0x4E00, 0x9FFF);
    scan(0xF900, 0xFAFF);
    // A face without any of these ideographs also reports -1.
    face->m_uniformIdeograph = uniform > 0 ? uniform : -1;
    cache.emplace(key, face);
    return face;
}

// Each resource is released only if it was set, so a face abandoned partway through load can still
// be destroyed.
FontFace::~FontFace() {
    if (m_cairoFace) {
        cairo_font_face_destroy(m_cairoFace);
    }
    if (m_hbFont) {
        hb_font_destroy(m_hbFont);
    }
    if (m_hbFace) {
        hb_face_destroy(m_hbFace);
    }
}

// The result is in font units, because load set the font's scale to units per em.
int32_t FontFace::glyphAdvance(uint32_t glyph) const {
    return hb_font_get_glyph_h_advance(m_hbFont, glyph);
}

FontFace::Nominal FontFace::lookUp(char32_t cp) const {
    // Code points outside the BMP have no array slot; their results live in a map under a mutex.
    if (cp >= 0x10000) {
        std::lock_guard lock(m_astralMutex);
        if (auto it = m_astral.find(cp); it != m_astral.end()) {
            return it->second;
        }
    }
    hb_codepoint_t g = 0;
    if (!hb_font_get_nominal_glyph(m_hbFont, cp, &g)) {
        g = 0;
    }
    // A missing glyph is cached as glyph 0 with advance 0, so absence is remembered as well.
    Nominal n{g, g ? glyphAdvance(g) : 0};
    if (cp < 0x10000) {
        // A slot holds a 16-bit glyph and a 15-bit advance. For example, glyph 1234 with advance
        // 1000 packs to kKnown | 1000 << 16 | 1234. Values that do not fit are never stored and
        // are looked up again on every call. A relaxed store is enough because the word holds the
        // whole answer; threads that race store the same value.
        if (n.glyph <= 0xFFFF && n.advance >= 0 && n.advance <= 0x7FFF) {
            uint32_t packed = kKnown | (static_cast<uint32_t>(n.advance) << 16) | n.glyph;
            m_bmp[cp].store(packed, std::memory_order_relaxed);
        }
    } else {
        std::lock_guard lock(m_astralMutex);
        // If another thread inserted this code point first, emplace keeps that entry.
        m_astral.emplace(cp, n);
    }
    return n;
}

std::optional<Font> Font::named(const std::string& name, double size) {
    if (name.empty()) {
        return std::nullopt;
    }
    // The Font keeps the name exactly as it was asked for, not the resolved family.
    FontFacePtr face = faceForName(name);
    if (!face) {
        return std::nullopt;
    }
    return Font{face, size, name};
}

Font Font::systemFont(double size) {
    // The first name in the list that resolves is chosen once for the process. The face stays null
    // when none of them resolves.
    static const FontFacePtr face = [] {
        for (const char* n : {".system", "Noto Sans CJK SC", "WenQuanYi Micro Hei", "DejaVu Sans"}) {
            if (auto f = faceForName(n)) {
                return f;
            }
        }
        return FontFacePtr();
    }();
    return Font{face, size, ".system"};
}

Font Font::boldSystemFont(double size) {
    static const FontFacePtr face = [] {
        // When ".system-bold" does not resolve, the bold font uses the regular system face.
        if (auto f = faceForName(".system-bold")) {
            return f;
        }
        return systemFont(1).face;
    }();
    return Font{face, size, ".system-bold"};
}

const std::vector<FontFacePtr>& fallbackFaces() {
    static const std::vector<FontFacePtr> faces = [] {
        std::vector<FontFacePtr> list;
        for (const char* n : {".fallback", "Noto Sans CJK SC", "WenQuanYi Micro Hei", "DejaVu Sans"}) {
            auto f = faceForName(n);
            // Several names can resolve to one file, and load returns the same object for it, so
            // the pointer comparison drops duplicate faces.
            if (f && std::find(list.begin(), list.end(), f) == list.end()) {
                list.push_back(f);
            }
        }
        return list;
    }();
    return faces;
}

std::vector<std::string> installedFamilyNames() {
    static const std::vector<std::string> names = [] {
        // An empty pattern lists every installed font. Only each font's first family is taken, and
        // the set orders the names bytewise and removes duplicates.
        std::lock_guard lock(fontconfigMutex());
        std::set<std::string> unique;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(fontconfig(), pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
                unique.insert(reinterpret_cast<const char*>(family));
            }
        }
        if (set) {
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return std::vector<std::string>(unique.begin(), unique.end());
    }();
    return names;
}

// Needs no fontconfig: for an alias it returns the pattern text before its first ':', so
// "Bar:weight=200" gives "Bar".
std::string resolvedFamilyName(const std::string& name) {
    auto alias = aliases().find(name);
    if (alias == aliases().end()) {
        return name;
    }
    std::string value = alias->second;
    return value.substr(0, value.find(':'));
}

}  // namespace gfx

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig 2.14 leaks a few patterns while it parses its configuration, whoever calls it, and
// SDL's session-bus connection leaves a buffer behind when no display answers; keep leak checking
// meaningful for everything else.
extern "C" const char* __lsan_default_suppressions() {
    // One suppression per line, in LeakSanitizer's "leak:<module>" form.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
