#include "sources/text/bookContentReplaceUrlOrSomeOthersStr.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "platform/foundation/Strings.h"
#include "sources/text/AdvertisingLines.h"

// Applying 258 rows as 258 passes over a chapter costs far more than the chapter is worth on the
// main thread, and almost none of the rows occur in any given chapter. So one scan over the text
// notes where each row occurs (an index from a row's first code unit to the rows starting with it),
// and each row's pass, still one after the other in the list's order, looks only at the places noted
// for it: the work grows with the text, not with the text times the rows that occur in it.
// A deletion can bring two pieces together into an occurrence of a later row that the first scan
// could not see; every such occurrence straddles the place of a deletion and starts less than the
// longest later row before it, so after each pass that deleted something the text just before those
// places is scanned again for later rows.
//
// Canonical equivalence: matching happens on the canonical decomposition (NFD) of the text. An
// occurrence must begin and end where the text can be cut without splitting a character from its
// combining marks. Text that is already decomposed (nearly every chapter: Chinese, ASCII and
// full-width forms have no decomposition) is matched in place; other text is cut into segments at
// those boundaries, each segment decomposed on its own, and the original units of the segments
// that survive are returned, so text the rows do not touch keeps its own form.

namespace {

constexpr std::size_t kRowCount = AdvertisingLines::count;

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

// The text being cleaned, in canonical decomposition. A deletion notes its units as a dead run
// instead of moving the rest of the text up, so that a row's pass costs what it looks at and
// deletes rather than the length of the text; the survivors are gathered once, at the end. Positions
// are offsets into the text as it came in, which keep their order among the survivors.
class WorkText {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit WorkText(std::u16string&& text) {
        const icu::Normalizer2* nfd = decomposition();
        if (nfd == nullptr || isDecomposed(*nfd, text)) {
            m_units = std::move(text);
        } else {
            m_original = std::move(text);
            segment(*nfd);
        }
    }

    const std::u16string& units() const { return m_units; }
    std::size_t size() const { return m_units.size(); }
    bool changed() const { return !m_dead.empty(); }

    bool isAlive(std::size_t k) const { return deadRunAt(k) == m_dead.end(); }

    // The first live unit at or after k (size() when there is none).
    std::size_t nextAlive(std::size_t k) const {
        const auto run = deadRunAt(k);
        return run == m_dead.end() ? k : run->second;
    }

    // The last live unit before k (npos when there is none).
    std::size_t prevAlive(std::size_t k) const {
        if (k == 0) {
            return npos;
        }
        const auto run = deadRunAt(k - 1);
        if (run == m_dead.end()) {
            return k - 1;
        }
        return run->first == 0 ? npos : run->first - 1;
    }

    // Where `row` ends (the live unit after its last one, or size()) when the live units from the
    // live unit p on spell it; npos when they do not.
    std::size_t matchAt(std::u16string_view row, std::size_t p) const {
        const std::size_t n = m_units.size();
        if (m_dead.empty()) {
            return row.size() <= n - p &&
                           std::memcmp(m_units.data() + p, row.data(), row.size() * sizeof(char16_t)) == 0
                       ? p + row.size()
                       : npos;
        }
        while (!row.empty()) {
            const std::size_t piece = std::min(row.size(), liveRunEnd(p) - p);
            if (piece == 0 || std::memcmp(m_units.data() + p, row.data(), piece * sizeof(char16_t)) != 0) {
                return npos;
            }
            row.remove_prefix(piece);
            p = nextAlive(p + piece);
            if (p >= n && !row.empty()) {
                return npos;
            }
        }
        return p;
    }

    // Whether the text can be cut before the live unit k without parting a character from its marks.
    bool isBoundary(std::size_t k) const {
        if (k >= m_units.size()) {
            return true;
        }
        if (!m_segmentAt.empty()) {
            return m_segmentAt[k] >= 0;
        }
        const char16_t c = m_units[k];
        if (c < 0x300) {
            return true;  // nothing below the combining diacritics combines
        }
        if (U16_IS_TRAIL(c)) {
            const std::size_t before = prevAlive(k);
            if (before != npos && U16_IS_LEAD(m_units[before])) {
                return false;
            }
        }
        UChar32 cp = c;
        if (U16_IS_LEAD(c)) {
            const std::size_t after = nextAlive(k + 1);
            if (after < m_units.size() && U16_IS_TRAIL(m_units[after])) {
                cp = U16_GET_SUPPLEMENTARY(c, m_units[after]);
            }
        }
        return u_getCombiningClass(cp) == 0;
    }

    // Deletes `count` live units from the live unit p on.
    void erase(std::size_t p, std::size_t count) {
        while (count > 0) {
            const std::size_t piece = std::min(count, liveRunEnd(p) - p);
            std::size_t from = p;
            std::size_t to = p + piece;
            // Runs are kept apart by live units: one that ends where this begins, or begins where
            // it ends, becomes part of it.
            auto next = m_dead.lower_bound(to);
            if (next != m_dead.end() && next->first == to) {
                to = next->second;
                next = m_dead.erase(next);
            }
            if (next != m_dead.begin()) {
                auto before = std::prev(next);
                if (before->second == from) {
                    from = before->first;
                    m_dead.erase(before);
                }
            }
            m_dead.emplace(from, to);
            count -= piece;
            p = to;
        }
    }

    // The surviving text in its original form.
    std::u16string finish() && {
        if (m_dead.empty()) {
            return m_segmentAt.empty() ? std::move(m_units) : std::move(m_original);
        }
        const std::size_t n = m_units.size();
        if (m_segmentAt.empty()) {
            // The live runs moved up in place: no second text of the same size.
            std::size_t write = 0;
            std::size_t k = 0;
            auto keep = [&](std::size_t end) {
                std::memmove(m_units.data() + write, m_units.data() + k, (end - k) * sizeof(char16_t));
                write += end - k;
            };
            for (const auto& [from, to] : m_dead) {
                keep(from);
                k = to;
            }
            keep(n);
            m_units.resize(write);
            return std::move(m_units);
        }
        std::u16string out;
        out.reserve(m_original.size());
        const std::u16string_view original(m_original);
        std::size_t k = 0;
        auto keep = [&](std::size_t end) {
            // Deletions take whole segments, so a live run starts at a segment and ends at one.
            for (std::size_t u = k; u < end; ++u) {
                const std::int32_t id = m_segmentAt[u];
                if (id >= 0) {
                    out.append(
                        original.substr(m_segmentStart[id], m_segmentStart[id + 1] - m_segmentStart[id]));
                }
            }
        };
        for (const auto& [from, to] : m_dead) {
            keep(from);
            k = to;
        }
        keep(n);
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
        const std::u16string_view original(m_original);
        const std::size_t n = original.size();
        for (std::size_t i = 0; i < n;) {
            UChar32 cp = 0;
            std::size_t next = i;
            U16_NEXT(original.data(), next, n, cp);
            if (i == 0 || nfd.hasBoundaryBefore(cp)) {
                m_segmentStart.push_back(i);
            }
            i = next;
        }
        m_segmentStart.push_back(n);
        m_units.reserve(n + n / 4);
        m_segmentAt.reserve(n + n / 4);
        for (std::size_t id = 0; id + 1 < m_segmentStart.size(); ++id) {
            const std::size_t start = m_segmentStart[id];
            const std::u16string piece = decompose(original.substr(start, m_segmentStart[id + 1] - start));
            m_units += piece;
            m_segmentAt.push_back(static_cast<std::int32_t>(id));
            m_segmentAt.insert(m_segmentAt.end(), piece.size() - 1, -1);
        }
    }

    // The dead run holding unit k, or m_dead.end().
    std::map<std::size_t, std::size_t>::const_iterator deadRunAt(std::size_t k) const {
        auto run = m_dead.upper_bound(k);
        if (run == m_dead.begin()) {
            return m_dead.end();
        }
        --run;
        return k < run->second ? run : m_dead.end();
    }

    // The end of the live run that holds the live unit p (where the next dead run starts).
    std::size_t liveRunEnd(std::size_t p) const {
        const auto next = m_dead.upper_bound(p);
        return next == m_dead.end() ? m_units.size() : next->first;
    }

    std::u16string m_units;
    // The deleted units: runs [first, second) of the text as it came in, apart from one another.
    // There are few of them (a chapter holds few rows), so they are kept apart from the text.
    std::map<std::size_t, std::size_t> m_dead;
    // Only for text that was not decomposed already:
    std::u16string m_original;
    std::vector<std::int32_t> m_segmentAt;    // per unit: its segment at a segment's start, else -1
    std::vector<std::size_t> m_segmentStart;  // original offsets of the segments, plus the end
};

// Where each row may occur: per row, positions of live units where it was seen to start.
using Candidates = std::vector<std::vector<std::size_t>>;

// Notes the rows from `firstRow` on that the live units from the live unit p on spell.
void noteRowsAt(WorkText& work, std::size_t p, std::size_t firstRow, Candidates& at) {
    const RowTable& table = rowTable();
    const char16_t c = work.units()[p];
    if (((table.startsRow[c >> 6] >> (c & 63)) & 1) == 0) {
        return;
    }
    const std::uint16_t bucket = table.bucketOf[c];
    if (bucket == 0) {
        return;
    }
    // Most rows sharing the first unit part at the second.
    const std::size_t second = work.nextAlive(p + 1);
    const char16_t following = second < work.size() ? work.units()[second] : u'\0';
    for (const std::uint16_t r : table.buckets[bucket - 1]) {
        const std::u16string& row = table.rows[r];
        if (r < firstRow || (row.size() > 1 && (second >= work.size() || row[1] != following))) {
            continue;
        }
        if (work.matchAt(row, p) != WorkText::npos) {
            at[r].push_back(p);
        }
    }
}

// Cleans `text` in place; answers whether anything was deleted.
bool cleanUnits(std::u16string& text) {
    if (text.empty()) {
        return false;
    }
    const RowTable& table = rowTable();
    WorkText work(std::move(text));
    const std::size_t n = work.size();
    Candidates at(kRowCount);
    for (std::size_t p = 0; p < n; ++p) {
        const char16_t c = work.units()[p];
        if (((table.startsRow[c >> 6] >> (c & 63)) & 1) != 0) {
            noteRowsAt(work, p, 0, at);
        }
    }
    std::vector<std::size_t> joins;
    for (std::size_t r = 0; r < kRowCount; ++r) {
        std::vector<std::size_t> starts = std::move(at[r]);
        if (starts.empty()) {
            continue;
        }
        std::sort(starts.begin(), starts.end());
        const std::u16string& row = table.rows[r];
        joins.clear();
        // Left to right without overlaps: a place inside an occurrence just deleted is dead.
        for (const std::size_t p : starts) {
            if (!work.isAlive(p)) {
                continue;
            }
            const std::size_t end = work.matchAt(row, p);
            if (end == WorkText::npos || !work.isBoundary(p) || !work.isBoundary(end)) {
                continue;
            }
            work.erase(p, row.size());
            joins.push_back(end);
        }
        const std::size_t reach = table.longestFrom[r + 1];
        if (joins.empty() || reach < 2) {
            continue;
        }
        std::size_t scanned = 0;
        for (const std::size_t join : joins) {
            const std::size_t j = work.nextAlive(join);
            std::size_t from = j;
            for (std::size_t k = 1; k < reach; ++k) {
                const std::size_t before = work.prevAlive(from);
                if (before == WorkText::npos) {
                    break;
                }
                from = before;
            }
            for (std::size_t p = work.nextAlive(std::max(from, scanned)); p < j; p = work.nextAlive(p + 1)) {
                noteRowsAt(work, p, r + 1, at);
            }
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
    // The UTF-16 working copy lives from call to call on its thread: a book-sized text would
    // otherwise take and give back a second buffer of its size beside the result each time, and
    // the allocator answers that by handing the pages back and faulting them in again.
    constexpr std::size_t kKeptUnits = std::size_t{1} << 21;
    thread_local std::u16string units;
    bool valid = true;
    ns::toUtf16(*text, units, &valid);
    const bool changed = cleanUnits(units);
    std::string out = !changed && valid ? std::string(*text) : ns::fromUtf16(units);
    if (units.capacity() > kKeptUnits) {
        std::u16string().swap(units);
    }
    return out;
}

std::u16string bookContentReplaceUrlOrSomeOthersStr(std::u16string_view text) {
    std::u16string units(text);
    cleanUnits(units);
    return units;
}

}  // namespace bookContentReplaceUrlOrSomeOthersStr
