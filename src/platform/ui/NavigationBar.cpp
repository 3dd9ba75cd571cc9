/*
 * Lays out and draws a navigation bar from a stack of items: the top item gives the title and bar
 * button items, and the one below it gives the back button. A change to an item only marks the bar
 * dirty. layoutSubviews then runs rebuild, which reuses one button per bar button item and adds or
 * removes subviews only where the shown set changed. It then places right items, fits the back
 * title, places left items and centres the title in the remaining room. hitTest widens small
 * buttons to a minimum touch area. Items hold a change callback into this bar, which setItems,
 * viewForItem and the destructor set and clear.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gfx/Context.h"

namespace ui {

namespace {

constexpr double kMargin = 8;
constexpr double kItemSpacing = 6;
// The least room kept between the title and the items beside it, so the two never read as one line.
constexpr double kTitleGap = 4;
// The least room between the title's text and the back title's or a right item's: a character of
// the bar's type. Closer, the two texts read as one line.
constexpr double kBackTitleClearance = 17;

// The back chevron in a colour, as an image.
gfx::ImagePtr chevron(const gfx::Color& color) {
    auto ctx = gfx::Context::bitmap({13, 21}, 2);
    ctx->setStrokeColor(color);
    ctx->setLineWidth(3);
    ctx->setLineCap(gfx::LineCap::Round);
    ctx->setLineJoin(gfx::LineJoin::Round);
    ctx->beginPath();
    // Two strokes meeting at (2.5, 10.5), the left middle, make a left-pointing chevron.
    ctx->moveTo({10.5, 2});
    ctx->lineTo({2.5, 10.5});
    ctx->lineTo({10.5, 19});
    ctx->strokePath();
    return ctx->makeImage();
}

}  // namespace

NavigationBarAppearance& NavigationBar::appearance() {
    static NavigationBarAppearance a;
    return a;
}

// A bar copies the shared appearance's values once, here; later changes to appearance() do not
// reach bars already made.
NavigationBar::NavigationBar(const gfx::Rect& frame) : View(frame) {
    const auto& a = appearance();
    m_barTintColor = a.barTintColor;
    m_titleAttributes = a.titleTextAttributes;
    m_backgroundImage = a.backgroundImage;
    if (a.tintColor) {
        setTintColor(*a.tintColor);
    }
    setOpaque(false);
    // The title label stays a subview for the bar's whole life; rebuild only hides it while a
    // title view is shown.
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncatingTail);
    addSubview(m_titleLabel);
}

NavigationBar::~NavigationBar() {
    // Items can outlive the bar, and their callbacks capture `this`, so each is cleared here. Bar
    // button items are held weakly and are skipped once gone.
    for (auto* item : m_items) {
        item->m_onChange = nullptr;
    }
    for (auto& w : m_observed) {
        if (auto item = w.lock()) {
            item->m_onChange = nullptr;
        }
    }
}

void NavigationBar::setBarTintColor(std::optional<gfx::Color> color) {
    m_barTintColor = std::move(color);
    setNeedsDisplay();
}

void NavigationBar::setTitleTextAttributes(TextAttributes attributes) {
    m_titleAttributes = std::move(attributes);
    itemsChanged();
}

void NavigationBar::setTranslucent(bool translucent) {
    m_translucent = translucent;
    setNeedsDisplay();
}

void NavigationBar::setBarStyle(BarStyle style) {
    m_barStyle = style;
    itemsChanged();
}

void NavigationBar::setBackgroundImage(gfx::ImagePtr image) {
    m_backgroundImage = std::move(image);
    setNeedsDisplay();
}

void NavigationBar::setShadowImage(gfx::ImagePtr image) {
    m_shadowImage = std::move(image);
    setNeedsDisplay();
}

void NavigationBar::setItems(std::vector<NavigationItem*> items) {
    for (auto* item : m_items) {
        // Items dropped from the stack stop notifying. The loop below then hooks every item in the
        // new list, so an item present in both lists stays hooked.
        if (std::find(items.begin(), items.end(), item) == items.end()) {
            item->m_onChange = nullptr;
        }
    }
    m_items = std::move(items);
    for (auto* item : m_items) {
        item->m_onChange = [this]() { itemsChanged(); };
    }
    itemsChanged();
}

void NavigationBar::itemsChanged() {
    // Rebuilding waits for the next layoutSubviews, so several changes in one turn cost a single
    // rebuild.
    m_dirty = true;
    setNeedsLayout();
    setNeedsDisplay();
}

// The chevron and the buttons take their colour from the tint, so a tint change needs a rebuild.
void NavigationBar::tintColorDidChange() {
    itemsChanged();
}

gfx::Color NavigationBar::effectiveTitleColor() const {
    // Explicit attributes win. Otherwise the colour follows the bar style: white on Black, black
    // on any other style.
    if (m_titleAttributes.foregroundColor) {
        return *m_titleAttributes.foregroundColor;
    }
    return m_barStyle == BarStyle::Black ? gfx::Color::white() : gfx::Color::black();
}

gfx::Font NavigationBar::effectiveTitleFont() const {
    if (m_titleAttributes.font) {
        return *m_titleAttributes.font;
    }
    return gfx::Font::boldSystemFont(17);
}

gfx::Color NavigationBar::effectiveBarColor() const {
    if (m_barTintColor) {
        return *m_barTintColor;
    }
    return m_barStyle == BarStyle::Black ? gfx::Color::gray(0.1) : gfx::Color::gray(0.97);
}

void NavigationBar::refreshButton(Button& button, const BarButtonItem& item) {
    button.setTintColor(item.tintColor());
    // An image item shows its image and no title; a text item is set bold for the Done style.
    if (item.image()) {
        button.setImage(item.image());
        button.setTitle(std::nullopt);
    } else {
        button.setImage(nullptr);
        button.setTitle(item.displayTitle());
        button.titleLabel().setFont(item.style() == BarButtonItemStyle::Done ? gfx::Font::boldSystemFont(17)
                                                                             : gfx::Font::systemFont(17));
    }
    button.setEnabled(item.isEnabled());
    gfx::Size s = button.sizeThatFits({0, 0});
    // A fixed item width wins; otherwise the fitting width is used with a floor of 30, so a
    // 22-point image button is 30 wide. Only width and height are set here; layoutSubviews places
    // x and y.
    double w = item.width > 0 ? item.width : std::max(s.width, 30.0);
    gfx::Rect f = button.frame();
    button.setFrame({f.x(), f.y(), w, kHeight});
}

ViewPtr NavigationBar::viewForItem(const BarButtonItemPtr& item) {
    // Each shown item is hooked to this bar and remembered weakly, so the destructor can unhook
    // it.
    item->m_onChange = [this]() { itemsChanged(); };
    m_observed.push_back(item);
    // A custom view is used as it is; no button is made or cached for it.
    if (item->customView()) {
        return item->customView();
    }
    ButtonPtr button;
    // Buttons are cached by item pointer, so an item that stays across rebuilds keeps the same
    // button and its place in the view tree.
    auto found = m_buttonsByItem.find(item.get());
    if (found != m_buttonsByItem.end()) {
        button = found->second;
    } else {
        button = Button::withType(ButtonType::System);
        // The action holds the item weakly, so the button never keeps an item alive.
        std::weak_ptr<BarButtonItem> weak = item;
        button->addAction(
            [weak](Control&) {
                if (auto i = weak.lock()) {
                    i->performAction();
                }
            },
            ControlEventTouchUpInside);
        m_buttonsByItem[item.get()] = button;
    }
    refreshButton(*button, *item);
    m_itemButtons.push_back(button);
    return button;
}

void NavigationBar::rebuild() {
    m_dirty = false;
    // Drops remembered items that no longer exist.
    m_observed.erase(
        std::remove_if(m_observed.begin(), m_observed.end(), [](auto& w) { return w.expired(); }),
        m_observed.end());
    // Every view shown before is collected here, to be compared with the new set further down.
    std::vector<ViewPtr> oldViews = m_leftViews;
    oldViews.insert(oldViews.end(), m_rightViews.begin(), m_rightViews.end());
    if (m_titleView) {
        oldViews.push_back(m_titleView);
    }
    m_leftViews.clear();
    m_rightViews.clear();
    m_itemButtons.clear();
    ViewPtr oldTitleView = m_titleView;
    m_titleView.reset();

    NavigationItem* top = topItem();
    m_titleLabel->setFont(effectiveTitleFont());
    m_titleLabel->setTextColor(effectiveTitleColor());
    if (m_titleAttributes.shadowColor) {
        // When only a shadow colour is given, the offset defaults to (0, -1).
        m_titleLabel->setShadow(m_titleAttributes.shadowColor,
                                m_titleAttributes.shadowOffset.value_or(gfx::Size{0, -1}));
    }
    m_titleLabel->setText(top ? top->title() : std::string());

    // The back button shows when an item lies below the top, the top does not hide it, and the top
    // has no left items unless they are to sit beside the back button.
    bool showBack = top && backItem() && !top->hidesBackButton() &&
                    (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton);
    if (showBack) {
        NavigationItem* back = backItem();
        std::string title =
            back->backBarButtonItem() ? back->backBarButtonItem()->displayTitle() : back->title();
        // A long title does not fit beside the next screen's title; the system says "返回".
        if (title.empty() || title.size() > 18) {
            title = "返回";
        }
        // The back button is made once and kept while it shows. Its action reads m_onBack at tap
        // time, so replacing the handler needs no new button.
        if (!m_backButton) {
            m_backButton = Button::withType(ButtonType::System);
            m_backButton->titleLabel().setFont(gfx::Font::systemFont(17));
            m_backButton->setTitleEdgeInsets({0, 6, 0, -6});
            m_backButton->addAction(
                [this](Control&) {
                    if (m_onBack) {
                        m_onBack();
                    }
                },
                ControlEventTouchUpInside);
        }
        // The chevron is redrawn on each rebuild in the current tint.
        m_backButton->setImage(chevron(tintColor()));
        // The full title is kept so that fitBackTitle tries it first on every layout, even after a
        // shorter one was set.
        m_backTitle = title;
        setBackTitle(title);
        m_leftViews.push_back(m_backButton);
    } else if (m_backButton) {
        m_backButton->removeFromSuperview();
        m_backButton.reset();
    }

    // Only cache entries for the top item's own buttons survive, so buttons of items no longer
    // shown are released.
    std::map<const BarButtonItem*, ButtonPtr> kept;
    if (top) {
        for (auto& item : top->leftBarButtonItems()) {
            m_leftViews.push_back(viewForItem(item));
        }
        for (auto& item : top->rightBarButtonItems()) {
            m_rightViews.push_back(viewForItem(item));
        }
        for (auto* list : {&top->leftBarButtonItems(), &top->rightBarButtonItems()}) {
            for (auto& item : *list) {
                auto it = m_buttonsByItem.find(item.get());
                if (it != m_buttonsByItem.end()) {
                    kept.insert(*it);
                }
            }
        }
        if (top->titleView()) {
            m_titleView = top->titleView();
        }
    }
    m_buttonsByItem = std::move(kept);

    // Views no longer shown leave; the ones that stay are not touched.
    auto shown = [&](const ViewPtr& v) {
        return std::find(m_leftViews.begin(), m_leftViews.end(), v) != m_leftViews.end() ||
               std::find(m_rightViews.begin(), m_rightViews.end(), v) != m_rightViews.end() ||
               v == m_titleView;
    };
    for (auto& v : oldViews) {
        // A view is removed only while it is still this bar's subview, so a view since moved
        // elsewhere is left alone. A dropped back button was already removed above.
        if (v != m_backButton && !shown(v) && v->superview() == this) {
            v->removeFromSuperview();
        }
    }
    // Views that stay keep their place; new ones are added on top in list order.
    for (auto* list : {&m_leftViews, &m_rightViews}) {
        for (auto& v : *list) {
            if (v->superview() != this) {
                addSubview(v);
            }
        }
    }
    if (m_titleView && m_titleView->superview() != this) {
        addSubview(m_titleView);
    }
    // While a title view shows, the label is hidden, not removed.
    m_titleLabel->setHidden(m_titleView != nullptr);
}

void NavigationBar::setBackTitle(const std::string& title) {
    m_backButton->setTitle(title);
    gfx::Size s = m_backButton->sizeThatFits({0, 0});
    gfx::Rect f = m_backButton->frame();
    // The width is 6 points more than the fit, matching the 6-point shift the title insets give
    // the text.
    m_backButton->setFrame({f.x(), f.y(), s.width + 6, kHeight});
}

void NavigationBar::fitBackTitle(double barWidth, double right, double titleWidth) {
    // Sums the width and spacing of every left view except the back button.
    double others = 0;
    for (auto& v : m_leftViews) {
        if (v != m_backButton) {
            others += v->frame().width() + kItemSpacing;
        }
    }
    // As the system's, the back button gives way to a title that would not fit centred beside it,
    // or would stand so close to the back title that the two read as one: it says "返回" instead
    // of the previous screen's title, and at last shows only its chevron.
    for (const std::string& candidate : {m_backTitle, std::string("返回"), std::string()}) {
        setBackTitle(candidate);
        const double left = kMargin + m_backButton->frame().width() + kItemSpacing + others;
        const bool fits =
            titleWidth + 2 * kTitleGap <= 2 * std::min(barWidth / 2 - left, right - barWidth / 2);
        // The back title's text may reach past the button's frame (it sits after the chevron).
        m_backButton->layoutIfNeeded();
        const double textEnd = kMargin + m_backButton->titleLabel().frame().maxX();
        // The centred title's left edge must stand at least kBackTitleClearance past the back
        // text's end. With a 320-point bar and a 112-point title, the title starts at 104, so the
        // text must end by 87. An empty candidate always passes this test.
        const bool apart =
            candidate.empty() || barWidth / 2 - titleWidth / 2 - textEnd >= kBackTitleClearance;
        // When no candidate passes, the empty title is the one left set, and only the chevron
        // shows.
        if (fits && apart) {
            return;
        }
    }
}

void NavigationBar::layoutSubviews() {
    if (m_dirty) {
        rebuild();
    }
    gfx::Rect b = bounds();
    double right = b.width() - kMargin;
    // Right items stack leftward from the right margin, the first listed rightmost, each centred
    // vertically. `right` ends as the title's right limit.
    for (auto& v : m_rightViews) {
        gfx::Rect f = v->frame();
        right -= f.width();
        v->setFrame({right, (b.height() - f.height()) / 2, f.width(), f.height()});
        right -= kItemSpacing;
    }
    // A right item showing text keeps the title a character clear of it, as the back title does:
    // closer, the two read as one line.
    if (!m_rightViews.empty()) {
        // Only the leftmost right view counts, and only when it is a button showing a title.
        if (auto* button = dynamic_cast<Button*>(m_rightViews.back().get());
            button && !button->currentTitle().empty()) {
            button->layoutIfNeeded();
            right =
                std::min(right, button->frame().x() + button->titleLabel().frame().x() - kBackTitleClearance);
        }
    }
    const double titleWidth =
        m_titleView ? m_titleView->frame().width() : m_titleLabel->sizeThatFits({0, 0}).width;
    // The back title is fitted before left items are placed, because it changes the back button's
    // width.
    if (m_backButton) {
        fitBackTitle(b.width(), right, titleWidth);
    }
    double left = kMargin;
    for (auto& v : m_leftViews) {
        gfx::Rect f = v->frame();
        v->setFrame({left, (b.height() - f.height()) / 2, f.width(), f.height()});
        left += f.width() + kItemSpacing;
    }
    // The title stays centred while it fits between the items; otherwise it takes the room between
    // them, cut at its end when even that is too narrow.
    const double w = std::min(titleWidth, std::max(0.0, right - left));
    // With a 320-point bar, left 60 and right 260: a 150-point title sits centred at 85; a
    // 180-point one is pushed to 70 (at most right minus w); a 250-point one is cut to 200 at 60.
    const double x = std::clamp(b.width() / 2 - w / 2, left, std::max(left, right - w));
    if (m_titleView) {
        gfx::Rect f = m_titleView->frame();
        m_titleView->setFrame({x, (b.height() - f.height()) / 2, w, f.height()});
    } else {
        m_titleLabel->setFrame({x, 0, w, b.height()});
    }
}

namespace {

// Where a bar button drawn in `frame` answers taps: the frame grown to the least size about its
// middle, moved back within the bar where that takes it past an edge.
gfx::Rect touchArea(const gfx::Rect& frame, const gfx::Rect& bar) {
    const double w = std::max(frame.width(), NavigationBar::kMinimumTouchSize);
    const double h = std::max(frame.height(), NavigationBar::kMinimumTouchSize);
    // The clamp keeps the area within the bar; an area wider than the bar starts at its left edge.
    const double x = std::clamp(frame.midX() - w / 2, bar.minX(), std::max(bar.minX(), bar.maxX() - w));
    const double y = std::clamp(frame.midY() - h / 2, bar.minY(), std::max(bar.minY(), bar.maxY() - h));
    return {x, y, w, h};
}

}  // namespace

View* NavigationBar::hitTest(gfx::Point point, const Event* event) {
    // Only a hit that lands on the bar itself, not on a subview, is redirected.
    View* hit = View::hitTest(point, event);
    if (hit != this) {
        return hit;
    }
    View* nearest = nullptr;
    double nearestDistance = 0;
    for (const auto* list : {&m_leftViews, &m_rightViews}) {
        for (const ViewPtr& v : *list) {
            // Views that are detached, hidden, not interactive or nearly transparent are skipped.
            if (v->superview() != this || v->isHidden() || !v->isUserInteractionEnabled() ||
                v->alpha() < 0.01) {
                continue;
            }
            const gfx::Rect f = v->frame();
            if (!touchArea(f, bounds()).contains(point)) {
                continue;
            }
            // These give the distance from the point to the frame's nearest edge, zero inside the
            // frame; squared distances are compared.
            const double dx = std::max({f.minX() - point.x, 0.0, point.x - f.maxX()});
            const double dy = std::max({f.minY() - point.y, 0.0, point.y - f.maxY()});
            const double distance = dx * dx + dy * dy;
            // On a tie the earlier view wins, so left items come before right ones.
            if (!nearest || distance < nearestDistance) {
                nearest = v.get();
                nearestDistance = distance;
            }
        }
    }
    if (!nearest) {
        return hit;
    }
    // The tap goes to the button as at the nearest point of what it draws.
    const gfx::Rect f = nearest->frame();
    // nextafter keeps the point just short of the far edges, so it lies inside even if a frame
    // excludes its far edges.
    const gfx::Point inside{std::clamp(point.x, f.minX(), std::nextafter(f.maxX(), f.minX())),
                            std::clamp(point.y, f.minY(), std::nextafter(f.maxY(), f.minY()))};
    View* reached = nearest->hitTest(nearest->convertPointFromView(inside, this), event);
    // When the button's own hitTest rejects the point, the bar keeps the hit.
    return reached ? reached : hit;
}

void NavigationBar::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect b = bounds();
    // The background reaches up under the status bar when the bar sits below it.
    double above = std::max(0.0, frame().y());
    gfx::Rect fill{b.x(), b.y() - above, b.width(), b.height() + above};
    if (m_backgroundImage) {
        context.drawImage(m_backgroundImage, fill);
    } else {
        context.setFillColor(effectiveBarColor());
        context.fillRect(fill);
    }
    if (m_shadowImage) {
        // A shadow image hangs below the bar at its own height. Without one, a half-point line is
        // drawn just inside the bottom edge.
        context.drawImage(m_shadowImage, {b.x(), b.maxY(), b.width(), m_shadowImage->size().height});
    } else {
        context.setFillColor(gfx::Color(0, 0, 0, 0.3));
        context.fillRect({b.x(), b.maxY() - 0.5, b.width(), 0.5});
    }
}

}  // namespace ui
