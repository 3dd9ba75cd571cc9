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

    const gfx::Color& backgroundColor() const { return backgroundColor_; }
    const gfx::Color& textColor() const { return textColor_; }
    const gfx::Color& statusColorV() const { return statusColorV_; }
    const gfx::Color& statusColorL() const { return statusColorL_; }
    const gfx::Color& bottomColorV() const { return bottomColorV_; }
    const gfx::Color& bottomColorL() const { return bottomColorL_; }
    const std::vector<std::shared_ptr<SearchReaderStyle>>& arrayAllStyles() const { return arrayAllStyles_; }

    void setBackgroundColor(const gfx::Color& c) { backgroundColor_ = c; }
    void setTextColor(const gfx::Color& c) { textColor_ = c; }
    void setStatusColorV(const gfx::Color& c) { statusColorV_ = c; }
    void setStatusColorL(const gfx::Color& c) { statusColorL_ = c; }
    void setBottomColorV(const gfx::Color& c) { bottomColorV_ = c; }
    void setBottomColorL(const gfx::Color& c) { bottomColorL_ = c; }
    void setArrayAllStyles(std::vector<std::shared_ptr<SearchReaderStyle>> styles) {
        arrayAllStyles_ = std::move(styles);
    }

    // Fallback index for a style index outside the list.
    static constexpr int64_t kFallbackStyle = 1;

private:
    gfx::Color backgroundColor_;
    gfx::Color textColor_;
    gfx::Color statusColorV_;
    gfx::Color statusColorL_;
    gfx::Color bottomColorV_;
    gfx::Color bottomColorL_;
    std::vector<std::shared_ptr<SearchReaderStyle>> arrayAllStyles_;
};
