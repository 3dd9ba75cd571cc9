/*
 * Asks the screen for its tab bar controller and does nothing when it has none.
 */
#include "core/TabBars.h"

#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"

void setTabBarsHidden(const ui::ViewController& screen, bool hidden) {
    if (ui::TabBarController* tabs = screen.tabBarController()) {
        tabs->setTabBarsHidden(hidden);
    }
}
