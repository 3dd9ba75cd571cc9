/*
 * Keeps the text as UTF-16 and its attributes as a sorted vector of runs. Each run covers the text
 * from its own start to the next run's start, or to the end of the text. Edits cut runs at the
 * range's ends with splitAt and change or rebuild the runs in between. They then call coalesce,
 * which merges neighbours with equal attributes, drops runs starting at or past the end and pins
 * the first run to 0. Empty text keeps exactly one run.
 */
#include "platform/text/AttributedString.h"

#include <algorithm>

#include "platform/foundation/Strings.h"

namespace text {

Attributes Attributes::merged(const Attributes& other) const {
    Attributes a = *this;
    if (other.font) {
        a.font = other.font;
    }
    if (other.paragraphStyle) {
        a.paragraphStyle = other.paragraphStyle;
    }
    if (other.foregroundColor) {
        a.foregroundColor = other.foregroundColor;
    }
    return a;
}

AttributedString::AttributedString(std::string_view utf8, const Attributes& attributes)
    : m_text(ns::toUtf16(utf8)), m_runs{Run{0, attributes}} {}

AttributedString::AttributedString(std::u16string utf16, const Attributes& attributes)
    : m_text(std::move(utf16)), m_runs{Run{0, attributes}} {}

std::string AttributedString::string() const {
    return ns::fromUtf16(m_text);
}

const Attributes& AttributedString::attributesAt(size_t index, ns::Range* effectiveRange) const {
    // upper_bound finds the first run starting after index, and the run before it holds index. The
    // first run starts at 0, so k cannot underflow. With runs at 0 and 5, index 5 gives k = 1 and
    // index 4 gives k = 0.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                               [](size_t i, const Run& r) { return i < r.start; });
    size_t k = static_cast<size_t>(it - m_runs.begin()) - 1;
    if (effectiveRange) {
        size_t end = k + 1 < m_runs.size() ? m_runs[k + 1].start : m_text.size();
        *effectiveRange = {m_runs[k].start, end - m_runs[k].start};
    }
    return m_runs[k].attributes;
}

size_t AttributedString::splitAt(size_t index) {
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                               [](size_t i, const Run& r) { return i < r.start; });
    size_t k = static_cast<size_t>(it - m_runs.begin()) - 1;
    // When a run already starts here nothing is inserted, so splitting twice at one index returns
    // the same run.
    if (m_runs[k].start == index) {
        return k;
    }
    m_runs.insert(m_runs.begin() + static_cast<ptrdiff_t>(k) + 1, Run{index, m_runs[k].attributes});
    return k + 1;
}

void AttributedString::coalesce() {
    std::vector<Run> out;
    for (auto& r : m_runs) {
        // Runs with the same start collapse, and the later attributes win. This happens when a
        // deletion shifts a run onto the replacement run's start. A run equal to the one before it
        // is absorbed.
        if (!out.empty() && (out.back().attributes == r.attributes || out.back().start == r.start)) {
            if (out.back().start == r.start) {
                out.back().attributes = r.attributes;
            }
            continue;
        }
        // A run starting at or past the end covers no text and is dropped, unless it is the only
        // run of empty text.
        if (r.start >= m_text.size() && !out.empty()) {
            continue;
        }
        out.push_back(r);
    }
    if (out.empty()) {
        out.push_back(Run{});
    }
    out.front().start = 0;
    m_runs = std::move(out);
}

void AttributedString::editAttributes(ns::Range range, const std::function<void(Attributes&)>& edit) {
    size_t begin = std::min(range.location, m_text.size());
    // The length is clamped before it is added, so the sum cannot overflow. With text of 10 units,
    // the range {8, SIZE_MAX} becomes 8 to 10.
    size_t end = std::min(range.location + std::min(range.length, m_text.size()), m_text.size());
    // An empty range does nothing, except at 0 in empty text. There the lone run takes the edit,
    // so replaceCharacters later gives those attributes to inserted text.
    if (begin >= end && !(m_text.empty() && begin == 0)) {
        return;
    }
    size_t first = splitAt(begin);
    // At the end of the text no split is needed, and the edit runs through the last run.
    size_t last = end < m_text.size() ? splitAt(end) : m_runs.size();
    for (size_t k = first; k < last; ++k) {
        edit(m_runs[k].attributes);
    }
    coalesce();
}

void AttributedString::setAttributes(const Attributes& attributes, ns::Range range) {
    editAttributes(range, [&](Attributes& a) { a = attributes; });
}

void AttributedString::addAttributes(const Attributes& attributes, ns::Range range) {
    editAttributes(range, [&](Attributes& a) { a = a.merged(attributes); });
}

void AttributedString::append(const AttributedString& other) {
    size_t offset = m_text.size();
    bool wasEmpty = m_text.empty();
    m_text += other.m_text;
    // Appending to empty text takes the other string's runs as they are, and this string's
    // attributes are dropped.
    if (wasEmpty) {
        m_runs = other.m_runs;
        return;
    }
    for (const auto& r : other.m_runs) {
        // Runs are shifted by this string's old length. The lone run of an empty other string
        // starts at the end, so coalesce drops it.
        if (r.start < other.m_text.size() || other.m_text.empty()) {
            m_runs.push_back(Run{offset + r.start, r.attributes});
        }
    }
    coalesce();
}

void AttributedString::replaceCharacters(ns::Range range, std::u16string_view replacement) {
    size_t begin = std::min(range.location, m_text.size());
    size_t end = std::min(begin + std::min(range.length, m_text.size()), m_text.size());
    // The replacement takes the attributes of the first replaced unit (or of the unit before).
    Attributes attrs = attributesAt(begin < m_text.size() || begin == 0 ? begin : begin - 1);
    size_t first = splitAt(begin);
    if (end < m_text.size()) {
        splitAt(end);
    }
    // The new runs are those before begin, one run for the replacement, then those from end on,
    // shifted by delta. Replacing {2,3} with 5 units gives a delta of 2, so a run at 5 moves to 7.
    std::vector<Run> out(m_runs.begin(), m_runs.begin() + static_cast<ptrdiff_t>(first));
    out.push_back(Run{begin, attrs});
    ptrdiff_t delta = static_cast<ptrdiff_t>(replacement.size()) - static_cast<ptrdiff_t>(end - begin);
    for (const auto& r : m_runs) {
        // When the range is empty, the run starting at begin is not re-added; the replacement run
        // already carries its attributes.
        if (r.start >= end && r.start > begin) {
            out.push_back(Run{static_cast<size_t>(static_cast<ptrdiff_t>(r.start) + delta), r.attributes});
        }
    }
    m_text.replace(begin, end - begin, replacement);
    m_runs = std::move(out);
    coalesce();
}

AttributedString AttributedString::substring(ns::Range range) const {
    size_t begin = std::min(range.location, m_text.size());
    size_t end = std::min(begin + std::min(range.length, m_text.size()), m_text.size());
    AttributedString out;
    out.m_text = m_text.substr(begin, end - begin);
    out.m_runs.clear();
    for (size_t k = 0; k < m_runs.size(); ++k) {
        size_t rs = m_runs[k].start, re = k + 1 < m_runs.size() ? m_runs[k + 1].start : m_text.size();
        // Runs ending at or before begin are skipped. For an empty range, the run ending exactly
        // at begin is kept, so the empty result carries the attributes before it.
        if (re <= begin && !(re == begin && begin == end && rs <= begin)) {
            continue;
        }
        if (rs >= end && !(out.m_runs.empty())) {
            break;
        }
        // Starts are shifted by begin, and the run holding begin starts at 0.
        out.m_runs.push_back(Run{rs > begin ? rs - begin : 0, m_runs[k].attributes});
    }
    out.coalesce();
    return out;
}

}  // namespace text
