/*
 * Draws and hit-tests a row of equal-width items spanning the bar's bounds. setItems hooks each
 * item's change callback to a redraw and unhooks the previous items; the destructor unhooks them
 * too, so dropped items no longer point at this bar. A tap only reports an index through
 * m_onSelect, and the selection changes only through setSelectedIndex. draw paints the background,
 * a top hairline and, for each item, a tinted icon, a title and an optional badge. titleLayout is
 * shared with drawnTexts, so the reported text rects match what is drawn.
 */
#include "platform/ui/TabBar.h"

#include <cairo.h>

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/ui/TextLayout.h"

namespace ui {

TabBarAppearance& TabBar::appearance() {
    static TabBarAppearance a;
    return a;
}

TabBar::TabBar(const gfx::Rect& frame) : View(frame) {
    // The appearance values are copied at construction, so later changes to the proxy don't reach
    // existing bars.
    const auto& a = appearance();
    if (a.tintColor) {
        setTintColor(*a.tintColor);
    }
    m_barTintColor = a.barTintColor;
    setOpaque(false);
}

TabBar::~TabBar() {
    for (auto* item : m_items) {
        item->m_onChange = nullptr;
    }
}

void TabBar::setItems(std::vector<TabBarItem*> items) {
    for (auto* item : m_items) {
        item->m_onChange = nullptr;
    }
    m_items = std::move(items);
    for (auto* item : m_items) {
        item->m_onChange = [this]() { setNeedsDisplay(); };
    }
    // A selection past the new end falls back to item 0, or to -1 when there are no items. An
    // index still in range is kept, even if it now names a different item.
    if (m_selected >= static_cast<int>(m_items.size())) {
        m_selected = m_items.empty() ? -1 : 0;
    }
    setNeedsDisplay();
}

void TabBar::setSelectedIndex(int index) {
    m_selected = index;
    setNeedsDisplay();
}

void TabBar::setBarTintColor(std::optional<gfx::Color> color) {
    m_barTintColor = std::move(color);
    setNeedsDisplay();
}

void TabBar::setHidden(bool hidden) {
    // Skipping unchanged values spares the superview a needless layout pass.
    if (hidden == isHidden()) {
        return;
    }
    View::setHidden(hidden);
    // The content above the bar follows its visibility.
    if (superview()) {
        superview()->setNeedsLayout();
    }
}

gfx::Rect TabBar::itemRect(size_t index) const {
    gfx::Rect b = bounds();
    if (m_items.empty()) {
        return {};
    }
    // The bounds are split evenly: 375 points across 5 items give 75-point slots, and item 2
    // starts at x = 150. The height is always kHeight, whatever the bounds height.
    double w = b.width() / m_items.size();
    return {b.x() + w * index, b.y(), w, kHeight};
}

int TabBar::indexAt(gfx::Point p) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (itemRect(i).contains(p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TabBar::touchesBegan(const TouchSet& touches, const Event&) {
    // The item under touch-down is remembered, and it must match the item at touch-up.
    m_pressed = touches.empty() ? -1 : indexAt(touches.front()->locationInView(this));
}

void TabBar::touchesEnded(const TouchSet& touches, const Event&) {
    if (touches.empty()) {
        return;
    }
    int index = indexAt(touches.front()->locationInView(this));
    // Nothing is sent if the finger ended on another item, ended off the bar, or the item is
    // disabled; the pressed index resets in every case.
    if (index >= 0 && index == m_pressed && m_items[static_cast<size_t>(index)]->enabled && m_onSelect) {
        m_onSelect(index);
    }
    m_pressed = -1;
}

void TabBar::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect b = bounds();
    context.setFillColor(m_barTintColor.value_or(gfx::Color::gray(0.97)));
    context.fillRect(b);
    context.setFillColor(gfx::Color(0, 0, 0, 0.3));
    context.fillRect({b.x(), b.y(), b.width(), 0.5});
    for (size_t i = 0; i < m_items.size(); ++i) {
        TabBarItem* item = m_items[i];
        gfx::Rect r = itemRect(i);
        bool selected = static_cast<int>(i) == m_selected;
        gfx::Color color = selected ? tintColor() : unselectedItemTintColor;
        gfx::ImagePtr image = selected && item->selectedImage() ? item->selectedImage() : item->image();
        if (image) {
            gfx::Size s = image->size();
            // Images are scaled down to fit 30 × 30 but never up. A 60 × 40 image gives k = 0.5,
            // so it draws at 30 × 20, 3 + 5 points below the item top. max(1, …) keeps a zero size
            // from dividing by zero.
            double k = std::min(1.0, std::min(30.0 / std::max(1.0, s.width), 30.0 / std::max(1.0, s.height)));
            gfx::Rect ir{r.midX() - s.width * k / 2, r.y() + 3 + (30 - s.height * k) / 2, s.width * k,
                         s.height * k};
            // Item images are templates: their shape in the item's colour. The colour is cut to the
            // shape in a layer no bigger than the icon (a mask clip would take a screen-sized one
            // per item, every frame).
            context.saveState();
            context.clipToRect(ir);
            cairo_t* cr = context.cairo();
            // The group isolates the compositing. The colour fill is cut to the image's alpha by
            // DestinationIn, and the result is then painted as the source within the clip.
            cairo_push_group(cr);
            context.setFillColor(color);
            context.fillRect(ir);
            context.setBlendMode(gfx::BlendMode::DestinationIn);
            context.drawImage(image, ir);
            context.setBlendMode(gfx::BlendMode::Normal);
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
            context.restoreState();
        }
        if (auto title = titleLayout(i)) {
            title->layout->draw(context, title->origin, color);
        }
        if (item->badgeValue()) {
            TextStyle style;
            style.font = gfx::Font::systemFont(12);
            style.color = gfx::Color::white();
            TextLayout layout(*item->badgeValue(), style, 0);
            // The badge is at least 18 wide, otherwise text width plus 10. For example, 20-point
            // text gives a 30-point pill with a 9-point radius, starting 6 points right of the
            // item's centre.
            double w = std::max(18.0, layout.size().width + 10);
            gfx::Rect br{r.midX() + 6, r.y() + 2, w, 18};
            context.setFillColor(gfx::Color(1, 0.23, 0.19));
            context.beginPath();
            context.addRoundedRect(br, 9);
            context.fillPath();
            layout.draw(context,
                        {br.x() + (w - layout.size().width) / 2, br.y() + (18 - layout.size().height) / 2});
        }
    }
}

std::optional<TabBar::TitleLayout> TabBar::titleLayout(size_t index) const {
    TabBarItem* item = m_items[index];
    if (item->title().empty()) {
        return std::nullopt;
    }
    gfx::Rect r = itemRect(index);
    bool selected = static_cast<int>(index) == m_selected;
    // Mirrors draw's choice of image, so the title's font size and position match whether an icon
    // is shown.
    bool image = (selected && item->selectedImage()) || item->image();
    TextStyle style;
    style.font = gfx::Font::systemFont(image ? 10 : 13);
    style.alignment = TextAlignment::Center;
    auto layout = std::make_shared<TextLayout>(item->title(), style, r.width());
    // Below the image, or in the middle without one.
    double y = image ? r.y() + 34 : r.y() + (kHeight - layout->size().height) / 2;
    return TitleLayout{layout, {r.x(), y}};
}

std::vector<DrawnText> TabBar::drawnTexts() const {
    std::vector<DrawnText> texts;
    for (size_t i = 0; i < m_items.size(); ++i) {
        auto title = titleLayout(i);
        // Titles whose ink rect is empty are not reported.
        if (!title || title->layout->inkRect().isEmpty()) {
            continue;
        }
        gfx::Color color = static_cast<int>(i) == m_selected ? tintColor() : unselectedItemTintColor;
        texts.push_back({m_items[i]->title(),
                         title->layout->inkRect().offsetBy(title->origin.x, title->origin.y), color,
                         title->layout->isTruncated()});
    }
    return texts;
}

std::optional<gfx::Rect> TabBar::rectOfText(const std::string& text) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->title() == text) {
            // Returns the whole item slot, not the title's ink rect; the first item with that
            // title wins.
            return itemRect(i);
        }
    }
    return std::nullopt;
}

}  // namespace ui
