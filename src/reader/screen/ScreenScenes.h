#pragma once

namespace ui {
class Storyboard;
}

// The reading screen ("lookChapterViewController").
void registerScreenScenes(ui::Storyboard& storyboard);
