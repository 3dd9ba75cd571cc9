#include "reader/TextStorage.h"

#include <algorithm>

#include "platform/gfx/Font.h"

const text::Attributes& TextStorage::attributesAt(size_t index, ns::Range* effectiveRange) const {
    return text_.attributesAt(index, effectiveRange);
}

void TextStorage::setAttributes(const text::Attributes& attributes, ns::Range range) {
    beginEditing();
    text_.setAttributes(attributes, range);
    edited(EditedAttributes, range, 0);
    endEditing();
}

void TextStorage::replaceCharacters(ns::Range range, std::u16string_view replacement) {
    range.location = std::min(range.location, text_.length());
    range.length = std::min(range.length, text_.length() - range.location);
    beginEditing();
    text_.replaceCharacters(range, replacement);
    edited(EditedCharacters | EditedAttributes, range,
           static_cast<std::ptrdiff_t>(replacement.size()) - static_cast<std::ptrdiff_t>(range.length));
    dynamicTextNeedsUpdate_ = true;
    endEditing();
}

void TextStorage::processEditing() {
    if (dynamicTextNeedsUpdate_)
        dynamicTextNeedsUpdate_ = false;
    ui::TextStorage::processEditing();
}

std::string TextStorage::fontName() const {
    const std::vector<std::string> families = gfx::installedFamilyNames();
    return families.size() > 2 ? families[2] : std::string();
}
