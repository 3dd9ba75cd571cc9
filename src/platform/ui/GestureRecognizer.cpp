/*
 * Runs the recogniser state machine: concrete recognisers feed touches and call setState, which
 * checks whether the gesture may begin, waits on recognisers it requires to fail, then fails
 * rivals, cancels view touches and calls the actions. requireGestureRecognizerToFail links
 * recognisers weakly both ways, so a failure walks m_dependents and may release a result held in
 * m_pending. Rivals are found through each touch's recogniser list. Once its touches are gone, a
 * finished recogniser returns to Possible and its reset hook runs.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace ui {

void GestureRecognizer::addAction(Action action, std::weak_ptr<void> target) {
    Target t;
    t.action = std::move(action);
    // An empty or expired target gives an untargeted action that always runs; a live one is
    // skipped once it expires.
    t.hasTarget = !target.expired();
    t.target = std::move(target);
    m_actions.push_back(std::move(t));
}

void GestureRecognizer::removeTarget(const void* target) {
    if (!target) {
        m_actions.clear();
        return;
    }
    // Expired targets lock to null and are never matched here; sendActions skips them.
    m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(),
                                   [&](const Target& t) { return t.target.lock().get() == target; }),
                    m_actions.end());
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    // A running gesture is cancelled, its actions running once more; an undecided one with touches
    // fails, notifying its dependents.
    if (!enabled) {
        if (m_state == GestureState::Began || m_state == GestureState::Changed) {
            setState(GestureState::Cancelled);
        } else if (m_state == GestureState::Possible && !m_touches.empty()) {
            setState(GestureState::Failed);
        }
        m_touches.clear();
        resetIfFinished_();
    }
}

gfx::Point GestureRecognizer::locationInView(const View* view) const {
    gfx::Point p = m_lastLocation;
    if (!m_touches.empty()) {
        double x = 0, y = 0;
        for (auto& t : m_touches) {
            x += t->location.x, y += t->location.y;
        }
        // Centroid: touches at (0,0) and (10,20) give (5,10); with none, the last recorded
        // location is used.
        p = {x / m_touches.size(), y / m_touches.size()};
    }
    if (!view) {
        return p;
    }
    return view->convertPointFromView(p, nullptr);
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (!other || other.get() == this) {
        return;
    }
    m_requiredToFail.push_back(other);
    // The back link lets the other's failure reach this one through failedDependency;
    // weak_from_this is empty unless a shared_ptr owns this object.
    other->m_dependents.push_back(weak_from_this());
}

void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (m_state == GestureState::Began || m_state == GestureState::Changed) {
        setState(GestureState::Cancelled);
    } else if (m_state == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void GestureRecognizer::addTouch_(const TouchPtr& touch) {
    if (std::find(m_touches.begin(), m_touches.end(), touch) == m_touches.end()) {
        m_touches.push_back(touch);
    }
    m_lastLocation = touch->location;
}

void GestureRecognizer::removeTouch_(const Touch* touch) {
    auto it = std::find_if(m_touches.begin(), m_touches.end(), [&](auto& t) { return t.get() == touch; });
    if (it == m_touches.end()) {
        return;
    }
    // Saved before erasing, so locationInView still answers after the last finger lifts.
    m_lastLocation = (*it)->location;
    m_touches.erase(it);
}

void GestureRecognizer::resetIfFinished_() {
    if (!m_touches.empty()) {
        return;
    }
    if (m_state == GestureState::Possible && !m_pending) {
        return;
    }
    if (m_state == GestureState::Began || m_state == GestureState::Changed) {
        return;
    }
    // A recogniser still waiting for another one to fail keeps its pending result.
    if (m_state == GestureState::Possible && m_pending) {
        return;
    }
    // Only Ended, Cancelled and Failed reach this point.
    m_state = GestureState::Possible;
    m_pending.reset();
    reset();
}

bool GestureRecognizer::shouldBegin() {
    if (!m_enabled) {
        return false;
    }
    // Checked in order: enabled flag, delegate, attached view, then each view a touch landed on;
    // the first refusal wins.
    if (auto d = delegate.lock()) {
        if (!d->gestureRecognizerShouldBegin(*this)) {
            return false;
        }
    }
    if (m_view && !m_view->gestureRecognizerShouldBegin(*this)) {
        return false;
    }
    // The view the touches landed on may keep them (a control keeps its taps).
    for (auto& t : m_touches) {
        View* hit = t->view();
        if (hit && hit != m_view && !hit->gestureRecognizerShouldBegin(*this)) {
            return false;
        }
    }
    return true;
}

bool GestureRecognizer::mayRecognizeWith(GestureRecognizer& other) {
    if (auto d = delegate.lock()) {
        // Either delegate may allow recognising together; without delegates the answer is no.
        if (d->gestureRecognizerShouldRecognizeSimultaneously(*this, other)) {
            return true;
        }
    }
    if (auto d = other.delegate.lock()) {
        if (d->gestureRecognizerShouldRecognizeSimultaneously(other, *this)) {
            return true;
        }
    }
    return false;
}

void GestureRecognizer::enterRecognized(GestureState state) {
    // A strong reference so this object survives actions that drop its last owner.
    auto keep = weak_from_this().lock();
    m_state = state;
    // Rivals on the same touches that are still undecided fail.
    std::vector<std::shared_ptr<GestureRecognizer>> rivals;
    // Rivals are collected without duplicates, so one sharing two touches is failed once.
    for (auto& t : m_touches) {
        for (auto& w : t->m_gestureRecognizers) {
            auto r = w.lock();
            if (r && r.get() != this && std::find(rivals.begin(), rivals.end(), r) == rivals.end()) {
                rivals.push_back(r);
            }
        }
    }
    for (auto& r : rivals) {
        // Only undecided rivals fail; one already running keeps going.
        if (r->m_state == GestureState::Possible && !mayRecognizeWith(*r)) {
            r->setState(GestureState::Failed);
        }
    }
    if (cancelsTouchesInView) {
        for (auto& t : m_touches) {
            // Each touch is cancelled for its view at most once, and only if that view was told it
            // began.
            if (t->m_cancelledForView) {
                continue;
            }
            t->m_cancelledForView = true;
            if (!t->m_beganDelivered) {
                continue;
            }
            if (auto v = t->viewPtr()) {
                Event e;
                e.type = EventType::Touches;
                e.timestamp = t->timestamp;
                e.touches = {t};
                // The phase reads Cancelled only during the view's callback, then is restored.
                TouchPhase phase = t->phase;
                t->phase = TouchPhase::Cancelled;
                v->touchesCancelled({t}, e);
                t->phase = phase;
            }
        }
    }
    sendActions();
}

void GestureRecognizer::setState(GestureState state) {
    auto keep = weak_from_this().lock();
    switch (state) {
        case GestureState::Began:
        case GestureState::Recognized:
            // Only Possible can begin or recognise; otherwise the sole accepted request is Ended
            // on a running continuous gesture.
            if (m_state != GestureState::Possible) {
                // A continuous recogniser ending.
                if (state == GestureState::Ended &&
                    (m_state == GestureState::Began || m_state == GestureState::Changed)) {
                    m_state = GestureState::Ended;
                    sendActions();
                    resetIfFinished_();
                }
                return;
            }
            if (!shouldBegin()) {
                setState(GestureState::Failed);
                return;
            }
            // The first required recogniser still undecided with touches defers this result into
            // m_pending; one that recognised or is running makes this fail.
            for (auto& w : m_requiredToFail) {
                auto other = w.lock();
                if (other && other->m_state == GestureState::Possible && !other->m_touches.empty()) {
                    m_pending = state;
                    return;
                }
                if (other &&
                    (other->m_state == GestureState::Recognized || other->m_state == GestureState::Began ||
                     other->m_state == GestureState::Changed)) {
                    setState(GestureState::Failed);
                    return;
                }
            }
            enterRecognized(state);
            resetIfFinished_();
            return;
        case GestureState::Changed:
            if (m_state != GestureState::Began && m_state != GestureState::Changed) {
                return;
            }
            m_state = GestureState::Changed;
            sendActions();
            return;
        case GestureState::Cancelled:
            if (m_state != GestureState::Began && m_state != GestureState::Changed) {
                return;
            }
            m_state = GestureState::Cancelled;
            sendActions();
            resetIfFinished_();
            return;
        case GestureState::Failed: {
            if (m_state != GestureState::Possible) {
                return;
            }
            m_state = GestureState::Failed;
            m_pending.reset();
            // A copy, since a dependent that recognises runs actions, which may add links to this
            // list.
            auto dependents = m_dependents;
            for (auto& w : dependents) {
                if (auto d = w.lock()) {
                    d->failedDependency();
                }
            }
            resetIfFinished_();
            return;
        }
        case GestureState::Possible:
            return;
    }
}

void GestureRecognizer::failedDependency() {
    if (!m_pending || m_state != GestureState::Possible) {
        return;
    }
    for (auto& w : m_requiredToFail) {
        auto other = w.lock();
        // Waits while any required recogniser is still undecided with touches: with two required,
        // the first failing does nothing until the second fails too.
        if (other && other->m_state == GestureState::Possible && !other->m_touches.empty()) {
            return;
        }
    }
    GestureState s = *m_pending;
    m_pending.reset();
    enterRecognized(s);
    resetIfFinished_();
}

void GestureRecognizer::sendActions() {
    // Copied so actions may add or remove targets during the loop.
    auto actions = m_actions;
    for (auto& t : actions) {
        if (t.hasTarget && t.target.expired()) {
            continue;
        }
        if (t.action) {
            t.action(*this);
        }
    }
}

}  // namespace ui
