/*
 * Registers a factory for each discovery screen under its kSceneIdentifier. Storyboard
 * instantiation by identifier, as the category pager and grids do through mainStoryboard(), can
 * then build them. Every factory makes a fresh, default-constructed controller on each call.
 */
#include "discovery/DiscoveryScenes.h"

#include "discovery/BookBrowseTableViewController.h"
#include "discovery/BrowseLists.h"
#include "discovery/CateCollectionViewController.h"
#include "discovery/CateMainViewController.h"
#include "discovery/HuangTableViewController.h"
#include "discovery/SearchResultTableViewController.h"
#include "discovery/SearchViewController.h"
#include "discovery/ZhuiShuCateCollectionViewController.h"
#include "platform/ui/Storyboard.h"

namespace {

// Works for any screen type with a static kSceneIdentifier and a default constructor. It has the
// same effect as the explicit lambdas below.
template <class Screen>
void registerScene(ui::Storyboard& storyboard) {
    storyboard.registerScene(Screen::kSceneIdentifier, [] { return std::make_shared<Screen>(); });
}

}  // namespace

// This must run on the storyboard before any of these identifiers is instantiated.
// CateMainViewController relies on the ZhuiShu and CateCollection scenes, and
// CateCollectionViewController relies on BookInfoTableViewController.
void registerDiscoveryScenes(ui::Storyboard& storyboard) {
    storyboard.registerScene(SearchResultTableViewController::kSceneIdentifier,
                             [] { return std::make_shared<SearchResultTableViewController>(); });
    storyboard.registerScene(SearchViewController::kSceneIdentifier,
                             [] { return std::make_shared<SearchViewController>(); });
    registerScene<RankTableViewController>(storyboard);
    registerScene<HotSearchTableViewController>(storyboard);
    registerScene<ManRankTableViewController>(storyboard);
    registerScene<WoManRanlTableViewController>(storyboard);
    registerScene<ZhuiShuCateListTableViewController>(storyboard);
    registerScene<SouGouCateListTableViewController>(storyboard);
    registerScene<BookInfoTableViewController>(storyboard);
    registerScene<CateMainViewController>(storyboard);
    registerScene<ZhuiShuCateCollectionViewController>(storyboard);
    registerScene<CateCollectionViewController>(storyboard);
    storyboard.registerScene(BookBrowseTableViewController::kSceneIdentifier,
                             [] { return std::make_shared<BookBrowseTableViewController>(); });
    storyboard.registerScene(HuangTableViewController::kSceneIdentifier,
                             [] { return std::make_shared<HuangTableViewController>(); });
}
