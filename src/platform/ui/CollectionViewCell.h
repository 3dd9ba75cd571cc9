#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

// UICollectionReusableView: a view a collection view hands out again (headers, footers and, as
// the base of cells, items). The collection view sets its reuse identifier when it makes it.
class CollectionReusableView : public View {
public:
    explicit CollectionReusableView(const gfx::Rect& frame = {}) : View(frame) {}

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Called before the collection view hands the view out again.
    virtual void prepareForReuse() {}

    // Set by the collection view for views made by a registered factory.
    void setReuseIdentifier_(std::string identifier) { m_reuseIdentifier = std::move(identifier); }

private:
    std::string m_reuseIdentifier;
};

// UICollectionViewCell: an item of a collection view. Its content view holds what a prototype puts
// there; the background view (when set) lies below it, and the selected background view replaces
// it while the cell is highlighted or selected.
class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(const gfx::Rect& frame = {});

    View& contentView() { return *m_contentView; }
    const ViewPtr& contentViewPtr() const { return m_contentView; }

    const ViewPtr& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(ViewPtr view);
    const ViewPtr& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(ViewPtr view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);

    void layoutSubviews() override;

private:
    void updateSelectionLook();

    ViewPtr m_contentView;
    ViewPtr m_backgroundView;
    ViewPtr m_selectedBackgroundView;
    bool m_selected = false;
    bool m_highlighted = false;
};

using CollectionReusableViewPtr = std::shared_ptr<CollectionReusableView>;
using CollectionViewCellPtr = std::shared_ptr<CollectionViewCell>;

}  // namespace ui
