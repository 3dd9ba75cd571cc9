/*
 * Registers the four settings screens with the storyboard, each identifier mapped to a factory
 * that builds a fresh controller on every instantiation. The identifiers must match the strings
 * the settings menu pushes, such as "themeSettingTableViewController" and "aBoutViewController".
 */
#include "settings/SettingsScenes.h"

#include "platform/ui/Storyboard.h"
#include "settings/ABoutViewController.h"
#include "settings/MoreSettingTableViewController.h"
#include "settings/ThemeSettingTableViewController.h"
#include "settings/UpdateBackTableViewController.h"

void registerSettingsScenes(ui::Storyboard& storyboard) {
    storyboard.registerScene("moreSettingTableViewController",
                             [] { return std::make_shared<MoreSettingTableViewController>(); });
    storyboard.registerScene("themeSettingTableViewController",
                             [] { return std::make_shared<ThemeSettingTableViewController>(); });
    storyboard.registerScene("updateBackTableViewController",
                             [] { return std::make_shared<UpdateBackTableViewController>(); });
    storyboard.registerScene("aBoutViewController", [] { return std::make_shared<ABoutViewController>(); });
}
