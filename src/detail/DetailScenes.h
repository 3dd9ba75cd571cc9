#pragma once

namespace ui {
class Storyboard;
}

// The book detail screens of sources 3 to 6, each under its source's detail scene, their
// catalogue screens and the change-of-source list.
void registerDetailScenes(ui::Storyboard& storyboard);
