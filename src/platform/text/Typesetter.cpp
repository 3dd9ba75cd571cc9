/*
 * Measures an attributed string once, into an advance, a face slot and flag bits for each UTF-16
 * unit, and answers line breaking and glyph queries from those buffers. The constructor runs
 * measure(), which walks the attribute runs. measureRun gives ideographs their nominal advance
 * directly and sends a lone punctuation mark between ideographs through singleHanShape. Everything
 * else goes to shapeComplex, which splits by script and face and shapes with HarfBuzz through a
 * process-wide cache. breakLine, isBreakOpportunity, lineMetrics and glyphsAt only read those
 * buffers, plus an ICU line breaker made on first use; buffers and breaker go back to a per-thread
 * pool on destruction.
 */
#include "platform/text/Typesetter.h"

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/text/CharacterClasses.h"

namespace text {

namespace {

// Slack added to the available width so that rounding in a sum of advances does not push out a
// unit that fits exactly.
constexpr double kFitTolerance = 1e-7;
// Shaped runs up to this many units are cached by their text; longer ones are rare and shaped anew.
constexpr size_t kCachedRunLength = 16;
// Once the store holds this many results, cachedShape returns null and callers shape privately
// into Buffers::owned.
constexpr size_t kShapeCacheLimit = 50000;

// Decodes the code point at unit i and its length in units; an unpaired surrogate comes back as
// itself with length 1. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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
    // Precondition i >= 1. Reads backwards, so a low surrogate with no high surrogate before it is
    // returned alone.
    char16_t u = s[i - 1];
    if (isLowSurrogate(u) && i >= 2 && isHighSurrogate(s[i - 2])) {
        return 0x10000 + ((static_cast<char32_t>(s[i - 2]) - 0xD800) << 10) + (u - 0xDC00);
    }
    return u;
}

bool isBmpIdeograph(char16_t u) {
    // Only the main CJK Unified Ideographs block, Extension A and the compatibility ideographs are
    // tested; these checks need a single unit, with no surrogate decoding.
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF);
}

// Script of a code point for run splitting; characters of no particular script (punctuation, digits,
// spaces, combining marks) report USCRIPT_COMMON and take the script of their neighbours.
int lookUpScript(char32_t c) {
    // Failures, Inherited and Unknown all collapse to Common, so shapeComplex lets such characters
    // take the script of their neighbours.
    UErrorCode status = U_ZERO_ERROR;
    int s = uscript_getScript(static_cast<UChar32>(c), &status);
    if (U_FAILURE(status) || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN) {
        return USCRIPT_COMMON;
    }
    return s;
}

int scriptOf(char32_t c) {
    // ASCII is answered inline: letters are Latin, and digits, punctuation and controls are
    // Common.
    if (c < 0x80) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return letter ? USCRIPT_LATIN : USCRIPT_COMMON;
    }
    if (c >= 0x10000) {
        return lookUpScript(c);
    }
    // Basic Multilingual Plane: remembered per code point (0 = not looked up yet; scripts + 1).
    static std::atomic<uint8_t>* known = [] {
        // The table is allocated once and never freed. Relaxed atomics are enough because racing
        // threads can only store the same value for a code point.
        auto* table = new std::atomic<uint8_t>[0x10000];
        for (size_t i = 0; i < 0x10000; ++i) {
            table[i].store(0, std::memory_order_relaxed);
        }
        return table;
    }();
    uint8_t v = known[c].load(std::memory_order_relaxed);
    if (v) {
        return v - 1;
    }
    int script = lookUpScript(c);
    // A value of 255 or more cannot be stored as script + 1 in a byte, so such scripts are looked
    // up again on every call.
    if (script < 255) {
        known[c].store(static_cast<uint8_t>(script + 1), std::memory_order_relaxed);
    }
    return script;
}

hb_script_t hbScript(int icuScript) {
    // Converts through the ISO short name, since ICU and HarfBuzz number scripts differently; a
    // code ICU cannot name falls back to Common.
    const char* code = uscript_getShortName(static_cast<UScriptCode>(icuScript));
    return code ? hb_script_from_string(code, -1) : HB_SCRIPT_COMMON;
}

}  // namespace

namespace {

// One HarfBuzz buffer per thread, reset before each shaping and destroyed at thread exit, so
// shaping allocates no buffer per run.
hb_buffer_t* threadBuffer() {
    struct Holder {
        hb_buffer_t* buffer = hb_buffer_create();
        ~Holder() { hb_buffer_destroy(buffer); }
    };
    thread_local Holder holder;
    return holder.buffer;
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
    // Holds the full cache key, so a front-table hit can be confirmed by comparing text and not
    // only the hash.
    std::u16string key;  // set for cached results
};

std::unique_ptr<Typesetter::ShapeResult> Typesetter::shape(std::u16string_view text,
                                                           hb_font_t* font,
                                                           int script) {
    static const hb_language_t zhHans = hb_language_from_string("zh-Hans", -1);
    hb_buffer_t* buf = threadBuffer();
    hb_buffer_reset(buf);
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    // Direction is always left to right; every unit of the result's clusters is an offset into
    // `text`, since the item range covers all of it.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, hbScript(script));
    // Chinese forms (locl) for the Han runs only: punctuation inside a Latin word or after it keeps
    // its Western form, as a text itemiser gives it the Latin script's language.
    if (script == USCRIPT_HAN) {
        hb_buffer_set_language(buf, zhHans);
    }
    // The glyph data is copied out because the per-thread buffer is reset by the next shape on
    // this thread.
    hb_shape(font, buf, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    auto r = std::make_unique<ShapeResult>();
    r->glyphs.reserve(count);
    for (unsigned g = 0; g < count; ++g) {
        r->glyphs.push_back(
            {info[g].codepoint, info[g].cluster, pos[g].x_advance, pos[g].x_offset, pos[g].y_offset});
    }
    return r;
}

const Typesetter::ShapeResult* Typesetter::cachedShape(const std::u16string& key,
                                                       hb_font_t* font,
                                                       int script) {
    // Short runs repeat endlessly in running text ("，", "。", "……", "iPhone"). Their results are
    // kept for the life of the process (up to a limit), behind a per-thread direct-mapped front
    // that answers most lookups without a lock.
    struct Store {
        std::mutex mutex;
        std::unordered_map<std::u16string, std::unique_ptr<ShapeResult>> results;
    };
    // The store is allocated and never destroyed, so the pointers it hands out stay valid until
    // the process ends, even for thread-local tables that outlive static destruction.
    static Store& store = *new Store;
    struct Front {
        uint64_t hash;
        const ShapeResult* result;
    };
    static thread_local Front front[1024];

    // FNV-1a over the key's units; the low ten bits pick one of the 1024 front slots.
    uint64_t h = 1469598103934665603ULL;
    for (char16_t u : key) {
        h = (h ^ u) * 1099511628211ULL;
    }
    Front& slot = front[h & 1023];
    // Slots are overwritten on collision, so the key is compared in full before a front entry is
    // trusted.
    if (slot.result && slot.hash == h && slot.result->key == key) {
        return slot.result;
    }

    std::lock_guard lock(store.mutex);
    auto it = store.results.find(key);
    if (it == store.results.end()) {
        if (store.results.size() >= kShapeCacheLimit) {
            return nullptr;
        }
        // The first five units of the key are the face address and script written by makeShapeKey;
        // only the text after them is shaped.
        auto r = shape(std::u16string_view(key).substr(5), font, script);
        r->key = key;
        // Entries are never erased and values are owned through unique_ptr, so rehashing does not
        // move a result that a front slot or ShapedRun points at.
        it = store.results.emplace(key, std::move(r)).first;
    }
    slot = Front{h, it->second.get()};
    return slot.result;
}

namespace {

// Shaping cache key: the face's address and the script in the first five units, then the text.
void makeShapeKey(std::u16string& key, const gfx::FontFace* face, int script, std::u16string_view text) {
    key.clear();
    auto address = reinterpret_cast<uintptr_t>(face);
    for (int i = 0; i < 4; ++i) {
        // The face address goes into four 16-bit units, enough for a 64-bit pointer, and the
        // script into the fifth, so one text in two faces or scripts gets two keys.
        key.push_back(static_cast<char16_t>(address >> (16 * i)));
    }
    key.push_back(static_cast<char16_t>(script));
    key.append(text);
}

}  // namespace

namespace {

// Buffers kept for reuse per thread, and the largest text whose buffers are worth keeping.
constexpr size_t kPooledBuffers = 4;
// A buffer set whose advance vector has grown beyond this many entries is freed on return, not
// kept for the thread.
constexpr size_t kPooledCapacity = 1 << 18;

}  // namespace

std::vector<std::unique_ptr<Typesetter::Buffers>>& Typesetter::bufferPool() {
    thread_local std::vector<std::unique_ptr<Buffers>> pool;
    return pool;
}

std::unique_ptr<Typesetter::Buffers> Typesetter::takeBuffers() {
    auto& pool = bufferPool();
    if (pool.empty()) {
        return std::make_unique<Buffers>();
    }
    auto b = std::move(pool.back());
    pool.pop_back();
    return b;
}

void Typesetter::returnBuffers(std::unique_ptr<Buffers> b) {
    auto& pool = bufferPool();
    // Shaped runs and owned results are cleared here; adv, face and flags are reassigned by
    // measure() on the next use, and the breaker stays for reuse.
    b->shaped.clear();
    b->owned.clear();
    if (pool.size() < kPooledBuffers && b->adv.capacity() <= kPooledCapacity) {
        pool.push_back(std::move(b));
    }
}

Typesetter::Typesetter(AttributedString string) : m_string(std::move(string)), m_b(takeBuffers()) {
    measure();
}

Typesetter::Buffers::~Buffers() = default;

Typesetter::~Typesetter() {
    // The breaker survives in the pool, so it is pointed at an empty text before this string's
    // UText is closed; otherwise it would keep referring to the closed text.
    if (m_utext) {
        // Detach the breaker from this text before the text goes away.
        static const UChar nothing[1] = {0};
        UErrorCode status = U_ZERO_ERROR;
        UText empty = UTEXT_INITIALIZER;
        utext_openUChars(&empty, nothing, 0, &status);
        if (m_b->breaker) {
            m_b->breaker->setText(&empty, status);
        }
        utext_close(&empty);
        utext_close(m_utext);
    }
    returnBuffers(std::move(m_b));
}

// Slots are found by linear search over face and size. The index is a byte, so at most 255 slots
// exist, and any further face is measured as slot 0.
uint8_t Typesetter::slotFor(const gfx::FontFacePtr& face, double size) {
    for (size_t k = 0; k < m_slots.size(); ++k) {
        if (m_slots[k].face == face && m_slots[k].size == size) {
            return static_cast<uint8_t>(k);
        }
    }
    if (m_slots.size() >= 255) {
        return 0;
    }
    // Scale converts font units to points, for example 18 pt over 1000 units per em gives 0.018.
    m_slots.push_back(FaceSlot{face, size, size / face->unitsPerEm()});
    return static_cast<uint8_t>(m_slots.size() - 1);
}

void Typesetter::measure() {
    size_t n = length();
    // Advances start at zero because shapeComplex adds each glyph's advance into its cluster's
    // first unit.
    m_b->adv.assign(n, 0);
    m_b->face.assign(n, 0);
    m_b->flags.assign(n, 0);
    m_b->shaped.reserve(n / 8);
    const auto& runs = m_string.runs();
    int lastScript = -1;
    for (size_t k = 0; k < runs.size(); ++k) {
        // A run ends where the next one starts, or at the string's length for the last run.
        size_t start = runs[k].start, end = k + 1 < runs.size() ? runs[k + 1].start : n;
        gfx::Font font = runs[k].attributes.font ? *runs[k].attributes.font : gfx::Font::systemFont(12);
        if (!font.face) {
            font = gfx::Font::systemFont(font.pointSize > 0 ? font.pointSize : 12);
        }
        // An empty run still registers its face when no slot exists yet, so slot 0 exists even for
        // an empty string.
        if (start < end || m_slots.empty()) {
            slotFor(font.face, font.pointSize);
        }
        if (start < end) {
            measureRun(start, end, font, lastScript);
        }
    }
}

void Typesetter::measureRun(size_t start, size_t end, const gfx::Font& font, int& lastScript) {
    const std::u16string& s = text();
    uint8_t primary = slotFor(font.face, font.pointSize);
    const auto& fallbacks = gfx::fallbackFaces();
    // Raw pointers: byte stores would otherwise make the compiler reload the vectors each time.
    double* adv = m_b->adv.data();
    uint8_t* faces = m_b->face.data();
    uint8_t* flags = m_b->flags.data();
    const double primaryScale = m_slots[primary].scale;
    const gfx::FontFace* primaryFace = font.face.get();
    const int32_t uniform = primaryFace->uniformIdeographAdvance();
    const double uniformAdvance = uniform * primaryScale;
    size_t i = start;
    while (i < end) {
        size_t len = 1;
        char32_t cp = codePointAt(s, i, &len);
        // A surrogate pair split by the run's end is measured as two single units.
        if (i + len > end) {
            len = 1;
        }
        // The fast path needs no continuation flag, since a BMP ideograph is one unit; the
        // ideographic space U+3000 also hangs at line ends.
        if (cp < 0x10000 && uniform > 0 && primaryFace->hasIdeograph(static_cast<char16_t>(cp))) {
            // The common case: an ideograph of a font whose ideographs are all one width.
            adv[i] = uniformAdvance;
            faces[i] = primary;
            flags[i] = kNominal | (cp == 0x3000 ? kSpace : 0);
            lastScript = USCRIPT_HAN;
            ++i;
            continue;
        }
        if (isIdeograph(cp)) {
            uint8_t slot = primary;
            gfx::FontFace::Nominal nominal = primaryFace->lookup(cp);
            double scale = primaryScale;
            // A missing glyph is looked for in the fallback faces in order. If none has it, the
            // primary face's glyph 0 advance is used at the primary scale.
            if (nominal.glyph == 0) {
                for (const auto& f : fallbacks) {
                    auto alt = f->lookup(cp);
                    if (alt.glyph) {
                        slot = slotFor(f, font.pointSize);
                        scale = m_slots[slot].scale;
                        nominal = alt;
                        break;
                    }
                }
                if (nominal.glyph == 0) {
                    nominal.advance = font.face->glyphAdvance(0);
                }
            }
            adv[i] = nominal.advance * scale;
            faces[i] = slot;
            flags[i] = kNominal | (cp == 0x3000 ? kSpace : 0);
            if (len == 2) {
                faces[i + 1] = slot;
                flags[i + 1] = kContinuation;
            }
            lastScript = USCRIPT_HAN;
            i += len;
            continue;
        }
        // A mandatory break keeps advance 0 and resets the script context, so the text after it
        // chooses its script afresh.
        if (isHardBreak(cp)) {
            flags[i] = kHard;
            faces[i] = primary;
            lastScript = -1;
            ++i;
            continue;
        }
        // A single punctuation mark between ideographs ("，", "。", "、"), the most common run of all:
        // its shaping result comes straight from a small per-thread table.
        if (cp < 0x10000 && lastScript == USCRIPT_HAN && !isHighSurrogate(static_cast<char16_t>(cp)) &&
            !isLowSurrogate(static_cast<char16_t>(cp)) &&
            (i + 1 >= end || isBmpIdeograph(s[i + 1]) || s[i + 1] == u'\n')) {
            if (const ShapeResult* r = singleHanShape(primaryFace, static_cast<char16_t>(cp))) {
                double a = 0;
                for (const auto& g : r->glyphs) {
                    // Only glyphs of cluster 0 belong to this one-unit run, and their advances
                    // summed give its width.
                    a += g.cluster == 0 ? g.xAdvance : 0;
                }
                adv[i] = a * primaryScale;
                faces[i] = primary;
                flags[i] = kShaped | (isHangingSpace(cp) ? kSpace : 0);
                m_b->shaped.push_back(ShapedRun{i, 1, primary, r});
                ++i;
                continue;
            }
        }
        // A run of everything else up to the next ideograph or line break, shaped as a whole.
        size_t j = i;
        while (j < end) {
            size_t l2 = 1;
            char32_t c2 = codePointAt(s, j, &l2);
            if (isIdeograph(c2) || isHardBreak(c2)) {
                break;
            }
            j += l2;
        }
        j = std::min(j, end);
        shapeComplex(i, j, primary, lastScript);
        i = j;
    }
}

void Typesetter::shapeComplex(size_t start, size_t end, uint8_t primary, int& lastScript) {
    const std::u16string& s = text();
    const gfx::FontFace* primaryFace = m_slots[primary].face.get();
    const double primarySize = m_slots[primary].size;

    // Per code point: script (Common resolved to its neighbours, as text itemisers do) and face.
    auto& cps = m_scratch;
    cps.clear();
    for (size_t i = start; i < end;) {
        size_t len = 1;
        char32_t c = codePointAt(s, i, &len);
        if (i + len > end) {
            len = 1;
        }
        cps.push_back({i, len, c, scriptOf(c), primary});
        i += len;
    }
    // With no preceding script (start of text or after a line break), leading Common characters
    // take the run's first real script, or Han if there is none; "(abc" gives "(" the Latin
    // script.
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
    uint8_t* flags = m_b->flags.data();
    for (auto& cp : cps) {
        if (cp.script == USCRIPT_COMMON) {
            // Common characters take the script of what came before them; the final script is
            // handed back through lastScript for the next run.
            cp.script = current;
        } else {
            current = cp.script;
        }
        if (isHangingSpace(cp.c)) {
            flags[cp.at] |= kSpace;
        }
        // A character the primary face lacks moves to the first fallback face that has it, at the
        // primary's point size.
        if (!primaryFace->hasGlyph(cp.c)) {
            for (const auto& f : gfx::fallbackFaces()) {
                if (f.get() != primaryFace && f->hasGlyph(cp.c)) {
                    cp.slot = slotFor(f, primarySize);
                    break;
                }
            }
        }
    }
    lastScript = current;

    double* adv = m_b->adv.data();
    uint8_t* faces = m_b->face.data();
    size_t k = 0;
    while (k < cps.size()) {
        size_t m = k + 1;
        // Sub-runs are maximal stretches of one script and one face slot, each shaped separately.
        while (m < cps.size() && cps[m].script == cps[k].script && cps[m].slot == cps[k].slot) {
            ++m;
        }
        size_t runStart = cps[k].at, runEnd = cps[m - 1].at + cps[m - 1].len;
        const uint8_t runSlot = cps[k].slot;
        const FaceSlot& slot = m_slots[runSlot];
        std::u16string_view runText(s.data() + runStart, runEnd - runStart);

        const ShapeResult* result = nullptr;
        // Only texts of at most kCachedRunLength units go through the shared cache; longer ones,
        // or any run once the cache is full, are shaped into results this typesetter owns.
        if (runText.size() <= kCachedRunLength) {
            makeShapeKey(m_key, slot.face.get(), cps[k].script, runText);
            result = cachedShape(m_key, slot.face->hbFont(), cps[k].script);
        }
        if (!result) {
            m_b->owned.push_back(shape(runText, slot.face->hbFont(), cps[k].script));
            result = m_b->owned.back().get();
        }

        const double scale = slot.scale;
        for (size_t u = runStart; u < runEnd; ++u) {
            faces[u] = runSlot;
            // Every unit is first marked as a continuation; the loop below clears the mark on
            // units that begin a HarfBuzz cluster, so units inside a ligature keep advance 0.
            flags[u] |= kShaped | kContinuation;
        }
        for (const auto& g : result->glyphs) {
            size_t u = runStart + g.cluster;
            if (u >= runEnd) {
                continue;
            }
            // All glyph advances of a cluster accumulate on its first unit; with adv zeroed by
            // measure(), a cluster of two glyphs gets their sum.
            adv[u] += g.xAdvance * scale;
            flags[u] &= static_cast<uint8_t>(~kContinuation);
        }
        // Runs are pushed in increasing start order, which glyphsAt's binary search relies on.
        m_b->shaped.push_back(ShapedRun{runStart, runEnd - runStart, runSlot, result});
        k = m;
    }
}

const Typesetter::ShapeResult* Typesetter::singleHanShape(const gfx::FontFace* face, char16_t cp) {
    struct Entry {
        const gfx::FontFace* face;
        char16_t cp;
        const ShapeResult* result;
    };
    static thread_local Entry table[256];
    // A direct-mapped per-thread table: U+FF0C maps to (0xFF0C ^ 0xFF) & 255 = 0xF3; a colliding
    // entry is simply replaced.
    Entry& e = table[(cp ^ (cp >> 8)) & 255];
    if (e.face == face && e.cp == cp && e.result) {
        return e.result;
    }
    // Only characters of no script of their own take the Han script of the text around them, and
    // only characters the face has stay in it.
    if (scriptOf(cp) != USCRIPT_COMMON || !face->hasGlyph(cp)) {
        return nullptr;
    }
    std::u16string key;
    makeShapeKey(key, face, USCRIPT_HAN, std::u16string_view(&cp, 1));
    const ShapeResult* r = cachedShape(key, face->hbFont(), USCRIPT_HAN);
    // Null results from a full cache are not remembered, so later calls ask the cache again.
    if (r) {
        e = Entry{face, cp, r};
    }
    return r;
}

icu::BreakIterator* Typesetter::breaker() const {
    if (m_breakerReady) {
        return m_b->breaker.get();
    }
    // Set before any work, so after a failure later calls return the null breaker without trying
    // again.
    m_breakerReady = true;
    if (!m_b->breaker) {
        // One prototype per thread; each new breaker is a clone, which saves loading the rules for
        // each typesetter.
        thread_local std::unique_ptr<icu::BreakIterator> prototype = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> bi(
                icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status)) {
                bi.reset();
            }
            return bi;
        }();
        if (!prototype) {
            return nullptr;
        }
        m_b->breaker.reset(prototype->clone());
    }
    UErrorCode status = U_ZERO_ERROR;
    // The UText refers to the string's units without copying them, and is closed in the
    // destructor.
    m_utext = utext_openUChars(nullptr, text().data(), static_cast<int64_t>(length()), &status);
    m_b->breaker->setText(m_utext, status);
    if (U_FAILURE(status)) {
        m_b->breaker.reset();
        return nullptr;
    }
    return m_b->breaker.get();
}

bool Typesetter::isBreakOpportunity(size_t b) const {
    size_t n = length();
    // Position 0 is never a break, the end of the text always is, and positions past it never are.
    if (b == 0 || b >= n) {
        return b == n;
    }
    const std::u16string& s = text();
    // Breaking inside a ligature or surrogate pair is refused before any rule is consulted.
    if (m_b->flags[b] & kContinuation) {
        return false;
    }
    char16_t u1 = s[b - 1], u2 = s[b];
    // Between two ideographs a break is always allowed (UAX #14 ID ÷ ID, no context rule applies),
    // which settles most line ends of Chinese text without consulting the rule engine.
    if (isBmpIdeograph(u1) && isBmpIdeograph(u2)) {
        return true;
    }
    if (isLowSurrogate(u2)) {
        return false;
    }
    size_t len = 1;
    // Kinsoku: no break before a line-start-prohibited character or after a line-end-prohibited
    // one, whatever ICU allows.
    if (isLineStartProhibited(codePointAt(s, b, &len)) || isLineEndProhibited(codePointBefore(s, b))) {
        return false;
    }
    icu::BreakIterator* bi = breaker();
    // Without a breaker, every position that passed the checks above counts as an opportunity.
    return bi ? bi->isBoundary(static_cast<int32_t>(b)) : true;
}

Typesetter::LineBreak Typesetter::breakLine(size_t start, double width, size_t limit) const {
    size_t n = length();
    limit = std::min(limit, n);
    if (start >= limit) {
        // An empty line at the limit ends the paragraph only when the limit is the end of the
        // text.
        return {limit, 0, 0, limit == n};
    }
    const std::u16string& s = text();
    double x = 0, ink = 0;
    const uint8_t* flags = m_b->flags.data();
    const double* adv = m_b->adv.data();
    const double fit = width + kFitTolerance;
    size_t i = start;
    for (; i < limit; ++i) {
        uint8_t f = flags[i];
        double a = adv[i];
        if (!(f & (kHard | kSpace))) {
            // The common case: a character that counts towards the width.
            if (x + a > fit && a > 0 && i > start) {
                break;
            }
            x += a;
            // ink follows x only through counting units, so spaces after them add to x but not to
            // the width.
            ink = x;
            continue;
        }
        if (f & kHard) {
            size_t end = i + 1;
            // A CR followed by LF ends the line after both units.
            if (s[i] == u'\r' && end < limit && s[end] == u'\n') {
                ++end;
            }
            return {end, ink, x - ink, true};
        }
        x += a;
    }
    if (i >= limit) {
        return {limit, ink, x - ink, limit == n};
    }

    // Unit i does not fit: break at the last opportunity at or before it.
    size_t b = i;
    // Backs up to the last break opportunity at or before the overflowing unit.
    while (b > start && !isBreakOpportunity(b)) {
        --b;
    }
    if (b == start) {
        // No opportunity: a word wider than the line is cut between characters.
        b = i;
        // With no opportunity, the cut falls at the last cluster start at or before the
        // overflowing unit.
        while (b > start && (!isClusterStart(b) || isLowSurrogate(s[b]))) {
            --b;
        }
        if (b == start) {
            // If even that is the line's start, the cut moves forward to the next cluster start,
            // so the line takes one whole cluster, however wide.
            b = start + 1;
            while (b < limit && (!isClusterStart(b) || isLowSurrogate(s[b]))) {
                ++b;
            }
        }
    }
    double w = 0, trailingStart = 0;
    bool inTrailing = false;
    // Widths are summed again up to the chosen break. The width ends where the last stretch of
    // hanging spaces begins; zero-width continuation units do not end that stretch.
    for (size_t u = start; u < b; ++u) {
        if (m_b->flags[u] & kSpace) {
            if (!inTrailing) {
                trailingStart = w;
                inTrailing = true;
            }
        } else if (m_b->adv[u] > 0 || isClusterStart(u)) {
            inTrailing = false;
        }
        w += m_b->adv[u];
    }
    double inkWidth = inTrailing ? trailingStart : w;
    return {b, inkWidth, w - inkWidth, false};
}

Typesetter::LineMetrics Typesetter::lineMetrics(size_t start, size_t end) const {
    LineMetrics m;
    ns::Range effective;
    // Paragraph style comes from the attributes at the line's start, clamped to the last unit so
    // an empty line at the end still has a style.
    size_t at = std::min(start, length() > 0 ? length() - 1 : 0);
    const Attributes& first = m_string.attributesAt(at, &effective);
    if (first.paragraphStyle) {
        m.lineSpacing = first.paragraphStyle->lineSpacing;
        m.alignment = first.paragraphStyle->alignment;
    }
    auto take = [&m](const Attributes& a) {
        double ascent, descent, leading;
        if (a.font && a.font->face) {
            ascent = a.font->ascent(), descent = a.font->descent(), leading = a.font->leading();
        } else {
            static const gfx::FontFacePtr system = gfx::Font::systemFont(12).face;
            double size = a.font ? a.font->pointSize : 12;
            // Attributes with no usable font take the 12 pt system face's metrics, scaled by the
            // run's point size or by 12.
            ascent = system->ascender() * size, descent = system->descender() * size;
            leading = system->lineGap() * size;
        }
        m.ascent = std::max(m.ascent, ascent);
        m.descent = std::max(m.descent, descent);
        m.leading = std::max(m.leading, leading);
    };
    take(first);
    size_t next = effective.location + effective.length;
    // Each attribute run overlapping the line contributes, and the line takes the largest ascent,
    // descent and leading among them.
    while (next < end && next < length()) {
        const Attributes& a = m_string.attributesAt(next, &effective);
        take(a);
        next = effective.location + effective.length;
    }
    return m;
}

void Typesetter::glyphsAt(size_t i, std::vector<PositionedGlyph>& out) const {
    out.clear();
    // Continuation units, line breaks and positions at or past the end have no glyphs of their
    // own.
    if (i >= length() || !isClusterStart(i) || (m_b->flags[i] & kHard)) {
        return;
    }
    const FaceSlot& slot = m_slots[m_b->face[i]];
    if (m_b->flags[i] & kNominal) {
        size_t len = 1;
        char32_t cp = codePointAt(text(), i, &len);
        // A nominal unit has exactly one glyph, its face's glyph for the code point, at the pen.
        out.push_back({slot.face->glyph(cp), 0, 0});
        return;
    }
    // Finds the last shaped run starting at or before i; a unit outside it has no glyphs.
    auto it = std::upper_bound(m_b->shaped.begin(), m_b->shaped.end(), i,
                               [](size_t v, const ShapedRun& r) { return v < r.start; });
    if (it == m_b->shaped.begin()) {
        return;
    }
    const ShapedRun& run = *(it - 1);
    if (i >= run.start + run.length) {
        return;
    }
    uint32_t cluster = static_cast<uint32_t>(i - run.start);
    double pen = 0;
    for (const auto& g : run.result->glyphs) {
        if (g.cluster != cluster) {
            continue;
        }
        // HarfBuzz offsets grow upwards, so y is negated; each glyph of the cluster sits after the
        // advances of those before it.
        out.push_back({g.glyph, pen + g.xOffset * slot.scale, -g.yOffset * slot.scale});
        pen += g.xAdvance * slot.scale;
    }
}

}  // namespace text
