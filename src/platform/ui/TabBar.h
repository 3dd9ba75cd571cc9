#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

// The appearance defaults new tab bars start from (UITabBar's appearance proxy).
struct TabBarAppearance {
    std::optional<gfx::Color> tintColor;
    std::optional<gfx::Color> barTintColor;
};

// UITabBar: a row of items along the bottom; the selected one is drawn in the tint colour, the
// others in grey. Tapping an item asks m_onSelect to select it.
class TabBar : public View {
public:
    explicit TabBar(const gfx::Rect& frame = {});
    ~TabBar() override;

    static TabBarAppearance& appearance();
    static constexpr double kHeight = 49;

    void setItems(std::vector<TabBarItem*> items);
    const std::vector<TabBarItem*>& items() const { return m_items; }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    const std::optional<gfx::Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<gfx::Color> color);
    gfx::Color unselectedItemTintColor = gfx::Color::gray(0.57);

    // The rectangle of item i (bounds coordinates).
    gfx::Rect itemRect(size_t index) const;

    std::function<void(int index)> m_onSelect;

    void setHidden(bool hidden) override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet&, const Event&) override { m_pressed = -1; }
    std::optional<gfx::Rect> rectOfText(const std::string& text) const override;
    std::vector<DrawnText> drawnTexts() const override;
    gfx::Size sizeThatFits(gfx::Size size) const override { return {size.width, kHeight}; }

private:
    int indexAt(gfx::Point p) const;
    // An item's title laid out, and where draw() puts its top-left.
    struct TitleLayout {
        std::shared_ptr<TextLayout> layout;
        gfx::Point origin;
    };
    std::optional<TitleLayout> titleLayout(size_t index) const;

    std::vector<TabBarItem*> m_items;
    int m_selected = -1;
    int m_pressed = -1;
    std::optional<gfx::Color> m_barTintColor;
};

using TabBarPtr = std::shared_ptr<TabBar>;

}  // namespace ui
