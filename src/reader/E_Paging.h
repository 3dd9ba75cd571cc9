#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/foundation/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/text/AttributedString.h"

// Cuts one chapter into the pages that fit the reader's text area for the font, font size and line
// spacing its caller gives (the reading screen takes them from the settings, see ReaderSettings.h),
// and answers the text of each page. Offsets and lengths are in UTF-16 units of `contentText`.
//
// The text is typeset in windows of at most 50,000 units, so that a framesetter never holds a whole
// long chapter; a page that runs into the end of a window is laid out again from its own start in
// the next window.
class E_Paging {
public:
    E_Paging() = default;

    void setContentText(const std::string& text);
    // The same text already in UTF-16 (what the chapter-text step gives): taken as it is.
    void setContentText(std::u16string text);
    const std::string& contentText() const;
    // The page attributes the text is laid out with: font, size and line spacing. Set them before
    // paginate().
    void setTextAttributes(text::Attributes attributes) { m_attributes = std::move(attributes); }
    // The caller's font size; kept, not used (the layout takes the size from the text attributes).
    void setContentFont(uint64_t size) { m_contentFont = size; }
    uint64_t contentFont() const { return m_contentFont; }
    void setTextRenderSize(gfx::Size size) { m_textRenderSize = size; }
    gfx::Size textRenderSize() const { return m_textRenderSize; }
    // A property that nothing reads or writes.
    void setPageArry(ns::Value pages) { m_pageArry = std::move(pages); }
    const ns::Value& pageArry() const { return m_pageArry; }

    const std::vector<uint64_t>& pageOffsets() const { return m_pageOffsets; }

    // Computes the page starts for the current text, settings and render size.
    void paginate();
    uint64_t pageCount() const { return m_pageOffsets.size(); }
    // The text of page i; "" past the last page.
    std::string stringOfPage(uint64_t i) const;
    // The range of page i; {NotFound, 0} past the last page.
    ns::Range rangeOfPage(uint64_t i) const;
    // The length of every page, in page order.
    std::vector<int64_t> pageCountNumber() const;
    // The text in the range, cut at the text's end; "" when the location is NotFound or not inside
    // the text.
    std::string subStringWithRange(ns::Range range) const;
    // The page attributes given by setTextAttributes(). The argument is not used.
    const text::Attributes& stringAttrWithFont(uint64_t size) const;

    // The number of units per typesetting window.
    static constexpr size_t kWindowLength = 50000;

private:
    // Made from m_text16 when first asked for, when the text came in UTF-16.
    mutable std::optional<std::string> m_contentText;
    std::u16string m_text16;
    text::Attributes m_attributes;
    uint64_t m_contentFont = 0;
    gfx::Size m_textRenderSize;
    ns::Value m_pageArry = ns::Value::array();
    std::vector<uint64_t> m_pageOffsets;
};
