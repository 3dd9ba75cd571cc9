#include "discovery/DiscoveryScenes.h"

#include "discovery/SearchResultTableViewController.h"
#include "discovery/SearchViewController.h"
#include "platform/ui/Storyboard.h"

void registerDiscoveryScenes(ui::Storyboard& storyboard) {
    storyboard.registerScene(SearchResultTableViewController::kSceneIdentifier,
                             [] { return std::make_shared<SearchResultTableViewController>(); });
    storyboard.registerScene(SearchViewController::kSceneIdentifier,
                             [] { return std::make_shared<SearchViewController>(); });
}
