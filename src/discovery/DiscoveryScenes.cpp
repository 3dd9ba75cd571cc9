#include "discovery/DiscoveryScenes.h"

#include "discovery/BookBrowseTableViewController.h"
#include "discovery/HuangTableViewController.h"
#include "discovery/SearchResultTableViewController.h"
#include "discovery/SearchViewController.h"
#include "platform/ui/Storyboard.h"

void registerDiscoveryScenes(ui::Storyboard& storyboard) {
    storyboard.registerScene(SearchResultTableViewController::kSceneIdentifier,
                             [] { return std::make_shared<SearchResultTableViewController>(); });
    storyboard.registerScene(SearchViewController::kSceneIdentifier,
                             [] { return std::make_shared<SearchViewController>(); });
    storyboard.registerScene(BookBrowseTableViewController::kSceneIdentifier,
                             [] { return std::make_shared<BookBrowseTableViewController>(); });
    storyboard.registerScene(HuangTableViewController::kSceneIdentifier,
                             [] { return std::make_shared<HuangTableViewController>(); });
}
