#pragma once

namespace ui {
class ViewController;
}

// Hides or shows the tab bars of the tab controller `screen` stands in, if any (a screen pushed
// over the tabs takes the whole window).
void setTabBarsHidden(const ui::ViewController& screen, bool hidden);
