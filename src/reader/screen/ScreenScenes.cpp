/*
 * Registers the reading screen's scene; each instantiation builds a new LookChapterViewController
 * under its scene identifier.
 */
#include "reader/screen/ScreenScenes.h"

#include "platform/ui/Storyboard.h"
#include "reader/screen/LookChapterViewController.h"

void registerScreenScenes(ui::Storyboard& storyboard) {
    storyboard.registerScene(LookChapterViewController::kSceneIdentifier,
                             [] { return std::make_shared<LookChapterViewController>(); });
}
