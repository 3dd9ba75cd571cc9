/*
 * Styling helpers shared by the detail screen's cells: a placeholder cover made once on first use,
 * the cell font with a system-font fallback, a one-third grey, labels made in that font, cover
 * loading through the shared image loader, and a text key for comparing one draw's colours with
 * the last.
 */
#include "detail/DetailCellStyle.h"

#include "platform/foundation/Format.h"
#include "platform/kit/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

gfx::ImagePtr detailCoverPlaceholder() {
    // Made once on first use and shared by every caller.
    static const gfx::ImagePtr placeholder = gfx::Image::named("book_Cover");
    return placeholder;
}

namespace detail_cell_style {

namespace {

constexpr const char* kCellFont = "FZZhunYuan-M02S";

}  // namespace

gfx::Font cellFont(double size) {
    // Uses the named font when it can be loaded, otherwise the system font of the same size.
    return gfx::Font::named(kCellFont, size).value_or(gfx::Font::systemFont(size));
}

gfx::Color darkGray() {
    return gfx::Color::gray(1.0 / 3.0);
}

std::shared_ptr<ui::Label> makeLabel(double size, int lines) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(cellFont(size));
    label->setNumberOfLines(lines);
    return label;
}

void loadCover(ui::ImageView& view, const std::string& url) {
    kit::ImageLoader::shared().setImage(view, url, detailCoverPlaceholder());
}

std::string colourKey(const gfx::Color& c) {
    // Four channel values, each ending in a semicolon; equal colours give equal keys.
    return ns::format("%f,%f,%f,%f;", c.red, c.green, c.blue, c.alpha);
}

}  // namespace detail_cell_style
