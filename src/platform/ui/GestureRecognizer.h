#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/ui/Touch.h"

namespace ui {

class View;
class GestureRecognizer;

// UIGestureRecognizerState. A discrete recogniser (tap, swipe) goes from Possible to Recognized
// (= Ended) or Failed; a continuous one (pan, long press) from Possible to Began, Changed...,
// then Ended or Cancelled.
enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };

// UIGestureRecognizerDelegate (held weakly; every answer has UIKit's default).
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer,
                                                                GestureRecognizer& other) {
        return false;
    }
};

// UIGestureRecognizer: watches the touches that begin in its view (or the view's subviews) and,
// when it recognises its gesture, calls its actions. While it is undecided the touches also go to
// the view they hit; once it recognises, that view's touches are cancelled (cancelsTouchesInView)
// and the other undecided recognisers on the same touches fail, unless a delegate lets them
// recognise together.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // Target-action. The target is held weakly: the action is skipped once it is gone.
    void addAction(Action action, std::weak_ptr<void> target = {});
    template <class T, class R>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(R&)) {
        std::weak_ptr<T> weak = target;
        addAction(
            [weak, method](GestureRecognizer& r) {
                if (auto t = weak.lock()) {
                    ((*t).*method)(static_cast<R&>(r));
                }
            },
            target);
    }
    void removeTarget(const void* target);
    size_t actionCount() const { return m_actions.size(); }

    GestureState state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    // Disabling a recogniser that is busy cancels it.
    void setEnabled(bool enabled);
    View* view() const { return m_view; }

    std::weak_ptr<GestureRecognizerDelegate> delegate;
    bool cancelsTouchesInView = true;
    bool delaysTouchesBegan = false;
    bool delaysTouchesEnded = true;

    // The centroid of the recogniser's touches (the last one seen once they ended).
    gfx::Point locationInView(const View* view) const;
    size_t numberOfTouches() const { return m_touches.size(); }
    // This recogniser recognises only after `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // Whether this recogniser is a single-finger single tap (controls keep such taps for themselves).
    virtual bool isSingleTap() const { return false; }

    // Touch handling of the concrete recognisers.
    virtual void touchesBegan(const TouchSet& touches, const Event& event) {}
    virtual void touchesMoved(const TouchSet& touches, const Event& event) {}
    virtual void touchesEnded(const TouchSet& touches, const Event& event) {}
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to Possible after a gesture ended or failed.
    virtual void reset() {}

    // Used by the window's event dispatch and the view.
    void setView_(View* view) { m_view = view; }
    void addTouch_(const TouchPtr& touch);
    void removeTouch_(const Touch* touch);
    const TouchSet& touches_list() const { return m_touches; }
    // Puts a finished recogniser back to Possible once its touches are gone.
    void resetIfFinished_();

protected:
    // The state machine: recognising checks shouldBegin, fails the rivals, cancels the view's
    // touches and calls the actions; Changed, Ended and Cancelled call the actions too.
    void setState(GestureState state);

private:
    void sendActions();
    bool shouldBegin();
    void failedDependency();
    void enterRecognized(GestureState state);
    bool mayRecognizeWith(GestureRecognizer& other);

    struct Target {
        Action action;
        std::weak_ptr<void> target;
        bool hasTarget = false;
    };
    std::vector<Target> m_actions;
    GestureState m_state = GestureState::Possible;
    bool m_enabled = true;
    View* m_view = nullptr;
    TouchSet m_touches;
    gfx::Point m_lastLocation;
    std::vector<std::weak_ptr<GestureRecognizer>> m_requiredToFail;
    std::vector<std::weak_ptr<GestureRecognizer>> m_dependents;
    std::optional<GestureState> m_pending;
};

}  // namespace ui
