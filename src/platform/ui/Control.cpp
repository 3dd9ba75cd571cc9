/*
 * Keeps a control's target-action list and turns the first touch of each event into highlight
 * changes, tracking hooks and control events. sendActionsForControlEvents runs each action whose
 * mask meets the events sent. Enabled, selected and highlighted are separate flags that state()
 * folds into one mask, and each real change calls stateDidChange.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/GestureRecognizer.h"

namespace ui {

Control::Control(const gfx::Rect& frame) : View(frame) {}

void Control::addAction(Action action, unsigned events, std::weak_ptr<void> target) {
    Target t;
    t.action = std::move(action);
    t.events = events;
    // Remembers whether a live target was given: an action whose target later dies is skipped, one
    // added without a target always runs.
    t.hasTarget = !target.expired();
    t.target = std::move(target);
    m_targets.push_back(std::move(t));
}

// A null target clears the events from every entry; entries left with no events are dropped, so
// clearing bits 0b01 from an entry with 0b11 keeps it with 0b10.
void Control::removeTarget(const void* target, unsigned events) {
    for (auto& t : m_targets) {
        if (!target || t.target.lock().get() == target) {
            t.events &= ~events;
        }
    }
    m_targets.erase(
        std::remove_if(m_targets.begin(), m_targets.end(), [](const Target& t) { return t.events == 0; }),
        m_targets.end());
}

size_t Control::actionCount(unsigned events) const {
    // Counts entries sharing any bit with the mask, not entries matching it exactly.
    return static_cast<size_t>(std::count_if(m_targets.begin(), m_targets.end(),
                                             [&](const Target& t) { return (t.events & events) != 0; }));
}

void Control::sendActionsForControlEvents(unsigned events) {
    // Holds the control alive and walks a copy of the list, so an action may remove targets or
    // release the control mid-loop.
    auto keep = weak_from_this().lock();
    auto targets = m_targets;
    for (auto& t : targets) {
        if (!(t.events & events)) {
            continue;
        }
        if (t.hasTarget && t.target.expired()) {
            continue;
        }
        if (t.action) {
            t.action(*this);
        }
    }
}

void Control::setEnabled(bool enabled) {
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    // Disabling drops the highlight inside the same single stateDidChange call.
    if (!enabled && m_highlighted) {
        m_highlighted = false;
    }
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted) {
        return;
    }
    m_highlighted = highlighted;
    stateDidChange();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (m_highlighted) {
        s |= ControlStateHighlighted;
    }
    if (!m_enabled) {
        s |= ControlStateDisabled;
    }
    if (m_selected) {
        s |= ControlStateSelected;
    }
    return s;
}

View* Control::hitTest(gfx::Point point, const Event* event) {
    // A disabled control still swallows touches but does nothing with them, as UIKit's does.
    return View::hitTest(point, event);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // An enabled control keeps single taps from recognizers on other views so it gets the tap
    // itself; any other recognizer may begin.
    if (recognizer.view() != this && recognizer.isSingleTap() && m_enabled) {
        return false;
    }
    return true;
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    if (!m_enabled || touches.empty()) {
        return;
    }
    const Touch& touch = *touches.front();
    m_tracking = beginTracking(touch, event);
    m_touchInside = true;
    setHighlighted(true);
    // A tap count above one adds TouchDownRepeat to TouchDown.
    sendActionsForControlEvents(touch.tapCount > 1 ? (ControlEventTouchDown | ControlEventTouchDownRepeat)
                                                   : ControlEventTouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    if (!m_enabled || touches.empty()) {
        return;
    }
    const Touch& touch = *touches.front();
    gfx::Point p = touch.locationInView(this);
    // The slop widens the bounds on every side, so a finger slightly outside still counts as
    // inside; drag enter and exit fire only on crossing, drag inside or outside on every move.
    bool inside = bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
    bool wasInside = m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    if (m_tracking) {
        // Once continueTracking returns false, tracking stays off for the rest of the touch.
        m_tracking = continueTracking(touch, event);
    }
    if (inside != wasInside) {
        sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit);
    }
    sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!m_enabled || touches.empty()) {
        return;
    }
    // Keeps the control alive while actions sent below may release it.
    auto keep = weak_from_this().lock();
    const Touch& touch = *touches.front();
    gfx::Point p = touch.locationInView(this);
    bool inside = bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
    m_touchInside = inside;
    if (m_tracking) {
        endTracking(&touch, &event);
    }
    m_tracking = false;
    setHighlighted(false);
    // Inside is judged with the same slop as while moving.
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
    m_touchInside = false;
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
    // Has no enabled check, so a control disabled mid-touch still ends tracking and sends
    // TouchCancel.
    if (m_tracking) {
        cancelTracking(&event);
    }
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace ui
