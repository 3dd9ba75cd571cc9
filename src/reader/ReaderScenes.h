#pragma once

namespace ui {
class Storyboard;
}

// The reader's scenes: the page ("PageReadingController"), the chapter and bookmark list
// ("ChapterList") and the further reading settings ("readSettingTableViewController").
void registerReaderScenes(ui::Storyboard& storyboard);
