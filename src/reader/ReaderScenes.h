#pragma once

namespace ui {
class Storyboard;
}

// The reader's scenes: the page ("PageReadingController").
void registerReaderScenes(ui::Storyboard& storyboard);
