#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"

// What the category grids of the category pager show and how they are laid out: the source-5 index
// loaded from its service (male and female sections), the fixed grids of sources 6 and 4, and the
// source-3 grid, which nothing opens. The screens are CategoryGridViewController and its subclasses.
namespace category_grids {

enum class Grid { ZhuiShuIndex, LeiDian, YiSou, SouGou };

// Insets, spacing and item size of a grid on a screen (points) of a phone or a pad.
struct Metrics {
    gfx::EdgeInsets insets;
    double spacing = 0;
    gfx::Size item;
};
Metrics metricsFor(Grid grid, gfx::Size screen, bool pad);
// The same for the main screen and the current device.
Metrics currentMetrics(Grid grid);

// The fixed names of a grid, in index order, and the icon of an index.
const std::vector<std::string>& namesOf(Grid grid);
std::string iconOf(Grid grid, std::size_t index);

}  // namespace category_grids
