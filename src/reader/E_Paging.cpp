#include "reader/E_Paging.h"

#include <algorithm>
#include <memory>

#include "platform/foundation/Strings.h"
#include "platform/text/CharacterClasses.h"
#include "platform/text/Frame.h"

void E_Paging::setContentText(const std::string& text) {
    m_contentText = text;
    m_text16 = ns::toUtf16(text);
}

void E_Paging::setContentText(std::u16string text) {
    m_contentText.reset();
    m_text16 = std::move(text);
}

const std::string& E_Paging::contentText() const {
    if (!m_contentText) {
        m_contentText = ns::fromUtf16(m_text16);
    }
    return *m_contentText;
}

const text::Attributes& E_Paging::stringAttrWithFont(uint64_t) const {
    return m_attributes;
}

void E_Paging::paginate() {
    m_pageOffsets.clear();
    const std::u16string& text = m_text16;
    const size_t total = text.size();
    const text::Attributes& attributes = m_attributes;
    const gfx::Rect path(0, 0, m_textRenderSize.width, m_textRenderSize.height);

    // A window starting at `start`; it ends before a surrogate pair rather than inside it.
    size_t windowLength = 0;
    std::unique_ptr<text::Framesetter> framesetter;
    auto openWindow = [&](size_t start) {
        windowLength = start < total ? std::min(kWindowLength, total - start) : 0;
        if (windowLength == kWindowLength && start + windowLength < total &&
            text::isHighSurrogate(text[start + windowLength - 1])) {
            --windowLength;
        }
        framesetter = std::make_unique<text::Framesetter>(
            text::AttributedString(text.substr(std::min(start, total), windowLength), attributes));
    };

    openWindow(0);
    size_t G = 0, L = 0;
    int Z = 0;
    while (true) {
        if (G == 0) {
            ++Z;
        } else {
            Z = 0;
        }
        if (Z > 1) {
            // Repeated passes at offset 0: the first frame showed nothing, or a first page would
            // fill a whole window. The chapter is then one page.
            if (m_pageOffsets.empty() || m_pageOffsets.back() != G) {
                m_pageOffsets.push_back(G);
            }
            break;
        }
        m_pageOffsets.push_back(G);
        text::Frame frame = framesetter->createFrame({L, 0}, path);
        ns::Range visible = frame.visibleStringRange();
        if (visible.location + visible.length != windowLength) {
            if (visible.length == 0 && G != 0) {
                // A frame that shows nothing cannot advance: the page at G runs to the end.
                break;
            }
            G += visible.length;
            L += visible.length;
            continue;
        }
        if (G + visible.length == total) {
            break;
        }
        if (L == 0 && G != 0) {
            // The page fills a window that already starts with it: another pass from the same start
            // would meet the same end. The window's text is the page.
            G += visible.length;
            openWindow(G);
            continue;
        }
        // The page was cut by the window's end: lay it out again from its own start.
        m_pageOffsets.pop_back();
        openWindow(G);
        L = 0;
    }
}

ns::Range E_Paging::rangeOfPage(uint64_t i) const {
    if (i >= m_pageOffsets.size()) {
        return {ns::NotFound, 0};
    }
    uint64_t start = std::min<uint64_t>(m_pageOffsets[i], m_text16.size());
    uint64_t end = i + 1 < m_pageOffsets.size() ? m_pageOffsets[i + 1] : m_text16.size();
    end = std::clamp<uint64_t>(end, start, m_text16.size());
    return {static_cast<size_t>(start), static_cast<size_t>(end - start)};
}

std::string E_Paging::stringOfPage(uint64_t i) const {
    ns::Range r = rangeOfPage(i);
    if (!r.found()) {
        return "";
    }
    return ns::fromUtf16(std::u16string_view(m_text16).substr(r.location, r.length));
}

std::vector<int64_t> E_Paging::pageCountNumber() const {
    std::vector<int64_t> lengths;
    lengths.reserve(m_pageOffsets.size());
    for (uint64_t i = 0; i < m_pageOffsets.size(); ++i) {
        lengths.push_back(static_cast<int64_t>(rangeOfPage(i).length));
    }
    return lengths;
}

std::string E_Paging::subStringWithRange(ns::Range range) const {
    if (range.location == ns::NotFound || range.location >= m_text16.size()) {
        return "";
    }
    size_t length = std::min(range.length, m_text16.size() - range.location);
    return ns::fromUtf16(std::u16string_view(m_text16).substr(range.location, length));
}
