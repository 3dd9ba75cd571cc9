#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class CollectionView;
class CollectionViewFlowLayout;

// The kinds of supplementary views a flow layout places.
inline const std::string kCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline const std::string kCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum class CollectionViewScrollDirection { Vertical, Horizontal };
enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom };

// UICollectionViewDataSource (held weakly).
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView& collection, int section) = 0;
    virtual CollectionViewCellPtr cellForItem(CollectionView& collection, const IndexPath& indexPath) = 0;
    // A header or footer (kind) of the section in indexPath; nothing shows none.
    virtual CollectionReusableViewPtr viewForSupplementaryElement(CollectionView&,
                                                                  const std::string& kind,
                                                                  const IndexPath& indexPath) {
        return nullptr;
    }
};

// UICollectionViewDelegate with UICollectionViewDelegateFlowLayout (held weakly). An empty optional
// means "not answered": the layout's own value is used.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<gfx::Size> sizeForItem(CollectionView&,
                                                 CollectionViewFlowLayout&,
                                                 const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<gfx::EdgeInsets> insetForSection(CollectionView&,
                                                           CollectionViewFlowLayout&,
                                                           int section) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacing(CollectionView&,
                                                     CollectionViewFlowLayout&,
                                                     int section) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacing(CollectionView&,
                                                          CollectionViewFlowLayout&,
                                                          int section) {
        return std::nullopt;
    }
    virtual std::optional<gfx::Size> referenceSizeForHeader(CollectionView&,
                                                            CollectionViewFlowLayout&,
                                                            int section) {
        return std::nullopt;
    }
    virtual std::optional<gfx::Size> referenceSizeForFooter(CollectionView&,
                                                            CollectionViewFlowLayout&,
                                                            int section) {
        return std::nullopt;
    }
    virtual bool shouldHighlightItem(CollectionView&, const IndexPath&) { return true; }
    virtual bool shouldSelectItem(CollectionView&, const IndexPath&) { return true; }
    virtual void didSelectItem(CollectionView&, const IndexPath&) {}
    virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
};

// UICollectionViewFlowLayout, vertical: each section is its header (the collection view's width by
// the reference height), its inset, its items in rows filled left to right with the minimum
// inter-item spacing (a row breaks when the next item would pass the right inset; items sit at the
// vertical centre of their row, which is as high as its highest item; an item wider than the room
// between the insets is centred on it), rows apart by the minimum
// line spacing, then its footer. Sizes come from the delegate when it answers, else from the
// layout's properties; they are asked again at every layout pass the collection view makes (after a
// reload, an item reload, a width change or invalidateLayout).
class CollectionViewFlowLayout {
public:
    CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::Vertical;
    gfx::Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    gfx::Size headerReferenceSize;
    gfx::Size footerReferenceSize;
    gfx::EdgeInsets sectionInset;

    // Computed by prepare() for a collection view.
    struct Section {
        gfx::Rect header;
        gfx::Rect footer;
        std::vector<gfx::Rect> items;
        double top = 0;
        double bottom = 0;
    };
    void prepare(CollectionView& collection);
    const std::vector<Section>& sections() const { return m_sections; }
    gfx::Size contentSize() const { return m_contentSize; }
    // The frame of an item or of a section's header or footer (content coordinates), with or
    // without a view showing it; nothing for an index path the layout does not hold.
    std::optional<gfx::Rect> frameForItem(const IndexPath& indexPath) const;
    std::optional<gfx::Rect> frameForSupplementary(const std::string& kind, int section) const;
    // The items whose frames meet the rectangle, in index order.
    std::vector<IndexPath> itemsInRect(const gfx::Rect& rect) const;

private:
    std::vector<Section> m_sections;
    gfx::Size m_contentSize;
};

using CollectionViewFlowLayoutPtr = std::shared_ptr<CollectionViewFlowLayout>;

// UICollectionView: items in sections placed by a flow layout inside a vertical scroll view. Cells
// and supplementary views are asked of the data source for what is on screen only and recycled by
// reuse identifier as they scroll away; a tap highlights an item and selects it, telling the
// delegate; reloadData asks everything again.
class CollectionView : public ScrollView {
public:
    // Factories of registered classes and storyboard prototypes; they get the frame the layout
    // gives (initWithFrame:).
    using CellFactory = std::function<CollectionViewCellPtr(const gfx::Rect&)>;
    using SupplementaryFactory = std::function<CollectionReusableViewPtr(const gfx::Rect&)>;

    explicit CollectionView(const gfx::Rect& frame = {}, CollectionViewFlowLayoutPtr layout = nullptr);
    ~CollectionView() override;

    const CollectionViewFlowLayoutPtr& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(CollectionViewFlowLayoutPtr layout);
    // The next layout pass asks every size again.
    void invalidateLayout();

    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return m_delegate.lock(); }

    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    // Kept for the accessibility tree; it changes nothing here.
    bool shouldGroupAccessibilityChildren = false;

    void reloadData();
    // Asks the data source again for these items' cells (and everyone for their sizes).
    void reloadItems(const std::vector<IndexPath>& indexPaths);

    int numberOfSections();
    int numberOfItemsInSection(int section);

    void registerCell(const std::string& identifier, CellFactory factory);
    void registerSupplementaryView(const std::string& kind,
                                   const std::string& identifier,
                                   SupplementaryFactory factory);
    // A recycled cell of the identifier, else a new one from its factory; nullptr when the
    // identifier is not registered.
    CollectionViewCellPtr dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);
    CollectionReusableViewPtr dequeueReusableSupplementaryView(const std::string& kind,
                                                               const std::string& identifier,
                                                               const IndexPath& indexPath);

    // The cell showing an item, when the item is on screen.
    CollectionViewCell* cellForItem(const IndexPath& indexPath);
    std::vector<CollectionViewCell*> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    // The item whose layout frame holds the point (content coordinates), on screen or not.
    std::optional<IndexPath> indexPathForItemAtPoint(gfx::Point point);
    // The supplementary view on screen for a section, if any.
    CollectionReusableView* supplementaryView(const std::string& kind, int section);
    // The layout frame of an item (content coordinates), whether a cell shows it or not.
    std::optional<gfx::Rect> frameForItem(const IndexPath& indexPath);

    std::vector<IndexPath> indexPathsForSelectedItems() const { return m_selected; }
    // Selects without telling the delegate, as UIKit does; nothing deselects all.
    void selectItem(std::optional<IndexPath> indexPath, bool animated, CollectionViewScrollPosition position);
    void deselectItem(const IndexPath& indexPath, bool animated);
    void scrollToItem(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    void boundsSizeDidChange(gfx::Size oldSize) override;
    // Scrolling brings other items on screen.
    void didScroll() override { setNeedsLayout(); }

private:
    using SupplementaryKey = std::pair<std::string, int>;  // kind, section

    void ensureLayout();
    void enqueueCell(const CollectionViewCellPtr& cell);
    void enqueueSupplementary(const std::string& kind, const CollectionReusableViewPtr& view);
    void selectFromTouch(const IndexPath& indexPath);
    // Where a view of this identifier is made or dequeued for an index path.
    gfx::Rect frameForNewView(const std::string* kind, const IndexPath& indexPath);

    CollectionViewFlowLayoutPtr m_layout;
    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegate> m_delegate;
    bool m_layoutValid = false;

    std::map<IndexPath, CollectionViewCellPtr> m_visible;
    std::map<SupplementaryKey, CollectionReusableViewPtr> m_visibleSupplementary;
    std::map<std::string, CellFactory> m_cellFactories;
    std::map<SupplementaryKey::first_type, std::map<std::string, SupplementaryFactory>>
        m_supplementaryFactories;
    std::map<std::string, std::vector<CollectionViewCellPtr>> m_cellReuse;
    std::map<SupplementaryKey::first_type, std::map<std::string, std::vector<CollectionReusableViewPtr>>>
        m_supplementaryReuse;
    std::vector<IndexPath> m_selected;
    std::optional<IndexPath> m_pressed;
};

using CollectionViewPtr = std::shared_ptr<CollectionView>;

}  // namespace ui
