#include "reader/ReaderScenes.h"

#include "platform/ui/Storyboard.h"
#include "reader/PageReadingViewController.h"

void registerReaderScenes(ui::Storyboard& storyboard) {
    storyboard.registerScene("PageReadingController",
                             [] { return std::make_shared<PageReadingViewController>(); });
}
