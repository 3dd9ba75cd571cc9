#pragma once

namespace ui {
class Storyboard;
}

// The book detail screens of sources 3 to 6, each under its source's detail scene, and their
// catalogue screens.
void registerDetailScenes(ui::Storyboard& storyboard);
