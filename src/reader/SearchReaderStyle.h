#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Color.h"

// One colour style of the reader: text colour, page colour and status-area colour, each for portrait
// (V) and for landscape on a pad (L). The nine built-in styles are made once and shared; the
// reading screen may recolour them in place.
class SearchReaderStyle {
public:
    SearchReaderStyle() = default;
    SearchReaderStyle(gfx::Color backgroundColor,
                      gfx::Color textColor,
                      gfx::Color statusColorL,
                      gfx::Color statusColorV,
                      gfx::Color bottomColorL,
                      gfx::Color bottomColorV);

    // The nine built-in styles, built on the first call; every call returns the same list of the
    // same objects.
    static const std::vector<std::shared_ptr<SearchReaderStyle>>& allStyles();
    // The built-in style for an index from the settings: an index outside 0...8 gives style 1.
    static std::shared_ptr<SearchReaderStyle> styleAtIndex(int64_t index);
    // The style chosen in "Corvanthe_readmodeal" (read as an integer), as styleAtIndex gives it.
    static std::shared_ptr<SearchReaderStyle> currentStyle();

    const gfx::Color& backgroundColor() const { return m_backgroundColor; }
    const gfx::Color& textColor() const { return m_textColor; }
    const gfx::Color& statusColorV() const { return m_statusColorV; }
    const gfx::Color& statusColorL() const { return m_statusColorL; }
    const gfx::Color& bottomColorV() const { return m_bottomColorV; }
    const gfx::Color& bottomColorL() const { return m_bottomColorL; }
    const std::vector<std::shared_ptr<SearchReaderStyle>>& arrayAllStyles() const { return m_arrayAllStyles; }

    void setBackgroundColor(const gfx::Color& c) { m_backgroundColor = c; }
    void setTextColor(const gfx::Color& c) { m_textColor = c; }
    void setStatusColorV(const gfx::Color& c) { m_statusColorV = c; }
    void setStatusColorL(const gfx::Color& c) { m_statusColorL = c; }
    void setBottomColorV(const gfx::Color& c) { m_bottomColorV = c; }
    void setBottomColorL(const gfx::Color& c) { m_bottomColorL = c; }
    void setArrayAllStyles(std::vector<std::shared_ptr<SearchReaderStyle>> styles) {
        m_arrayAllStyles = std::move(styles);
    }

    // Fallback index for a style index outside the list.
    static constexpr int64_t kFallbackStyle = 1;

private:
    gfx::Color m_backgroundColor;
    gfx::Color m_textColor;
    gfx::Color m_statusColorV;
    gfx::Color m_statusColorL;
    gfx::Color m_bottomColorV;
    gfx::Color m_bottomColorL;
    std::vector<std::shared_ptr<SearchReaderStyle>> m_arrayAllStyles;
};
