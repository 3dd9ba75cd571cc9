/*
 * Builds a cell's view stack: a content view filling the cell, an optional background view at the
 * bottom, and an optional selected background view just under the content view, shown only while
 * the cell is selected or highlighted. Each setter removes the old view, inserts the new one at
 * its place in the stack, refreshes the selection look and asks for layout, which sizes every
 * present view to the cell's bounds.
 */
#include "platform/ui/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell(const gfx::Rect& frame) : CollectionReusableView(frame) {
    // Sized to the frame at origin zero and resized with the cell through its mask.
    m_contentView = std::make_shared<View>(gfx::Rect{0, 0, frame.width(), frame.height()});
    m_contentView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(m_contentView);
}

void CollectionViewCell::setBackgroundView(ViewPtr view) {
    if (m_backgroundView) {
        m_backgroundView->removeFromSuperview();
    }
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        // Index 0 keeps the background below both the content view and any selected background.
        insertSubview(m_backgroundView, 0);
    }
    updateSelectionLook();
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(ViewPtr view) {
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->removeFromSuperview();
    }
    m_selectedBackgroundView = std::move(view);
    if (m_selectedBackgroundView) {
        // Just under the content view, so it lies above the background view whichever setter runs
        // first.
        insertSubviewBelow(m_selectedBackgroundView, m_contentView.get());
    }
    updateSelectionLook();
    setNeedsLayout();
}

void CollectionViewCell::setSelected(bool selected) {
    m_selected = selected;
    updateSelectionLook();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    updateSelectionLook();
}

void CollectionViewCell::updateSelectionLook() {
    if (m_selectedBackgroundView) {
        // With no selected background view, selection and highlight change nothing visible.
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    }
}

void CollectionViewCell::layoutSubviews() {
    gfx::Rect b{0, 0, bounds().width(), bounds().height()};
    m_contentView->setFrame(b);
    if (m_backgroundView) {
        m_backgroundView->setFrame(b);
    }
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->setFrame(b);
    }
}

}  // namespace ui
