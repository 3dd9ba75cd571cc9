#include "platform/text/Typesetter.h"

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <algorithm>
#include <unordered_map>

#include "platform/text/CharacterClasses.h"

namespace text {

namespace {

constexpr double kFitTolerance = 1e-7;
// Shaped runs up to this many units are cached by their text; longer ones are rare and shaped anew.
constexpr size_t kCachedRunLength = 16;
constexpr size_t kShapeCacheLimit = 50000;

char32_t codePointAt(const std::u16string& s, size_t i, size_t* length) {
    char16_t u = s[i];
    if (isHighSurrogate(u) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
        *length = 2;
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
    }
    *length = 1;
    return u;
}

// The code point that ends just before unit i.
char32_t codePointBefore(const std::u16string& s, size_t i) {
    char16_t u = s[i - 1];
    if (isLowSurrogate(u) && i >= 2 && isHighSurrogate(s[i - 2]))
        return 0x10000 + ((static_cast<char32_t>(s[i - 2]) - 0xD800) << 10) + (u - 0xDC00);
    return u;
}

bool isBmpIdeograph(char16_t u) {
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF);
}

// Script of a code point for run splitting; characters of no particular script (punctuation, digits,
// spaces, combining marks) report USCRIPT_COMMON and take the script of their neighbours.
int scriptOf(char32_t c) {
    if (c < 0x80) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return letter ? USCRIPT_LATIN : USCRIPT_COMMON;
    }
    UErrorCode status = U_ZERO_ERROR;
    int s = uscript_getScript(static_cast<UChar32>(c), &status);
    if (U_FAILURE(status) || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN)
        return USCRIPT_COMMON;
    return s;
}

hb_script_t hbScript(int icuScript) {
    const char* code = uscript_getShortName(static_cast<UScriptCode>(icuScript));
    return code ? hb_script_from_string(code, -1) : HB_SCRIPT_COMMON;
}

}  // namespace

struct Typesetter::ShapeResult {
    struct Glyph {
        uint32_t glyph = 0;
        uint32_t cluster = 0;
        int32_t xAdvance = 0;
        int32_t xOffset = 0;
        int32_t yOffset = 0;
    };
    std::vector<Glyph> glyphs;
};

namespace {

struct ShapeKey {
    const gfx::FontFace* face = nullptr;
    int script = 0;
    std::u16string text;
    bool operator==(const ShapeKey&) const = default;
};

struct ShapeKeyHash {
    size_t operator()(const ShapeKey& k) const {
        size_t h = std::hash<std::u16string>()(k.text);
        h ^= std::hash<const void*>()(k.face) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h ^ (static_cast<size_t>(k.script) * 0x100000001b3ULL);
    }
};

hb_buffer_t* threadBuffer() {
    struct Holder {
        hb_buffer_t* buffer = hb_buffer_create();
        ~Holder() { hb_buffer_destroy(buffer); }
    };
    thread_local Holder holder;
    return holder.buffer;
}

}  // namespace

Typesetter::Typesetter(AttributedString string) : string_(std::move(string)) {
    measure();
}

Typesetter::~Typesetter() {
    breaker_.reset();
    if (utext_)
        utext_close(utext_);
}

uint8_t Typesetter::slotFor(const gfx::FontFacePtr& face, double size) {
    for (size_t k = 0; k < slots_.size(); ++k) {
        if (slots_[k].face == face && slots_[k].size == size)
            return static_cast<uint8_t>(k);
    }
    if (slots_.size() >= 255)
        return 0;
    slots_.push_back(FaceSlot{face, size, size / face->unitsPerEm()});
    return static_cast<uint8_t>(slots_.size() - 1);
}

void Typesetter::measure() {
    size_t n = length();
    adv_.assign(n, 0);
    face_.assign(n, 0);
    flags_.assign(n, 0);
    const auto& runs = string_.runs();
    int lastScript = -1;
    for (size_t k = 0; k < runs.size(); ++k) {
        size_t start = runs[k].start, end = k + 1 < runs.size() ? runs[k + 1].start : n;
        gfx::Font font = runs[k].attributes.font ? *runs[k].attributes.font : gfx::Font::systemFont(12);
        if (!font.face)
            font = gfx::Font::systemFont(font.pointSize > 0 ? font.pointSize : 12);
        if (start < end || slots_.empty())
            slotFor(font.face, font.pointSize);
        if (start < end)
            measureRun(start, end, font, lastScript);
    }
}

void Typesetter::measureRun(size_t start, size_t end, const gfx::Font& font, int& lastScript) {
    const std::u16string& s = text();
    uint8_t primary = slotFor(font.face, font.pointSize);
    const auto& fallbacks = gfx::fallbackFaces();
    size_t i = start;
    while (i < end) {
        size_t len = 1;
        char32_t cp = codePointAt(s, i, &len);
        if (i + len > end)
            len = 1;
        if (isHardBreak(cp)) {
            flags_[i] = kHard;
            face_[i] = primary;
            lastScript = -1;
            ++i;
            continue;
        }
        if (isIdeograph(cp)) {
            uint8_t slot = primary;
            gfx::FontFace::Nominal nominal = font.face->lookup(cp);
            if (nominal.glyph == 0) {
                for (const auto& f : fallbacks) {
                    auto alt = f->lookup(cp);
                    if (alt.glyph) {
                        slot = slotFor(f, font.pointSize);
                        nominal = alt;
                        break;
                    }
                }
                if (nominal.glyph == 0)
                    nominal.advance = font.face->glyphAdvance(0);
            }
            adv_[i] = nominal.advance * slots_[slot].scale;
            face_[i] = slot;
            flags_[i] = kNominal | (cp == 0x3000 ? kSpace : 0);
            if (len == 2) {
                face_[i + 1] = slot;
                flags_[i + 1] = kContinuation;
            }
            lastScript = USCRIPT_HAN;
            i += len;
            continue;
        }
        // A run of everything else up to the next ideograph or line break, shaped as a whole.
        size_t j = i;
        while (j < end) {
            size_t l2 = 1;
            char32_t c2 = codePointAt(s, j, &l2);
            if (isIdeograph(c2) || isHardBreak(c2))
                break;
            j += l2;
        }
        j = std::min(j, end);
        shapeComplex(i, j, primary, lastScript);
        i = j;
    }
}

void Typesetter::shapeComplex(size_t start, size_t end, uint8_t primary, int& lastScript) {
    const std::u16string& s = text();
    const auto& fallbacks = gfx::fallbackFaces();
    const FaceSlot primarySlot = slots_[primary];

    // Per code point: script (Common resolved to its neighbours, as text itemisers do) and face.
    struct Cp {
        size_t at;
        size_t len;
        char32_t c;
        int script;
        uint8_t slot;
    };
    std::vector<Cp> cps;
    cps.reserve(end - start);
    for (size_t i = start; i < end;) {
        size_t len = 1;
        char32_t c = codePointAt(s, i, &len);
        if (i + len > end)
            len = 1;
        cps.push_back({i, len, c, scriptOf(c), primary});
        i += len;
    }
    int current = lastScript;
    if (current < 0) {
        current = USCRIPT_HAN;
        for (auto& cp : cps) {
            if (cp.script != USCRIPT_COMMON) {
                current = cp.script;
                break;
            }
        }
    }
    for (auto& cp : cps) {
        if (cp.script == USCRIPT_COMMON)
            cp.script = current;
        else
            current = cp.script;
        if (isHangingSpace(cp.c))
            flags_[cp.at] |= kSpace;
        if (!primarySlot.face->hasGlyph(cp.c)) {
            for (const auto& f : fallbacks) {
                if (f != primarySlot.face && f->hasGlyph(cp.c)) {
                    cp.slot = slotFor(f, primarySlot.size);
                    break;
                }
            }
        }
    }
    lastScript = current;

    thread_local std::unordered_map<ShapeKey, std::shared_ptr<const ShapeResult>, ShapeKeyHash> cache;
    static const hb_language_t zhHans = hb_language_from_string("zh-Hans", -1);

    size_t k = 0;
    while (k < cps.size()) {
        size_t m = k + 1;
        while (m < cps.size() && cps[m].script == cps[k].script && cps[m].slot == cps[k].slot)
            ++m;
        size_t runStart = cps[k].at, runEnd = cps[m - 1].at + cps[m - 1].len;
        const FaceSlot& slot = slots_[cps[k].slot];
        std::u16string_view runText(s.data() + runStart, runEnd - runStart);

        std::shared_ptr<const ShapeResult> result;
        ShapeKey key;
        bool cacheable = runText.size() <= kCachedRunLength;
        if (cacheable) {
            key = ShapeKey{slot.face.get(), cps[k].script, std::u16string(runText)};
            if (auto it = cache.find(key); it != cache.end())
                result = it->second;
        }
        if (!result) {
            hb_buffer_t* buf = threadBuffer();
            hb_buffer_reset(buf);
            hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(runText.data()),
                                static_cast<int>(runText.size()), 0, static_cast<int>(runText.size()));
            hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
            hb_buffer_set_script(buf, hbScript(cps[k].script));
            // Chinese forms (locl) for the Han runs only: punctuation inside a Latin word or after
            // it keeps its Western form, as a text itemiser gives it the Latin script's language.
            if (cps[k].script == USCRIPT_HAN)
                hb_buffer_set_language(buf, zhHans);
            hb_shape(slot.face->hbFont(), buf, nullptr, 0);
            unsigned count = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
            hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
            auto r = std::make_shared<ShapeResult>();
            r->glyphs.reserve(count);
            for (unsigned g = 0; g < count; ++g) {
                r->glyphs.push_back(
                    {info[g].codepoint, info[g].cluster, pos[g].x_advance, pos[g].x_offset, pos[g].y_offset});
            }
            result = r;
            if (cacheable) {
                if (cache.size() >= kShapeCacheLimit)
                    cache.clear();
                cache.emplace(std::move(key), result);
            }
        }

        for (size_t u = runStart; u < runEnd; ++u) {
            face_[u] = cps[k].slot;
            flags_[u] |= kShaped | kContinuation;
        }
        for (const auto& g : result->glyphs) {
            size_t u = runStart + g.cluster;
            if (u >= runEnd)
                continue;
            adv_[u] += g.xAdvance * slot.scale;
            flags_[u] &= static_cast<uint8_t>(~kContinuation);
        }
        shaped_.push_back(ShapedRun{runStart, runEnd - runStart, cps[k].slot, result});
        k = m;
    }
}

icu::BreakIterator* Typesetter::breaker() const {
    if (breaker_)
        return breaker_.get();
    thread_local std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> bi(
            icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            bi.reset();
        return bi;
    }();
    if (!prototype)
        return nullptr;
    breaker_.reset(prototype->clone());
    UErrorCode status = U_ZERO_ERROR;
    utext_ = utext_openUChars(nullptr, text().data(), static_cast<int64_t>(length()), &status);
    breaker_->setText(utext_, status);
    if (U_FAILURE(status)) {
        breaker_.reset();
        return nullptr;
    }
    return breaker_.get();
}

bool Typesetter::isBreakOpportunity(size_t b) const {
    size_t n = length();
    if (b == 0 || b >= n)
        return b == n;
    const std::u16string& s = text();
    if (flags_[b] & kContinuation)
        return false;
    char16_t u1 = s[b - 1], u2 = s[b];
    // Between two ideographs a break is always allowed (UAX #14 ID ÷ ID, no context rule applies),
    // which settles most line ends of Chinese text without consulting the rule engine.
    if (isBmpIdeograph(u1) && isBmpIdeograph(u2))
        return true;
    if (isLowSurrogate(u2))
        return false;
    size_t len = 1;
    if (isLineStartProhibited(codePointAt(s, b, &len)) || isLineEndProhibited(codePointBefore(s, b)))
        return false;
    icu::BreakIterator* bi = breaker();
    return bi ? bi->isBoundary(static_cast<int32_t>(b)) : true;
}

Typesetter::LineBreak Typesetter::breakLine(size_t start, double width, size_t limit) const {
    size_t n = length();
    limit = std::min(limit, n);
    if (start >= limit)
        return {limit, 0, 0, limit == n};
    const std::u16string& s = text();
    double x = 0, ink = 0;
    size_t i = start;
    for (; i < limit; ++i) {
        uint8_t f = flags_[i];
        if (f & kHard) {
            size_t end = i + 1;
            if (s[i] == u'\r' && end < limit && s[end] == u'\n')
                ++end;
            return {end, ink, x - ink, true};
        }
        double a = adv_[i];
        if (f & kSpace) {
            x += a;
            continue;
        }
        if (a > 0 && x + a > width + kFitTolerance && i > start)
            break;
        x += a;
        ink = x;
    }
    if (i >= limit)
        return {limit, ink, x - ink, limit == n};

    // Unit i does not fit: break at the last opportunity at or before it.
    size_t b = i;
    while (b > start && !isBreakOpportunity(b))
        --b;
    if (b == start) {
        // No opportunity: a word wider than the line is cut between characters.
        b = i;
        while (b > start && (!isClusterStart(b) || isLowSurrogate(s[b])))
            --b;
        if (b == start) {
            b = start + 1;
            while (b < limit && (!isClusterStart(b) || isLowSurrogate(s[b])))
                ++b;
        }
    }
    double w = 0, trailingStart = 0;
    bool inTrailing = false;
    for (size_t u = start; u < b; ++u) {
        if (flags_[u] & kSpace) {
            if (!inTrailing) {
                trailingStart = w;
                inTrailing = true;
            }
        } else if (adv_[u] > 0 || isClusterStart(u)) {
            inTrailing = false;
        }
        w += adv_[u];
    }
    double inkWidth = inTrailing ? trailingStart : w;
    return {b, inkWidth, w - inkWidth, false};
}

Typesetter::LineMetrics Typesetter::lineMetrics(size_t start, size_t end) const {
    LineMetrics m;
    ns::Range effective;
    size_t at = std::min(start, length() > 0 ? length() - 1 : 0);
    const Attributes& first = string_.attributesAt(at, &effective);
    if (first.paragraphStyle) {
        m.lineSpacing = first.paragraphStyle->lineSpacing;
        m.alignment = first.paragraphStyle->alignment;
    }
    auto take = [&m](const Attributes& a) {
        gfx::Font f =
            a.font && a.font->face ? *a.font : gfx::Font::systemFont(a.font ? a.font->pointSize : 12);
        m.ascent = std::max(m.ascent, f.ascent());
        m.descent = std::max(m.descent, f.descent());
        m.leading = std::max(m.leading, f.leading());
    };
    take(first);
    size_t next = effective.location + effective.length;
    while (next < end && next < length()) {
        const Attributes& a = string_.attributesAt(next, &effective);
        take(a);
        next = effective.location + effective.length;
    }
    return m;
}

void Typesetter::glyphsAt(size_t i, std::vector<PositionedGlyph>& out) const {
    out.clear();
    if (i >= length() || !isClusterStart(i) || (flags_[i] & kHard))
        return;
    const FaceSlot& slot = slots_[face_[i]];
    if (flags_[i] & kNominal) {
        size_t len = 1;
        char32_t cp = codePointAt(text(), i, &len);
        out.push_back({slot.face->glyph(cp), 0, 0});
        return;
    }
    auto it = std::upper_bound(shaped_.begin(), shaped_.end(), i,
                               [](size_t v, const ShapedRun& r) { return v < r.start; });
    if (it == shaped_.begin())
        return;
    const ShapedRun& run = *(it - 1);
    if (i >= run.start + run.length)
        return;
    uint32_t cluster = static_cast<uint32_t>(i - run.start);
    double pen = 0;
    for (const auto& g : run.result->glyphs) {
        if (g.cluster != cluster)
            continue;
        out.push_back({g.glyph, pen + g.xOffset * slot.scale, -g.yOffset * slot.scale});
        pen += g.xAdvance * slot.scale;
    }
}

}  // namespace text
