/*
 * Keeps the base storage's text and turns every change into one pending edit that is handed on
 * once no bracket is open. The primitives edit m_text and call edited, which merges each edit into
 * the pending range, mask and length change; processIfDone copies these to the edited fields, runs
 * processEditing and tells the observers. The composite edits open a bracket so their primitive
 * calls are processed as one edit.
 */
#include "platform/ui/TextStorage.h"

#include <algorithm>

namespace ui {

// Out-of-range input is clamped: on a 5-unit text, {7, 3} becomes {5, 0}, an insertion at the end.
// Replacing characters marks attributes as edited too.
void TextStorage::replaceCharacters(ns::Range range, std::u16string_view replacement) {
    range.location = std::min(range.location, m_text.length());
    range.length = std::min(range.length, m_text.length() - range.location);
    m_text.replaceCharacters(range, replacement);
    edited(EditedCharacters | EditedAttributes, range,
           static_cast<std::ptrdiff_t>(replacement.size()) - static_cast<std::ptrdiff_t>(range.length));
}

void TextStorage::setAttributes(const text::Attributes& attributes, ns::Range range) {
    m_text.setAttributes(attributes, range);
    edited(EditedAttributes, range, 0);
}

// Reads run by run through the primitives so a subclass's storage is used; max(i + 1, ...) keeps
// the loop moving if a run reports no extent past i.
text::AttributedString TextStorage::attributedString() const {
    const std::u16string& s = string();
    text::AttributedString result(s);
    size_t i = 0;
    while (i < s.size()) {
        ns::Range run;
        const text::Attributes& a = attributesAt(i, &run);
        size_t end = std::max(i + 1, std::min(s.size(), run.end()));
        result.setAttributes(a, {i, end - i});
        i = end;
    }
    return result;
}

void TextStorage::setAttributedString(const text::AttributedString& string) {
    beginEditing();
    replaceWithAttributedString({0, length()}, string);
    endEditing();
}

// Run starts are offsets within the replacement, so each run lands at range.location plus its
// start and ends at the next run's start or the replacement's end.
void TextStorage::replaceWithAttributedString(ns::Range range, const text::AttributedString& replacement) {
    beginEditing();
    replaceCharacters(range, std::u16string_view(replacement.utf16()));
    const auto& runs = replacement.runs();
    for (size_t r = 0; r < runs.size() && replacement.length() > 0; ++r) {
        size_t start = runs[r].start;
        size_t end = r + 1 < runs.size() ? runs[r + 1].start : replacement.length();
        if (end > start) {
            setAttributes(runs[r].attributes, {range.location + start, end - start});
        }
    }
    endEditing();
}

void TextStorage::addAttributes(const text::Attributes& attributes, ns::Range range) {
    beginEditing();
    size_t end = std::min(length(), range.end());
    size_t i = std::min(range.location, end);
    while (i < end) {
        ns::Range run;
        text::Attributes merged = attributesAt(i, &run).merged(attributes);
        // Each run is merged separately, so attributes the new set lacks stay as each run had
        // them.
        size_t stop = std::max(i + 1, std::min(end, run.end()));
        setAttributes(merged, {i, stop - i});
        i = stop;
    }
    endEditing();
}

void TextStorage::append(const text::AttributedString& string) {
    replaceWithAttributedString({length(), 0}, string);
}

void TextStorage::edited(unsigned mask, ns::Range range, std::ptrdiff_t delta) {
    // Example: replacing {2, 3} with 5 units gives delta +2, newEnd 7 and pending {2, 5}.
    size_t newEnd = static_cast<size_t>(static_cast<std::ptrdiff_t>(range.end()) + delta);
    if (!m_pending) {
        m_pendingRange = {range.location, newEnd - range.location};
        m_pendingMask = mask;
        m_pendingDelta = delta;
        m_pending = true;
    } else {
        // The earlier edits' range, moved by this edit where it lies after it, joined to this one.
        size_t oldEnd = m_pendingRange.end();
        // Then deleting {3, 1}: oldEnd 7 lies after 3 and moves by -1 to 6, giving pending {2, 4}
        // and delta +1. An edit wholly after the pending range leaves oldEnd as it is.
        if (oldEnd > range.location) {
            oldEnd = static_cast<size_t>(std::max<std::ptrdiff_t>(
                static_cast<std::ptrdiff_t>(range.location), static_cast<std::ptrdiff_t>(oldEnd) + delta));
        }
        size_t start = std::min(m_pendingRange.location, range.location);
        size_t end = std::max(oldEnd, newEnd);
        m_pendingRange = {start, end - start};
        m_pendingMask |= mask;
        m_pendingDelta += delta;
    }
    processIfDone();
}

void TextStorage::endEditing() {
    // An unmatched endEditing does not take the depth below zero.
    if (m_editingDepth > 0) {
        --m_editingDepth;
    }
    processIfDone();
}

void TextStorage::processIfDone() {
    if (m_editingDepth > 0 || !m_pending) {
        return;
    }
    m_pending = false;
    m_editedMask = m_pendingMask;
    m_editedRange = m_pendingRange;
    m_changeInLength = m_pendingDelta;
    processEditing();
    // Iterates a copy so an observer may add or remove observers during its call; one removed
    // before its turn is skipped.
    auto observers = m_observers;
    for (TextStorageObserver* o : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end()) {
            o->textStorageDidProcessEditing(*this);
        }
    }
}

void TextStorage::addObserver(TextStorageObserver* observer) {
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
    }
}

void TextStorage::removeObserver(TextStorageObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

}  // namespace ui
