/*
 * Each setter moves its new value into the item, then calls changed(), which runs m_onChange when
 * it is set so the tab bar showing the item can update.
 */
#include "platform/ui/TabBarItem.h"

namespace ui {

void TabBarItem::setTitle(std::string title) {
    m_title = std::move(title);
    changed();
}

void TabBarItem::setImage(gfx::ImagePtr image) {
    m_image = std::move(image);
    changed();
}

void TabBarItem::setSelectedImage(gfx::ImagePtr image) {
    m_selectedImage = std::move(image);
    changed();
}

void TabBarItem::setBadgeValue(std::optional<std::string> badge) {
    m_badge = std::move(badge);
    changed();
}

}  // namespace ui
