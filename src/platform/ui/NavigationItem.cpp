/*
 * Stores what the navigation bar shows for one screen. Every setter stores its value and then
 * calls the single m_onChange callback, so a bar showing the item can update right away.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/View.h"

namespace ui {

// With no callback installed, changes are only stored.
void NavigationItem::changed() {
    if (m_onChange) {
        m_onChange();
    }
}

void NavigationItem::setTitle(std::string title) {
    m_title = std::move(title);
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    m_titleView = std::move(view);
    changed();
}

// A null item empties the left side, so leftBarButtonItem() then returns null and
// leftBarButtonItems() is empty.
void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item, bool) {
    m_left.clear();
    if (item) {
        m_left.push_back(std::move(item));
    }
    changed();
}

void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool) {
    m_left = std::move(items);
    changed();
}

// Like the left side: a null item clears the right list rather than storing a null entry.
void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item, bool) {
    m_right.clear();
    if (item) {
        m_right.push_back(std::move(item));
    }
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool) {
    m_right = std::move(items);
    changed();
}

void NavigationItem::setBackBarButtonItem(BarButtonItemPtr item) {
    m_back = std::move(item);
    changed();
}

// The value is stored and reported whatever it was before, so setting the same value still calls
// m_onChange.
void NavigationItem::setHidesBackButton(bool hides, bool) {
    m_hidesBackButton = hides;
    changed();
}

}  // namespace ui
