/*
 * Registers a factory for each of the reader's three scenes with the storyboard. Each factory
 * makes a new controller owned by a shared_ptr every time its scene is instantiated.
 */
#include "reader/ReaderScenes.h"

#include "platform/ui/Storyboard.h"
#include "reader/ChapterListViewController.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReadSettingTableViewController.h"

void registerReaderScenes(ui::Storyboard& storyboard) {
    storyboard.registerScene("PageReadingController",
                             [] { return std::make_shared<PageReadingViewController>(); });
    storyboard.registerScene("ChapterList", [] { return std::make_shared<ChapterListViewController>(); });
    // This takes the controller's own identifier constant, so the scene name is spelled in one
    // place.
    storyboard.registerScene(ReadSettingTableViewController::kSceneIdentifier,
                             [] { return std::make_shared<ReadSettingTableViewController>(); });
}
