#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/gfx/Image.h"

namespace ui {

// UITabBarItem: a controller's entry in the tab bar.
class TabBarItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const gfx::ImagePtr& image() const { return image_; }
    void setImage(gfx::ImagePtr image);
    const gfx::ImagePtr& selectedImage() const { return selectedImage_; }
    void setSelectedImage(gfx::ImagePtr image);
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> badge);
    int tag = 0;
    bool enabled = true;

    // Set by the tab bar that shows the item.
    std::function<void()> onChange_;

private:
    void changed() {
        if (onChange_)
            onChange_();
    }

    std::string title_;
    gfx::ImagePtr image_;
    gfx::ImagePtr selectedImage_;
    std::optional<std::string> badge_;
};

}  // namespace ui
