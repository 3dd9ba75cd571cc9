#pragma once

#include <compare>

namespace ui {

// NSIndexPath as tables and collections use it: a section and a row (an item in a collection).
struct IndexPath {
    int section = 0;
    int row = 0;

    static IndexPath forRow(int row, int section) { return {section, row}; }
    static IndexPath forItem(int item, int section) { return {section, item}; }
    int item() const { return row; }

    auto operator<=>(const IndexPath&) const = default;
};

}  // namespace ui
