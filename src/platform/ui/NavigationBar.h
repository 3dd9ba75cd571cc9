#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextAttributes.h"
#include "platform/ui/View.h"

namespace ui {

enum class BarStyle { Default, Black };

// The appearance defaults new bars start from (UINavigationBar's appearance proxy).
struct NavigationBarAppearance {
    std::optional<gfx::Color> barTintColor;
    std::optional<gfx::Color> tintColor;
    TextAttributes titleTextAttributes;
    gfx::ImagePtr backgroundImage;
};

// UINavigationBar: the bar at the top of a navigation stack. It shows the top navigation item:
// the back button (to the previous item) or the left items, the title or title view in the middle,
// the right items. Its background fills the status bar strip above it too.
class NavigationBar : public View {
public:
    explicit NavigationBar(const gfx::Rect& frame = {});
    ~NavigationBar() override;

    static NavigationBarAppearance& appearance();
    static constexpr double kHeight = 44;

    const std::optional<gfx::Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<gfx::Color> color);
    const TextAttributes& titleTextAttributes() const { return m_titleAttributes; }
    void setTitleTextAttributes(TextAttributes attributes);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);
    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);
    const gfx::ImagePtr& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(gfx::ImagePtr image);
    void setShadowImage(gfx::ImagePtr image);

    // The stack of items, bottom first (the navigation controller keeps it in step).
    void setItems(std::vector<NavigationItem*> items);
    NavigationItem* topItem() const { return m_items.empty() ? nullptr : m_items.back(); }
    NavigationItem* backItem() const { return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2]; }
    // Called when the back button is tapped.
    std::function<void()> m_onBack;

    // The views showing the top item (for tests): the title label, the back button, the buttons
    // made for the left and right items.
    const LabelPtr& titleLabel() const { return m_titleLabel; }
    const ButtonPtr& backButton() const { return m_backButton; }
    const std::vector<ButtonPtr>& itemButtons() const { return m_itemButtons; }

    // The title colour and font in effect.
    gfx::Color effectiveTitleColor() const;
    gfx::Font effectiveTitleFont() const;
    // The background colour in effect.
    gfx::Color effectiveBarColor() const;

    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    // A bar button answers taps over at least kMinimumTouchSize × kMinimumTouchSize points, whatever
    // it shows (a title, "返回", the back chevron alone): a tap on the bar beside one that draws less
    // reaches the nearest whose area it is in, its frame grown about its middle and kept within the
    // bar. What the buttons draw stays where it is.
    View* hitTest(gfx::Point point, const Event* event) override;
    static constexpr double kMinimumTouchSize = 44;
    void tintColorDidChange() override;
    gfx::Size sizeThatFits(gfx::Size size) const override { return {size.width, kHeight}; }

private:
    void itemsChanged();
    void rebuild();
    // The view showing an item: its custom view, or a button made once and kept up to date, so that
    // a change of title never replaces a button under a finger.
    ViewPtr viewForItem(const BarButtonItemPtr& item);
    void refreshButton(Button& button, const BarButtonItem& item);
    // Shows `title` on the back button and sizes the button to it.
    void setBackTitle(const std::string& title);
    // Shortens the back button's title until the title fits centred (the items right of it end at
    // `right`) and stands clear of the back title.
    void fitBackTitle(double barWidth, double right, double titleWidth);

    std::vector<NavigationItem*> m_items;
    std::optional<gfx::Color> m_barTintColor;
    TextAttributes m_titleAttributes;
    bool m_translucent = false;
    BarStyle m_barStyle = BarStyle::Default;
    gfx::ImagePtr m_backgroundImage;
    gfx::ImagePtr m_shadowImage;
    bool m_dirty = true;
    LabelPtr m_titleLabel;
    ButtonPtr m_backButton;
    // The back button's title when there is room: the previous item's.
    std::string m_backTitle;
    std::vector<ButtonPtr> m_itemButtons;
    std::map<const BarButtonItem*, ButtonPtr> m_buttonsByItem;
    // Items this bar listens to (their m_onChange points here until the bar goes).
    std::vector<std::weak_ptr<BarButtonItem>> m_observed;
    std::vector<ViewPtr> m_leftViews;
    std::vector<ViewPtr> m_rightViews;
    ViewPtr m_titleView;
};

using NavigationBarPtr = std::shared_ptr<NavigationBar>;

}  // namespace ui
