/*
 * Defines the reader's colour styles. Nine fixed styles are built once into a list that lasts for
 * the life of the process. styleAtIndex looks a style up by index and replaces an out-of-range
 * index with kFallbackStyle. currentStyle reads that index from the user defaults under the same
 * key the page's status strip uses. Each style carries a page background and a text colour, plus
 * status and bottom colours in their L and V variants.
 */
#include "reader/SearchReaderStyle.h"

#include "core/Common.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"

SearchReaderStyle::SearchReaderStyle(gfx::Color backgroundColor,
                                     gfx::Color textColor,
                                     gfx::Color statusColorL,
                                     gfx::Color statusColorV,
                                     gfx::Color bottomColorL,
                                     gfx::Color bottomColorV) {
    // Each colour goes through its setter; the constructor does nothing else.
    setBackgroundColor(backgroundColor);
    setTextColor(textColor);
    setStatusColorL(statusColorL);
    setStatusColorV(statusColorV);
    setBottomColorL(bottomColorL);
    setBottomColorV(bottomColorV);
}

namespace {

// A style whose five page and status colours are one colour.
std::shared_ptr<SearchReaderStyle> plain(const gfx::Color& page, const gfx::Color& text) {
    return std::make_shared<SearchReaderStyle>(page, text, page, page, page, page);
}

gfx::Color parchment() {
    // A pattern colour that tiles the named image. It is called once for each of the parchment
    // style's five colour slots.
    return gfx::Color::withPatternImage(gfx::Image::named("yangpi"));
}

}  // namespace

const std::vector<std::shared_ptr<SearchReaderStyle>>& SearchReaderStyle::allStyles() {
    // The holder keeps the list for the life of the process; its own colours stay unset.
    static SearchReaderStyle& holder = []() -> SearchReaderStyle& {
        auto* h = new SearchReaderStyle();
        gfx::Color light(0.95, 0.95, 0.90, 1);
        std::vector<std::shared_ptr<SearchReaderStyle>> styles;
        // The push order is the stored index: 0 is the light style, 1 is parchment, and 2 to 8 are
        // built from colour strings.
        styles.push_back(plain(light, gfx::Color::black()));
        styles.push_back(std::make_shared<SearchReaderStyle>(parchment(), gfx::Color::black(), parchment(),
                                                             parchment(), parchment(), parchment()));
        styles.push_back(plain(Common::getColor("bbd6bf"), gfx::Color::black()));
        styles.push_back(plain(Common::getColor("c8d6e1"), gfx::Color(0.22, 0.06, 0.17, 1)));
        styles.push_back(plain(Common::getColor("d1c0d3"), gfx::Color::gray(0.12, 1)));
        styles.push_back(plain(Common::getColor("705c61"), Common::getColor("b7adaf")));
        styles.push_back(plain(Common::getColor("383330"), Common::getColor("a5a7a1")));
        styles.push_back(plain(Common::getColor("2d6039"), Common::getColor("abb3a9")));
        styles.push_back(plain(Common::getColor("1a3851"), Common::getColor("a9adb3")));
        h->setArrayAllStyles(std::move(styles));
        return *h;
    }();
    return holder.arrayAllStyles();
}

std::shared_ptr<SearchReaderStyle> SearchReaderStyle::styleAtIndex(int64_t index) {
    const auto& styles = allStyles();
    // With nine styles, for example, -1 or 9 becomes kFallbackStyle, which must itself be a valid
    // index.
    if (index < 0 || index >= static_cast<int64_t>(styles.size())) {
        index = kFallbackStyle;
    }
    return styles[static_cast<size_t>(index)];
}

std::shared_ptr<SearchReaderStyle> SearchReaderStyle::currentStyle() {
    // With nothing stored, the index the defaults return picks the style.
    return styleAtIndex(ns::UserDefaults::standard().integerForKey(settings_key::kReadingStyle));
}
