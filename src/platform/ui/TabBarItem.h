#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/gfx/Image.h"

namespace ui {

// UITabBarItem: a controller's entry in the tab bar.
class TabBarItem {
public:
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const gfx::ImagePtr& image() const { return m_image; }
    void setImage(gfx::ImagePtr image);
    const gfx::ImagePtr& selectedImage() const { return m_selectedImage; }
    void setSelectedImage(gfx::ImagePtr image);
    const std::optional<std::string>& badgeValue() const { return m_badge; }
    void setBadgeValue(std::optional<std::string> badge);
    int tag = 0;
    bool enabled = true;

    // Set by the tab bar that shows the item.
    std::function<void()> m_onChange;

private:
    void changed() {
        if (m_onChange) {
            m_onChange();
        }
    }

    std::string m_title;
    gfx::ImagePtr m_image;
    gfx::ImagePtr m_selectedImage;
    std::optional<std::string> m_badge;
};

}  // namespace ui
