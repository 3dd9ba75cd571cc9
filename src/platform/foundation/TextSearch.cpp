/*
 * Case-insensitive search over UTF-16 text and word splitting, both through ICU. Text is folded
 * one code point at a time with ICU's default case folding, so a character may grow into several
 * units ("ß" into "ss"). CaseFoldedText folds its text once and keeps, for every folded unit, the
 * source offset of the character it came from. find() and findAll() fold each keyword the same
 * way, search the folded copy, and map hits back to offsets in the original text. enumerateWords()
 * splits a clamped range into words with a root-locale break iterator.
 */
#include "platform/foundation/TextSearch.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace ns {

namespace {

// Appends the folding of the code point `c`; most characters fold to themselves.
void appendFolded(std::u16string& out, UChar32 c) {
    if (c < 0x80) {
        // Under default folding only A-Z change in ASCII, so these skip ICU entirely.
        out.push_back(static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
        return;
    }
    if (!u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED)) {
        UChar units[2];
        int32_t n = 0;
        U16_APPEND_UNSAFE(units, n, c);
        out.append(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
        return;
    }
    UChar source[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(source, n, c);
    // Room for a folding that expands one character into several units.
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(folded, 8, source, n, U_FOLD_CASE_DEFAULT, &status);
    // On failure the character is kept as it was, so it still yields units and the source map
    // stays in step.
    if (U_FAILURE(status)) {
        out.append(reinterpret_cast<const char16_t*>(source), static_cast<std::size_t>(n));
        return;
    }
    out.append(reinterpret_cast<const char16_t*>(folded), static_cast<std::size_t>(length));
}

}  // namespace

std::u16string foldCase(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        UChar32 c = 0;
        // A lone surrogate comes through as itself and folds to itself.
        U16_NEXT(text.data(), i, text.size(), c);
        appendFolded(out, c);
    }
    return out;
}

CaseFoldedText::CaseFoldedText(std::u16string_view text) : m_length(text.size()) {
    m_folded.reserve(text.size());
    m_source.reserve(text.size() + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        UChar32 c = 0;
        U16_NEXT(text.data(), i, text.size(), c);
        const std::size_t before = m_folded.size();
        appendFolded(m_folded, c);
        // One entry per folded unit, each the start of its source character: "Aß" folds to "ass"
        // with entries {0, 1, 1}.
        m_source.insert(m_source.end(), m_folded.size() - before, static_cast<std::uint32_t>(start));
    }
    // Sentinel, so m_source[end] exists for a hit at the very end and gives the source end: {0, 1,
    // 1, 2}.
    m_source.push_back(static_cast<std::uint32_t>(text.size()));
}

Range CaseFoldedText::find(std::u16string_view keyword, std::size_t from) const {
    if (keyword.empty() || from >= m_length) {
        return {};
    }
    const std::u16string needle = foldCase(keyword);
    // The first folded unit of the character at or after `from`.
    std::size_t at = static_cast<std::size_t>(
        std::lower_bound(m_source.begin(), m_source.end() - 1, static_cast<std::uint32_t>(from)) -
        m_source.begin());
    const std::u16string_view folded(m_folded);
    while (true) {
        const std::size_t hit = folded.find(needle, at);
        if (hit == std::u16string_view::npos) {
            return {};
        }
        const std::size_t end = hit + needle.size();
        // A hit must begin and end on whole folded characters (not inside the "ss" of a "ß").
        const bool startsWhole = hit == 0 || m_source[hit - 1] != m_source[hit];
        // For "Straße" and "SS": folded "strasse", map {0,1,2,3,4,4,5,6}; hit 4, end 6,
        // m_source[5]=4 differs from m_source[6]=5, giving {4, 1}, the "ß".
        const bool endsWhole = m_source[end - 1] != m_source[end];
        if (startsWhole && endsWhole) {
            return {m_source[hit], m_source[end] - m_source[hit]};
        }
        // A hit cut through a character is retried one unit on: "sa" in "ßa" first hits at folded
        // unit 1, inside "ss".
        at = hit + 1;
    }
}

std::vector<Range> CaseFoldedText::findAll(std::u16string_view keyword, std::size_t limit) const {
    std::vector<Range> hits;
    std::size_t from = 0;
    // Each search starts where the last hit ended, so hits never overlap; a limit of 0 gives none.
    while (hits.size() < limit) {
        const Range hit = find(keyword, from);
        if (!hit.found()) {
            break;
        }
        hits.push_back(hit);
        from = hit.end();
    }
    return hits;
}

std::vector<Range> enumerateWords(std::u16string_view text, Range range) {
    std::vector<Range> words;
    if (!range.found() || range.location >= text.size()) {
        return words;
    }
    // Taking the smaller of the length and what remains cuts the range at the text's end without
    // overflow.
    const std::size_t end = range.location + std::min(range.length, text.size() - range.location);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaker(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return words;
    }
    // This constructor aliases the text read-only instead of copying it.
    const icu::UnicodeString slice(false, reinterpret_cast<const UChar*>(text.data() + range.location),
                                   static_cast<int32_t>(end - range.location));
    breaker->setText(slice);
    int32_t start = breaker->first();
    for (int32_t next = breaker->next(); next != icu::BreakIterator::DONE;
         start = next, next = breaker->next()) {
        // Spaces and punctuation have status UBRK_WORD_NONE; offsets are relative to the slice,
        // hence adding range.location.
        if (breaker->getRuleStatus() != UBRK_WORD_NONE) {
            words.push_back(
                {range.location + static_cast<std::size_t>(start), static_cast<std::size_t>(next - start)});
        }
    }
    return words;
}

}  // namespace ns
