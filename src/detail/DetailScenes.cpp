/*
 * Registers storyboard factories for the detail screen and the catalogue screen of each of the
 * four detail sources, then for the WebSearch catalogue, the book detail screen and the
 * change-of-source list. Each factory builds a fresh shared screen on every call.
 */
#include "detail/DetailScenes.h"

#include <string>

#include "detail/BookDetailViewController.h"
#include "detail/ChangeBookSourceTableViewController.h"
#include "detail/DetailAddresses.h"
#include "detail/DetailCollectionViewController.h"
#include "detail/MuLuTableViewController.h"
#include "platform/ui/Storyboard.h"
#include "sources/requests/SourceTable.h"

namespace {

template <class Screen>
void registerMember(ui::Storyboard& storyboard, BookSource source) {
    // The detail scene name comes from the source table and the catalogue scene from the source's
    // addresses, so both names of a pair follow the same BookSource.
    storyboard.registerScene(std::string(sourceInfo(source).detailScene),
                             [] { return std::make_shared<Screen>(); });
    storyboard.registerScene(detailAddresses(source).catalogueScene,
                             [source] { return std::make_shared<MuLuTableViewController>(source); });
}

}  // namespace

void registerDetailScenes(ui::Storyboard& storyboard) {
    registerMember<SouGouDetailCollectionViewController>(storyboard, BookSource::SouGou);
    registerMember<YiSouDetailCollectionViewController>(storyboard, BookSource::YiSou);
    registerMember<ZhuiShuDetailCollectionViewController>(storyboard, BookSource::ZhuiShu);
    registerMember<LeiDianDetailCollectionViewController>(storyboard, BookSource::LeiDian);
    // WebSearch gets only a catalogue screen here, registered under a fixed identifier rather than
    // one taken from its addresses.
    storyboard.registerScene(MuLuTableViewController::kSourceOneScene,
                             [] { return std::make_shared<MuLuTableViewController>(BookSource::WebSearch); });
    storyboard.registerScene(BookDetailViewController::kSceneIdentifier,
                             [] { return std::make_shared<BookDetailViewController>(); });
    storyboard.registerScene(ChangeBookSourceTableViewController::kSceneIdentifier,
                             [] { return std::make_shared<ChangeBookSourceTableViewController>(); });
}
