/*
 * Wraps each attribute or character edit of the owned attributed string in beginEditing/endEditing
 * and reports it through edited, flagging character edits until processEditing clears the flag
 * before the base processing.
 */
#include "reader/TextStorage.h"

#include <algorithm>

#include "platform/gfx/Font.h"

const text::Attributes& TextStorage::attributesAt(size_t index, ns::Range* effectiveRange) const {
    return m_text.attributesAt(index, effectiveRange);
}

void TextStorage::setAttributes(const text::Attributes& attributes, ns::Range range) {
    beginEditing();
    m_text.setAttributes(attributes, range);
    edited(EditedAttributes, range, 0);
    endEditing();
}

void TextStorage::replaceCharacters(ns::Range range, std::u16string_view replacement) {
    // Clamps the range to the text: with length 10, range {12, 5} becomes {10, 0}, an insertion at
    // the end.
    range.location = std::min(range.location, m_text.length());
    range.length = std::min(range.length, m_text.length() - range.location);
    beginEditing();
    m_text.replaceCharacters(range, replacement);
    // The length change is the replacement size minus the replaced length, so 5 characters over 3
    // reports +2.
    edited(EditedCharacters | EditedAttributes, range,
           static_cast<std::ptrdiff_t>(replacement.size()) - static_cast<std::ptrdiff_t>(range.length));
    m_dynamicTextNeedsUpdate = true;
    endEditing();
}

void TextStorage::processEditing() {
    if (m_dynamicTextNeedsUpdate) {
        m_dynamicTextNeedsUpdate = false;
    }
    ui::TextStorage::processEditing();
}

std::string TextStorage::fontName() const {
    const std::vector<std::string> families = gfx::installedFamilyNames();
    return families.size() > 2 ? families[2] : std::string();
}
