#include "sources/text/bookContentReplaceUrlOrSomeOthersStr.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/foundation/Strings.h"
#include "sources/text/AdvertisingLines.h"

// Applying 258 rows as 258 passes over a chapter costs far more than the chapter is worth on the
// main thread, and almost none of the rows occur in any given chapter. So one scan over the text
// finds the rows that occur at all (an index from a row's first code unit to the rows starting
// with it), and only those rows run their pass, still one after the other in the list's order.
// A deletion can bring two pieces together into an occurrence of a later row that the first scan
// could not see; every such occurrence straddles the place of a deletion, so after each pass that
// deleted something the text around those places is scanned again for later rows.
//
// Canonical equivalence: matching happens on the canonical decomposition (NFD) of the text. An
// occurrence must begin and end where the text can be cut without splitting a character from its
// combining marks. Text that is already decomposed (nearly every chapter: Chinese, ASCII and
// full-width forms have no decomposition) is matched in place; other text is cut into segments at
// those boundaries, each segment decomposed on its own, and the original units of the segments
// that survive are returned, so text the rows do not touch keeps its own form.

namespace {

constexpr std::size_t kRowCount = AdvertisingLines::count;
using RowSet = std::bitset<kRowCount>;

const icu::Normalizer2* decomposition() {
    static const icu::Normalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

std::u16string decompose(std::u16string_view text) {
    const icu::Normalizer2* nfd = decomposition();
    if (nfd == nullptr || text.size() > INT32_MAX) {
        return std::u16string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source(false, text.data(), static_cast<int32_t>(text.size()));
    icu::UnicodeString out;
    nfd->normalize(source, out, status);
    if (U_FAILURE(status)) {
        return std::u16string(text);
    }
    return std::u16string(out.getBuffer(), static_cast<std::size_t>(out.length()));
}

struct RowTable {
    std::vector<std::u16string> rows;  // decomposed, in list order
    // One bit per code unit: whether any row starts with it (small enough to stay in the L1 cache).
    std::vector<std::uint64_t> startsRow = std::vector<std::uint64_t>(0x10000 / 64, 0);
    // For every code unit: 0 when no row starts with it, else 1 + its index into `buckets`.
    std::vector<std::uint16_t> bucketOf = std::vector<std::uint16_t>(0x10000, 0);
    std::vector<std::vector<std::uint16_t>> buckets;  // row indices, ascending
    // longestFrom[r]: the longest row among rows r and after (0 past the end).
    std::vector<std::size_t> longestFrom = std::vector<std::size_t>(kRowCount + 1, 0);
};

const RowTable& rowTable() {
    static const RowTable table = [] {
        RowTable t;
        const auto lines = AdvertisingLines::rows();
        for (std::size_t r = 0; r < lines.size(); ++r) {
            t.rows.push_back(decompose(ns::toUtf16(lines[r])));
            const std::u16string& row = t.rows.back();
            if (row.empty()) {
                continue;
            }
            t.startsRow[row[0] >> 6] |= std::uint64_t{1} << (row[0] & 63);
            std::uint16_t& bucket = t.bucketOf[row[0]];
            if (bucket == 0) {
                t.buckets.emplace_back();
                bucket = static_cast<std::uint16_t>(t.buckets.size());
            }
            t.buckets[bucket - 1].push_back(static_cast<std::uint16_t>(r));
        }
        for (std::size_t r = kRowCount; r-- > 0;) {
            t.longestFrom[r] = std::max(t.longestFrom[r + 1], t.rows[r].size());
        }
        return t;
    }();
    return table;
}

// The text being cleaned, in canonical decomposition.
class WorkText {
public:
    explicit WorkText(std::u16string&& text) {
        const icu::Normalizer2* nfd = decomposition();
        if (nfd == nullptr || isDecomposed(*nfd, text)) {
            units_ = std::move(text);
        } else {
            original_ = std::move(text);
            segment(*nfd);
        }
    }

    const std::u16string& units() const { return units_; }

    // Whether the text can be cut before unit k without parting a character from its marks.
    bool isBoundary(std::size_t k) const {
        if (k >= units_.size()) {
            return true;
        }
        if (!segmentAt_.empty()) {
            return segmentAt_[k] >= 0;
        }
        const char16_t c = units_[k];
        if (c < 0x300) {
            return true;  // nothing below the combining diacritics combines
        }
        if (U16_IS_TRAIL(c) && k > 0 && U16_IS_LEAD(units_[k - 1])) {
            return false;
        }
        UChar32 cp = c;
        if (U16_IS_LEAD(c) && k + 1 < units_.size() && U16_IS_TRAIL(units_[k + 1])) {
            cp = U16_GET_SUPPLEMENTARY(c, units_[k + 1]);
        }
        return u_getCombiningClass(cp) == 0;
    }

    // Moves units [from, from + count) to `to` (to <= from), keeping the segment marks in step.
    void move(std::size_t to, std::size_t from, std::size_t count) {
        if (to == from || count == 0) {
            return;
        }
        std::memmove(units_.data() + to, units_.data() + from, count * sizeof(char16_t));
        if (!segmentAt_.empty()) {
            std::memmove(segmentAt_.data() + to, segmentAt_.data() + from, count * sizeof(std::int32_t));
        }
    }

    void truncate(std::size_t size) {
        units_.resize(size);
        if (!segmentAt_.empty()) {
            segmentAt_.resize(size);
        }
        changed_ = true;
    }

    bool changed() const { return changed_; }

    // The surviving text in its original form.
    std::u16string finish() && {
        if (segmentAt_.empty()) {
            return std::move(units_);
        }
        if (!changed_) {
            return std::move(original_);
        }
        const std::u16string_view original(original_);
        std::u16string out;
        out.reserve(units_.size());
        for (const std::int32_t id : segmentAt_) {
            if (id >= 0) {
                out.append(original.substr(segmentStart_[id], segmentStart_[id + 1] - segmentStart_[id]));
            }
        }
        return out;
    }

private:
    // Whether the text is in canonical decomposition already. Characters that neither decompose nor
    // combine settle it without ICU's full check, which only runs when some character does either.
    static bool isDecomposed(const icu::Normalizer2& nfd, std::u16string_view text) {
        const std::size_t n = text.size();
        bool inert = true;
        for (std::size_t i = 0; i < n && inert;) {
            const char16_t c = text[i];
            // ASCII and Latin-1 below the first decomposable letter, CJK ideographs (with extension
            // A), CJK punctuation before the ideographic tone marks, and full-width forms.
            if (c < 0xC0 || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x3029) ||
                (c >= 0xFF01 && c <= 0xFF5E)) {
                ++i;
                continue;
            }
            UChar32 cp = 0;
            U16_NEXT(text.data(), i, n, cp);
            inert = nfd.isInert(cp);
        }
        if (inert) {
            return true;
        }
        if (n > INT32_MAX) {
            return true;  // beyond ICU's reach: match exactly
        }
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString source(false, text.data(), static_cast<int32_t>(n));
        const int32_t yes = nfd.spanQuickCheckYes(source, status);
        return U_FAILURE(status) || static_cast<std::size_t>(yes) == n;
    }

    void segment(const icu::Normalizer2& nfd) {
        const std::u16string_view original(original_);
        const std::size_t n = original.size();
        for (std::size_t i = 0; i < n;) {
            UChar32 cp = 0;
            std::size_t next = i;
            U16_NEXT(original.data(), next, n, cp);
            if (i == 0 || nfd.hasBoundaryBefore(cp)) {
                segmentStart_.push_back(i);
            }
            i = next;
        }
        segmentStart_.push_back(n);
        units_.reserve(n + n / 4);
        segmentAt_.reserve(n + n / 4);
        for (std::size_t id = 0; id + 1 < segmentStart_.size(); ++id) {
            const std::size_t start = segmentStart_[id];
            const std::u16string piece = decompose(original.substr(start, segmentStart_[id + 1] - start));
            units_ += piece;
            segmentAt_.push_back(static_cast<std::int32_t>(id));
            segmentAt_.insert(segmentAt_.end(), piece.size() - 1, -1);
        }
    }

    std::u16string units_;
    bool changed_ = false;
    // Only for text that was not decomposed already:
    std::u16string original_;
    std::vector<std::int32_t> segmentAt_;    // per unit: its segment at a segment's start, else -1
    std::vector<std::size_t> segmentStart_;  // original offsets of the segments, plus the end
};

// Marks the rows from `firstRow` on that occur in the text at a start position in [from, to).
void markRows(const std::u16string& text,
              std::size_t from,
              std::size_t to,
              std::size_t firstRow,
              RowSet& present) {
    const RowTable& table = rowTable();
    const std::size_t n = text.size();
    to = std::min(to, n);
    for (std::size_t p = from; p < to; ++p) {
        const char16_t c = text[p];
        if (((table.startsRow[c >> 6] >> (c & 63)) & 1) == 0) {
            continue;
        }
        const std::uint16_t bucket = table.bucketOf[c];
        if (bucket == 0) {
            continue;
        }
        for (const std::uint16_t r : table.buckets[bucket - 1]) {
            if (r < firstRow || present[r]) {
                continue;
            }
            const std::u16string& row = table.rows[r];
            if (row.size() > n - p || (row.size() > 1 && text[p + 1] != row[1])) {
                continue;
            }
            if (std::memcmp(text.data() + p, row.data(), row.size() * sizeof(char16_t)) == 0) {
                present.set(r);
            }
        }
    }
}

// The first `unit` in [first, last), or last.
const char16_t* findUnit(const char16_t* first, const char16_t* last, char16_t unit) {
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(static_cast<short>(unit));
    while (last - first >= 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, needle));
        if (mask != 0) {
            return first + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        }
        first += 8;
    }
#endif
    return std::find(first, last, unit);
}

// Deletes every occurrence of `row` (left to right, not overlapping) and appends to `joins` the
// positions in the new text where something was deleted. Answers whether anything was.
bool deleteRow(WorkText& work, const std::u16string& row, std::vector<std::size_t>& joins) {
    const std::size_t m = row.size();
    const std::size_t n = work.units().size();
    if (m == 0 || m > n) {
        return false;
    }
    const char16_t* data = work.units().data();
    const char16_t* const lastStart = data + (n - m);
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t from = 0;
    while (from <= n - m) {
        const char16_t* hit = findUnit(data + from, lastStart + 1, row[0]);
        if (hit > lastStart) {
            break;
        }
        const std::size_t at = static_cast<std::size_t>(hit - data);
        from = at + 1;
        if (std::memcmp(hit, row.data(), m * sizeof(char16_t)) != 0 || !work.isBoundary(at) ||
            !work.isBoundary(at + m)) {
            continue;
        }
        work.move(write, read, at - read);
        write += at - read;
        read = at + m;
        from = read;
        if (joins.empty() || joins.back() != write) {
            joins.push_back(write);
        }
        data = work.units().data();
    }
    if (read == 0) {
        return false;
    }
    work.move(write, read, n - read);
    work.truncate(write + (n - read));
    return true;
}

// Cleans `text` in place; answers whether anything was deleted.
bool cleanUnits(std::u16string& text) {
    if (text.empty()) {
        return false;
    }
    const RowTable& table = rowTable();
    WorkText work(std::move(text));
    RowSet present;
    markRows(work.units(), 0, work.units().size(), 0, present);
    std::vector<std::size_t> joins;
    for (std::size_t r = 0; r < kRowCount && present.any(); ++r) {
        if (!present[r]) {
            continue;
        }
        present.reset(r);  // so that the loop ends once no candidate is left
        joins.clear();
        if (!deleteRow(work, table.rows[r], joins)) {
            continue;
        }
        // An occurrence that a deletion created straddles the deletion's place, so it starts less
        // than one row length before it.
        const std::size_t reach = table.longestFrom[r + 1];
        if (reach < 2) {
            continue;
        }
        std::size_t scanned = 0;
        for (const std::size_t j : joins) {
            const std::size_t from = std::max(scanned, j >= reach - 1 ? j - (reach - 1) : 0);
            markRows(work.units(), from, j, r + 1, present);
            scanned = std::max(scanned, j);
        }
    }
    const bool changed = work.changed();
    text = std::move(work).finish();
    return changed;
}

}  // namespace

namespace bookContentReplaceUrlOrSomeOthersStr {

std::string bookContentReplaceUrlOrSomeOthersStr(std::optional<std::string_view> text) {
    if (!text) {
        return {};
    }
    bool valid = true;
    std::u16string units = ns::toUtf16(*text, &valid);
    if (!cleanUnits(units) && valid) {
        return std::string(*text);
    }
    return ns::fromUtf16(units);
}

std::u16string bookContentReplaceUrlOrSomeOthersStr(std::u16string_view text) {
    std::u16string units(text);
    cleanUnits(units);
    return units;
}

}  // namespace bookContentReplaceUrlOrSomeOthersStr
