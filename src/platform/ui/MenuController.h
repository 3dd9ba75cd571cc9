#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/ui/Touch.h"

namespace gfx {
class Context;
}

namespace ui {

class View;

// A responder that carries out edit-menu actions by name ("copy:", or its own such as "ciBa:").
class MenuActionTarget {
public:
    virtual ~MenuActionTarget() = default;
    virtual void performMenuAction(const std::string& action) = 0;
};

// UIMenuController: the one shared edit menu. It shows its items in a dark bar above (or, without
// room, below) a target rectangle in a view; the renderer draws it over every window. A touch on an
// item sends the item's action to the first responder when that responder answers
// canPerformAction for it and carries out menu actions; the menu then hides. A touch anywhere else
// hides the menu and goes on to the views.
class MenuController {
public:
    struct Item {
        std::string title;
        std::string action;
    };

    static MenuController& shared();

    void setMenuItems(std::vector<Item> items) { m_items = std::move(items); }
    const std::vector<Item>& menuItems() const { return m_items; }
    // The rectangle, in the view's coordinates, the menu points at (kept in screen coordinates).
    void setTargetRect(const gfx::Rect& rect, const View* view);
    const gfx::Rect& targetRect() const { return m_target; }

    bool isMenuVisible() const { return m_visible; }
    // Shown and hidden with a fade of kFadeDuration when animated.
    void setMenuVisible(bool visible, bool animated);

    // Where the bar and each item stand on the screen while the menu is visible.
    gfx::Rect menuFrame() const;
    std::vector<gfx::Rect> itemFrames() const;

    // Draws the menu in screen coordinates (the renderer calls it after the windows).
    void draw(gfx::Context& context) const;
    // Called by the shell and the headless driver with each touch event before the windows get it:
    // true when the menu took the touch.
    bool interceptTouch(const Event& event);

    // Hides the menu and forgets items and target (tests).
    void resetForTesting();

    static constexpr double kFadeDuration = 0.2;
    static constexpr double kBarHeight = 36;

private:
    double opacity() const;
    std::optional<std::size_t> itemAt(gfx::Point point) const;

    std::vector<Item> m_items;
    // The items of the menu as it was shown: changing the items later does not move a visible bar.
    std::vector<Item> m_shownItems;
    gfx::Rect m_target;
    bool m_visible = false;
    double m_changedAt = -1;
    bool m_animated = false;
    std::optional<std::size_t> m_pressed;
    bool m_swallowing = false;
};

}  // namespace ui
