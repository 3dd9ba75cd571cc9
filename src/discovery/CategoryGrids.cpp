/*
 * Computes the layout metrics and fixed content of the category grids from the grid kind, the
 * screen size in points and the device idiom. metricsFor depends only on its arguments, and
 * currentMetrics feeds it the main screen and the current device. namesOf returns static lists
 * that live for the whole program. iconOf maps an index of those lists to an image name.
 */
#include "discovery/CategoryGrids.h"

#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

namespace category_grids {

namespace {

bool tallerThanRule(double height) {
    // Any height other than these three counts as taller, so a 736-point phone gets 91-point items
    // instead of 93.
    return height != 480 && height != 568 && height != 667;
}

}  // namespace

Metrics metricsFor(Grid grid, gfx::Size screen, bool pad) {
    Metrics m;
    if (grid == Grid::LeiDian || grid == Grid::YiSou) {
        m.insets = {5, 5, 5, 5};
        m.spacing = 5;
        // On a 375-wide phone each item is (375 - 30) / 2 = 172.5 by 48, so two fit on a row.
        m.item = pad ? gfx::Size{135.6, 50} : gfx::Size{(screen.width - 30) * 0.5, 48};
        return m;
    }
    // The screen rule of the index and the source-3 grid: three 93-point columns fill a
    // 667-point-high phone exactly with four equal gaps.
    if (pad) {
        m.insets = {10, 15, 15, 15};
        m.spacing = 15;
    } else if (screen.height == 667) {
        // On a 375-wide screen q is (375 - 279) / 4 = 24, and 3 × 93 + 4 × 24 = 375.
        const double q = (screen.width - 279) / 4;
        m.insets = {10, q, q, q};
        m.spacing = q;
    } else {
        m.insets = {10, 10, 10, 10};
        m.spacing = 10;
    }
    // This height is used only on phones; pads take their own heights below.
    const double height = grid == Grid::SouGou ? 145 : 53;
    if (pad) {
        m.item = {135.6, grid == Grid::SouGou ? 208.67 : 53};
    } else {
        m.item = {tallerThanRule(screen.height) ? 91.0 : 93.0, height};
    }
    return m;
}

Metrics currentMetrics(Grid grid) {
    const gfx::Rect bounds = ui::Screen::main().bounds();
    return metricsFor(grid, bounds.size, ui::Device::current().userInterfaceIdiom() == ns::Idiom::Pad);
}

const std::vector<std::string>& namesOf(Grid grid) {
    static const std::vector<std::string> leiDian{"玄幻",     "武侠",     "仙侠",     "都市",     "历史",
                                                  "军事",     "科幻",     "游戏",     "竞技",     "奇幻",
                                                  "灵异",     "乡土",     "同人",     "现代言情", "古代言情",
                                                  "玄幻言情", "青春校园", "悬疑灵异", "穿越架空", "耽美同人"};
    static const std::vector<std::string> yiSou{"玄幻", "武侠", "仙侠",   "都市", "历史", "军事",
                                                "科幻", "网游", "轻小说", "校园", "灵异", "名著",
                                                "剧情", "言情", "侦探",   "纪实", "其他"};
    static const std::vector<std::string> souGou{"玄幻", "青春", "穿越", "武侠", "仙侠", "历史", "军事",
                                                 "都市", "悬疑", "游戏", "竞技", "科幻", "灵异", "同人",
                                                 "网游", "校园", "经典", "畅销", "其他"};
    // ZhuiShuIndex has no fixed names, so it gets this empty list.
    static const std::vector<std::string> none;
    switch (grid) {
        case Grid::LeiDian:
            return leiDian;
        case Grid::YiSou:
            return yiSou;
        case Grid::SouGou:
            return souGou;
        case Grid::ZhuiShuIndex:
            break;
    }
    return none;
}

std::string iconOf(Grid grid, std::size_t index) {
    // For SouGou the name is 200 plus the index, so index 3 gives "203", while index 14 gives
    // "209".
    if (grid == Grid::SouGou) {
        // "游戏" and "网游" share one icon.
        return std::to_string(200 + (index == 14 ? 9 : index));
    }
    // LeiDian and YiSou both use this form, so the same index shows the same icon in both grids.
    return "s" + std::to_string(index);
}

}  // namespace category_grids
