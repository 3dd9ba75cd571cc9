#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

// UIControlEvents.
enum ControlEvents : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventAllTouchEvents = 0x0FFF,
    ControlEventAllEditingEvents = 0x000F0000,
    ControlEventAllEvents = 0xFFFFFFFF,
};

// UIControlState bits (Normal is 0).
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// UIControl: enabled / highlighted / selected state, touch tracking, and target-action per event.
// A touch that begins in the control highlights it while it stays near; lifting it inside sends
// touch-up-inside. Targets are held weakly.
//
// A control keeps its own single taps: a tap recogniser of an ancestor view does not begin on a
// touch that landed in a control.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    explicit Control(const gfx::Rect& frame = {});

    // Calls `action` for the events; with a target, only while the target lives.
    void addAction(Action action, unsigned events, std::weak_ptr<void> target = {});
    template <class T, class S>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(S&), unsigned events) {
        std::weak_ptr<T> weak = target;
        addAction(
            [weak, method](Control& sender) {
                if (auto t = weak.lock()) {
                    ((*t).*method)(static_cast<S&>(sender));
                }
            },
            events, target);
    }
    // Removes the target's actions for the events (every target's for nullptr).
    void removeTarget(const void* target, unsigned events = ControlEventAllEvents);
    // Number of actions registered for any of the events.
    size_t actionCount(unsigned events = ControlEventAllEvents) const;
    virtual void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    ContentHorizontalAlignment contentHorizontalAlignment = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment contentVerticalAlignment = ContentVerticalAlignment::Center;

    // Tracking hooks (UIControl's): return false to stop tracking.
    virtual bool beginTracking(const Touch& touch, const Event& event) { return true; }
    virtual bool continueTracking(const Touch& touch, const Event& event) { return true; }
    virtual void endTracking(const Touch* touch, const Event* event) {}
    virtual void cancelTracking(const Event* event) {}

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    View* hitTest(gfx::Point point, const Event* event) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

    // How far outside its bounds a touch may wander and still count as inside.
    static constexpr double kTouchSlop = 70;

protected:
    // Called when enabled, selected or highlighted changes.
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    struct Target {
        Action action;
        unsigned events = 0;
        std::weak_ptr<void> target;
        bool hasTarget = false;
    };
    std::vector<Target> m_targets;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
};

using ControlPtr = std::shared_ptr<Control>;

}  // namespace ui
