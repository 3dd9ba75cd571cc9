#pragma once

namespace ui {
class Storyboard;
}

// The reader's scenes: the page ("PageReadingController") and the chapter and bookmark list
// ("ChapterList").
void registerReaderScenes(ui::Storyboard& storyboard);
