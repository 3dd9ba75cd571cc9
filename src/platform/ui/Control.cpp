#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/GestureRecognizer.h"

namespace ui {

Control::Control(const gfx::Rect& frame) : View(frame) {}

void Control::addAction(Action action, unsigned events, std::weak_ptr<void> target) {
    Target t;
    t.action = std::move(action);
    t.events = events;
    t.hasTarget = !target.expired();
    t.target = std::move(target);
    targets_.push_back(std::move(t));
}

void Control::removeTarget(const void* target, unsigned events) {
    for (auto& t : targets_) {
        if (!target || t.target.lock().get() == target)
            t.events &= ~events;
    }
    targets_.erase(
        std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return t.events == 0; }),
        targets_.end());
}

size_t Control::actionCount(unsigned events) const {
    return static_cast<size_t>(std::count_if(targets_.begin(), targets_.end(),
                                             [&](const Target& t) { return (t.events & events) != 0; }));
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto keep = weak_from_this().lock();
    auto targets = targets_;
    for (auto& t : targets) {
        if (!(t.events & events))
            continue;
        if (t.hasTarget && t.target.expired())
            continue;
        if (t.action)
            t.action(*this);
    }
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!enabled && highlighted_)
        highlighted_ = false;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateDidChange();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_)
        s |= ControlStateHighlighted;
    if (!enabled_)
        s |= ControlStateDisabled;
    if (selected_)
        s |= ControlStateSelected;
    return s;
}

View* Control::hitTest(gfx::Point point, const Event* event) {
    // A disabled control still swallows touches but does nothing with them, as UIKit's does.
    return View::hitTest(point, event);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (recognizer.view() != this && recognizer.isSingleTap() && enabled_)
        return false;
    return true;
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    if (!enabled_ || touches.empty())
        return;
    const Touch& touch = *touches.front();
    tracking_ = beginTracking(touch, event);
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(touch.tapCount > 1 ? (ControlEventTouchDown | ControlEventTouchDownRepeat)
                                                   : ControlEventTouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    if (!enabled_ || touches.empty())
        return;
    const Touch& touch = *touches.front();
    gfx::Point p = touch.locationInView(this);
    bool inside = bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
    bool wasInside = touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    if (tracking_)
        tracking_ = continueTracking(touch, event);
    if (inside != wasInside)
        sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit);
    sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!enabled_ || touches.empty())
        return;
    auto keep = weak_from_this().lock();
    const Touch& touch = *touches.front();
    gfx::Point p = touch.locationInView(this);
    bool inside = bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
    touchInside_ = inside;
    if (tracking_)
        endTracking(&touch, &event);
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
    touchInside_ = false;
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (tracking_)
        cancelTracking(&event);
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace ui
