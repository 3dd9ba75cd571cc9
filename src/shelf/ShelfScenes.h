#pragma once

namespace ui {
class Storyboard;
}

// The shelf-order screen ("dLShowSettingTableViewController"). The shelf itself is the tab shell's
// first screen, registered with the shell.
void registerShelfScenes(ui::Storyboard& storyboard);
