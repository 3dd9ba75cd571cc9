#include "platform/ui/TextStorage.h"

#include <algorithm>

namespace ui {

void TextStorage::replaceCharacters(ns::Range range, std::u16string_view replacement) {
    range.location = std::min(range.location, text_.length());
    range.length = std::min(range.length, text_.length() - range.location);
    text_.replaceCharacters(range, replacement);
    edited(EditedCharacters | EditedAttributes, range,
           static_cast<std::ptrdiff_t>(replacement.size()) - static_cast<std::ptrdiff_t>(range.length));
}

void TextStorage::setAttributes(const text::Attributes& attributes, ns::Range range) {
    text_.setAttributes(attributes, range);
    edited(EditedAttributes, range, 0);
}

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

void TextStorage::replaceWithAttributedString(ns::Range range, const text::AttributedString& replacement) {
    beginEditing();
    replaceCharacters(range, std::u16string_view(replacement.utf16()));
    const auto& runs = replacement.runs();
    for (size_t r = 0; r < runs.size() && replacement.length() > 0; ++r) {
        size_t start = runs[r].start;
        size_t end = r + 1 < runs.size() ? runs[r + 1].start : replacement.length();
        if (end > start)
            setAttributes(runs[r].attributes, {range.location + start, end - start});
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
    size_t newEnd = static_cast<size_t>(static_cast<std::ptrdiff_t>(range.end()) + delta);
    if (!pending_) {
        pendingRange_ = {range.location, newEnd - range.location};
        pendingMask_ = mask;
        pendingDelta_ = delta;
        pending_ = true;
    } else {
        // The earlier edits' range, moved by this edit where it lies after it, joined to this one.
        size_t oldEnd = pendingRange_.end();
        if (oldEnd > range.location)
            oldEnd = static_cast<size_t>(std::max<std::ptrdiff_t>(
                static_cast<std::ptrdiff_t>(range.location), static_cast<std::ptrdiff_t>(oldEnd) + delta));
        size_t start = std::min(pendingRange_.location, range.location);
        size_t end = std::max(oldEnd, newEnd);
        pendingRange_ = {start, end - start};
        pendingMask_ |= mask;
        pendingDelta_ += delta;
    }
    processIfDone();
}

void TextStorage::endEditing() {
    if (editingDepth_ > 0)
        --editingDepth_;
    processIfDone();
}

void TextStorage::processIfDone() {
    if (editingDepth_ > 0 || !pending_)
        return;
    pending_ = false;
    editedMask_ = pendingMask_;
    editedRange_ = pendingRange_;
    changeInLength_ = pendingDelta_;
    processEditing();
    auto observers = observers_;
    for (TextStorageObserver* o : observers) {
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->textStorageDidProcessEditing(*this);
    }
}

void TextStorage::addObserver(TextStorageObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TextStorage::removeObserver(TextStorageObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace ui
