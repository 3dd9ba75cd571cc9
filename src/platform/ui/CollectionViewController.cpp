/*
 * Makes the controller's view a screen-sized collection view whose data source and delegate are
 * the controller itself, and clears the selection before it appears. Both accessors call view()
 * before returning m_collection, which loadView sets.
 */
#include "platform/ui/CollectionViewController.h"

#include "platform/ui/Screen.h"

namespace ui {

CollectionViewController::CollectionViewController(CollectionViewFlowLayoutPtr layout)
    : m_initialLayout(std::move(layout)) {}

void CollectionViewController::loadView() {
    m_collection = std::make_shared<CollectionView>(Screen::main().bounds(), m_initialLayout);
    m_collection->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Aliasing pointers share the controller's ownership while pointing at its data source and
    // delegate bases.
    auto self = sharedFromThis();
    m_collection->setDataSource(
        std::shared_ptr<CollectionViewDataSource>(self, static_cast<CollectionViewDataSource*>(this)));
    m_collection->setDelegate(
        std::shared_ptr<CollectionViewDelegate>(self, static_cast<CollectionViewDelegate*>(this)));
    setView(m_collection);
}

CollectionView& CollectionViewController::collectionView() {
    view();
    return *m_collection;
}

const CollectionViewPtr& CollectionViewController::collectionViewPtr() {
    view();
    return m_collection;
}

void CollectionViewController::viewWillAppear(bool animated) {
    if (!clearsSelectionOnViewWillAppear) {
        return;
    }
    // The selection is returned by value, so deselectItem can change the stored list while this
    // loop runs.
    for (auto& ip : m_collection->indexPathsForSelectedItems()) {
        m_collection->deselectItem(ip, animated);
    }
}

}  // namespace ui
