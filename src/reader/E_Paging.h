#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/foundation/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/text/AttributedString.h"

// Cuts one chapter into the pages that fit the reader's text area for the current font, font size and
// line spacing, and answers the text of each page. Offsets and lengths are in UTF-16 units of
// `contentText`.
//
// The text is typeset in windows of at most 50,000 units, so that a framesetter never holds a whole
// long chapter; a page that runs into the end of a window is laid out again from its own start in
// the next window.
class E_Paging {
public:
    E_Paging() = default;

    void setContentText(const std::string& text);
    const std::string& contentText() const { return contentText_; }
    // The caller's font size; kept, not used (the layout reads the size from the settings).
    void setContentFont(uint64_t size) { contentFont_ = size; }
    uint64_t contentFont() const { return contentFont_; }
    void setTextRenderSize(gfx::Size size) { textRenderSize_ = size; }
    gfx::Size textRenderSize() const { return textRenderSize_; }
    // A property that nothing reads or writes.
    void setPageArry(ns::Value pages) { pageArry_ = std::move(pages); }
    const ns::Value& pageArry() const { return pageArry_; }

    const std::vector<uint64_t>& pageOffsets() const { return pageOffsets_; }

    // Computes the page starts for the current text, settings and render size.
    void paginate();
    uint64_t pageCount() const { return pageOffsets_.size(); }
    // The text of page i; "" past the last page.
    std::string stringOfPage(uint64_t i) const;
    // The range of page i; {NotFound, 0} past the last page.
    ns::Range rangeOfPage(uint64_t i) const;
    // The length of every page, in page order.
    std::vector<int64_t> pageCountNumber() const;
    // The text in the range, cut at the text's end; "" when the location is NotFound or not inside
    // the text.
    std::string subStringWithRange(ns::Range range) const;
    // The page attributes: the reader font at the size of "Corvanthe_Font_Size" and a justified
    // paragraph style with the line spacing of "Corvanthe_Font_Spacing". The argument is not used.
    text::Attributes stringAttrWithFont(uint64_t size) const;

    // The number of units per typesetting window.
    static constexpr size_t kWindowLength = 50000;

private:
    std::string contentText_;
    std::u16string text16_;
    uint64_t contentFont_ = 0;
    gfx::Size textRenderSize_;
    ns::Value pageArry_ = ns::Value::array();
    std::vector<uint64_t> pageOffsets_;
};
