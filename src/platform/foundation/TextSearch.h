#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Range.h"

namespace ns {

// A UTF-16 text prepared for searches that ignore case, as NSCaseInsensitiveSearch: both sides are
// compared in Unicode's full case folding, so "ß" matches "SS" and a hit may be longer or shorter
// than the keyword. Hits are reported in the text's own units and always cover whole characters.
// Folding happens once, when the object is made; each search is a plain scan of the folded copy.
class CaseFoldedText {
public:
    explicit CaseFoldedText(std::u16string_view text);

    // The first hit of `keyword` that starts at or after unit `from`; "not found" for none or for an
    // empty keyword.
    Range find(std::u16string_view keyword, std::size_t from = 0) const;
    // Every hit in order, each search going on from the end of the previous hit (so hits never
    // overlap and the walk always ends), at most `limit` of them.
    std::vector<Range> findAll(std::u16string_view keyword, std::size_t limit = SIZE_MAX) const;

    std::size_t length() const { return m_length; }

private:
    std::u16string m_folded;
    // For each folded unit: the unit of the text whose character it folds from. One more entry at
    // the end maps the folded end to the text's end.
    std::vector<std::uint32_t> m_source;
    std::size_t m_length = 0;
};

// The full case folding of a text.
std::u16string foldCase(std::u16string_view text);

// The words of a text, as NSStringEnumerationByWords: runs of letters, digits or ideographs found by
// the locale-independent word breaker (Chinese is split into dictionary words), without the spaces
// and punctuation between them. Only words inside `range` are reported, cut at its ends.
std::vector<Range> enumerateWords(std::u16string_view text, Range range);

}  // namespace ns
