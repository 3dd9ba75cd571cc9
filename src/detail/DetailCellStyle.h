#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The placeholder every cover shows until its image arrives.
gfx::ImagePtr detailCoverPlaceholder();

// The look the detail screen's cells share: their font and grey, labels made in them, the covers'
// loading, and the key by which a cell tells whether a drawing would change its styling.
namespace detail_cell_style {

gfx::Font cellFont(double size);
gfx::Color darkGray();
// A label in the cells' font of `size` points, of `lines` lines (0: as many as it needs).
std::shared_ptr<ui::Label> makeLabel(double size, int lines = 1);
// Fills the cover from its address with the placeholder first; a reused cell that is asked for
// another book drops the answer of the earlier one.
void loadCover(ui::ImageView& view, const std::string& url);
// A text to compare the styling inputs of one draw with those of the last.
std::string colourKey(const gfx::Color& c);

}  // namespace detail_cell_style
