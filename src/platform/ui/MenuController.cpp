/*
 * Lays out, draws and drives the single shared edit menu. setMenuVisible snapshots the items and
 * starts a fade, and itemFrames lays that snapshot out as a row of cells centred on the target
 * rectangle. draw paints the row at the current opacity. interceptTouch, fed touches before the
 * views, follows a press on an item from Began to its end and sends the item's action to the first
 * responder. All geometry is in screen coordinates and is recomputed from the snapshot on each
 * call.
 */
#include "platform/ui/MenuController.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Display.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

constexpr double kItemPadding = 12;
constexpr double kGap = 8;

TextStyle itemStyle() {
    TextStyle style;
    style.font = gfx::Font::systemFont(14);
    style.color = gfx::Color::white();
    return style;
}

}  // namespace

MenuController& MenuController::shared() {
    static MenuController menu;
    return menu;
}

void MenuController::setTargetRect(const gfx::Rect& rect, const View* view) {
    // Without a view, the rectangle is taken as already in screen coordinates.
    m_target = view != nullptr ? view->convertRectToView(rect, nullptr) : rect;
}

void MenuController::setMenuVisible(bool visible, bool animated) {
    if (visible == m_visible) {
        return;
    }
    if (visible) {
        // Only showing takes a snapshot; hiding keeps the old items so the fading bar still draws
        // them.
        m_shownItems = m_items;
    }
    m_visible = visible;
    m_animated = animated;
    m_changedAt = ns::Clock::monotonic();
    m_pressed.reset();
    // A frame now and one when the fade has ended.
    Display::setNeedsCommit();
    if (animated) {
        ns::dispatchAfter(kFadeDuration, [] { Display::setNeedsCommit(); });
    }
}

double MenuController::opacity() const {
    // Without animation the change is complete at once. For example, 0.05 s into an animated hide
    // t is 0.25, so the bar draws at opacity 0.75.
    const double t =
        m_animated ? std::clamp((ns::Clock::monotonic() - m_changedAt) / kFadeDuration, 0.0, 1.0) : 1.0;
    return m_visible ? t : 1.0 - t;
}

std::vector<gfx::Rect> MenuController::itemFrames() const {
    std::vector<gfx::Rect> frames;
    if (m_shownItems.empty()) {
        return frames;
    }
    double total = 0;
    std::vector<double> widths;
    for (const Item& item : m_shownItems) {
        widths.push_back(TextLayout::measure(item.title, itemStyle(), {0, 0}).width + 2 * kItemPadding);
        total += widths.back();
    }
    const gfx::Rect screen = Screen::main().bounds();
    // The row is centred on the target but kept on screen. With a 300-point row on a 320-point
    // screen, x stays within 0 to 20; a row wider than the screen starts at 0.
    double x = std::clamp(m_target.midX() - total / 2, 0.0, std::max(0.0, screen.width() - total));
    // Above the target when the bar fits below the status bar, else below it.
    double y = m_target.minY() - kGap - kBarHeight;
    // A bar that would start within the top 20 points goes kGap below the target instead.
    if (y < 20) {
        y = m_target.maxY() + kGap;
    }
    for (double width : widths) {
        frames.push_back({x, y, width, kBarHeight});
        x += width;
    }
    return frames;
}

gfx::Rect MenuController::menuFrame() const {
    const std::vector<gfx::Rect> frames = itemFrames();
    if (frames.empty()) {
        return {};
    }
    // Items sit side by side with no gap, so the bar spans from the first item's left edge to the
    // last one's right edge.
    return {frames.front().x(), frames.front().y(), frames.back().maxX() - frames.front().x(), kBarHeight};
}

void MenuController::draw(gfx::Context& context) const {
    const double alpha = opacity();
    // A hiding menu keeps drawing until its opacity reaches zero, after which it draws nothing.
    if (alpha <= 0 || m_shownItems.empty()) {
        return;
    }
    const std::vector<gfx::Rect> frames = itemFrames();
    context.saveState();
    context.setAlpha(alpha);
    context.setFillColor(gfx::Color(0.1, 0.1, 0.1, 0.9));
    context.beginPath();
    context.addRoundedRect(menuFrame(), 6);
    context.fillPath();
    const TextStyle style = itemStyle();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const gfx::Size size = TextLayout::measure(m_shownItems[i].title, style, {0, 0});
        const gfx::Rect& f = frames[i];
        // Only the item pressed in the current touch gets the highlight.
        if (m_pressed == i) {
            context.setFillColor(gfx::Color(1, 1, 1, 0.25));
            context.fillRect(f);
        }
        TextLayout::drawIn(context, m_shownItems[i].title, style,
                           {f.x() + kItemPadding, f.midY() - size.height / 2, size.width + 1, size.height});
        // A thin divider sits at each item's right edge, except after the last.
        if (i + 1 < frames.size()) {
            context.setFillColor(gfx::Color(1, 1, 1, 0.35));
            context.fillRect({f.maxX() - 0.5, f.y() + 6, 0.5, f.height() - 12});
        }
    }
    context.restoreState();
}

std::optional<std::size_t> MenuController::itemAt(gfx::Point point) const {
    const std::vector<gfx::Rect> frames = itemFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

bool MenuController::interceptTouch(const Event& event) {
    // Only the first touch of the event is looked at.
    if (event.type != EventType::Touches || event.touches.empty()) {
        return false;
    }
    const Touch& touch = *event.touches.front();
    if (touch.phase == TouchPhase::Began) {
        // Each new press starts undecided. A press outside a visible menu hides the menu but still
        // returns false, so the views get it.
        m_swallowing = false;
        if (!m_visible) {
            return false;
        }
        m_pressed = itemAt(touch.location);
        if (!m_pressed) {
            setMenuVisible(false, true);
            return false;
        }
        m_swallowing = true;
        return true;
    }
    // Moves and lifts of a press the menu did not take go on to the views.
    if (!m_swallowing) {
        return false;
    }
    if (touch.phase == TouchPhase::Moved) {
        return true;
    }
    m_swallowing = false;
    const std::optional<std::size_t> chosen = m_pressed;
    m_pressed.reset();
    // A cancelled touch, or a lift away from the pressed item, is swallowed with no action, and
    // the menu stays shown.
    if (touch.phase != TouchPhase::Ended || !chosen || itemAt(touch.location) != chosen) {
        return true;
    }
    // The action is copied before hiding. The responder must both answer canPerformAction and be a
    // MenuActionTarget; failing either, the tap is still swallowed.
    const std::string action = m_shownItems[*chosen].action;
    setMenuVisible(false, true);
    Responder* responder = Responder::currentFirstResponder();
    if (responder != nullptr && responder->canPerformAction(action, nullptr)) {
        if (auto* target = dynamic_cast<MenuActionTarget*>(responder)) {
            target->performMenuAction(action);
        }
    }
    return true;
}

void MenuController::resetForTesting() {
    m_items.clear();
    m_shownItems.clear();
    m_target = {};
    m_visible = false;
    m_changedAt = -1;
    m_pressed.reset();
    m_swallowing = false;
}

}  // namespace ui
