#include "platform/ui/TabBarItem.h"

namespace ui {

void TabBarItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void TabBarItem::setImage(gfx::ImagePtr image) {
    image_ = std::move(image);
    changed();
}

void TabBarItem::setSelectedImage(gfx::ImagePtr image) {
    selectedImage_ = std::move(image);
    changed();
}

void TabBarItem::setBadgeValue(std::optional<std::string> badge) {
    badge_ = std::move(badge);
    changed();
}

}  // namespace ui
