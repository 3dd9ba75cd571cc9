/*
 * Registers the shelf-order settings screen with the storyboard, building a new instance each time
 * the scene is requested.
 */
#include "shelf/ShelfScenes.h"

#include "platform/ui/Storyboard.h"
#include "shelf/DLShowSettingTableViewController.h"

void registerShelfScenes(ui::Storyboard& storyboard) {
    storyboard.registerScene("dLShowSettingTableViewController",
                             [] { return std::make_shared<DLShowSettingTableViewController>(); });
}
