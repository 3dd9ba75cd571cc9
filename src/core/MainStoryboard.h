#pragma once

#include "platform/ui/Storyboard.h"

// The main storyboard, "Main". Its scenes are factories that build each screen with its outlets and
// prototype cells; every area of screens registers the scenes it owns through a function of its own
// (declared in that area's Scenes header), and the application registers them all at start-up. A
// scene nobody has registered answers nullptr, and the screens that ask for one carry on without it.
inline ui::Storyboard& mainStoryboard() {
    return ui::Storyboard::named("Main");
}
