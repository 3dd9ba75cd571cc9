#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace ui {

void GestureRecognizer::addAction(Action action, std::weak_ptr<void> target) {
    Target t;
    t.action = std::move(action);
    t.hasTarget = !target.expired();
    t.target = std::move(target);
    actions_.push_back(std::move(t));
}

void GestureRecognizer::removeTarget(const void* target) {
    if (!target) {
        actions_.clear();
        return;
    }
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                  [&](const Target& t) { return t.target.lock().get() == target; }),
                   actions_.end());
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!enabled) {
        if (state_ == GestureState::Began || state_ == GestureState::Changed)
            setState(GestureState::Cancelled);
        else if (state_ == GestureState::Possible && !touches_.empty())
            setState(GestureState::Failed);
        touches_.clear();
        resetIfFinished_();
    }
}

gfx::Point GestureRecognizer::locationInView(const View* view) const {
    gfx::Point p = lastLocation_;
    if (!touches_.empty()) {
        double x = 0, y = 0;
        for (auto& t : touches_)
            x += t->location.x, y += t->location.y;
        p = {x / touches_.size(), y / touches_.size()};
    }
    if (!view)
        return p;
    return view->convertPointFromView(p, nullptr);
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (!other || other.get() == this)
        return;
    requiredToFail_.push_back(other);
    other->dependents_.push_back(weak_from_this());
}

void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state_ == GestureState::Began || state_ == GestureState::Changed)
        setState(GestureState::Cancelled);
    else if (state_ == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::addTouch_(const TouchPtr& touch) {
    if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end())
        touches_.push_back(touch);
    lastLocation_ = touch->location;
}

void GestureRecognizer::removeTouch_(const Touch* touch) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](auto& t) { return t.get() == touch; });
    if (it == touches_.end())
        return;
    lastLocation_ = (*it)->location;
    touches_.erase(it);
}

void GestureRecognizer::resetIfFinished_() {
    if (!touches_.empty())
        return;
    if (state_ == GestureState::Possible && !pending_)
        return;
    if (state_ == GestureState::Began || state_ == GestureState::Changed)
        return;
    // A recogniser still waiting for another one to fail keeps its pending result.
    if (state_ == GestureState::Possible && pending_)
        return;
    state_ = GestureState::Possible;
    pending_.reset();
    reset();
}

bool GestureRecognizer::shouldBegin() {
    if (!enabled_)
        return false;
    if (auto d = delegate.lock()) {
        if (!d->gestureRecognizerShouldBegin(*this))
            return false;
    }
    if (view_ && !view_->gestureRecognizerShouldBegin(*this))
        return false;
    // The view the touches landed on may keep them (a control keeps its taps).
    for (auto& t : touches_) {
        View* hit = t->view();
        if (hit && hit != view_ && !hit->gestureRecognizerShouldBegin(*this))
            return false;
    }
    return true;
}

bool GestureRecognizer::mayRecognizeWith(GestureRecognizer& other) {
    if (auto d = delegate.lock()) {
        if (d->gestureRecognizerShouldRecognizeSimultaneously(*this, other))
            return true;
    }
    if (auto d = other.delegate.lock()) {
        if (d->gestureRecognizerShouldRecognizeSimultaneously(other, *this))
            return true;
    }
    return false;
}

void GestureRecognizer::enterRecognized(GestureState state) {
    auto keep = weak_from_this().lock();
    state_ = state;
    // Rivals on the same touches that are still undecided fail.
    std::vector<std::shared_ptr<GestureRecognizer>> rivals;
    for (auto& t : touches_) {
        for (auto& w : t->gestureRecognizers_) {
            auto r = w.lock();
            if (r && r.get() != this && std::find(rivals.begin(), rivals.end(), r) == rivals.end())
                rivals.push_back(r);
        }
    }
    for (auto& r : rivals) {
        if (r->state_ == GestureState::Possible && !mayRecognizeWith(*r))
            r->setState(GestureState::Failed);
    }
    if (cancelsTouchesInView) {
        for (auto& t : touches_) {
            if (t->cancelledForView_)
                continue;
            t->cancelledForView_ = true;
            if (!t->beganDelivered_)
                continue;
            if (auto v = t->viewPtr()) {
                Event e;
                e.type = EventType::Touches;
                e.timestamp = t->timestamp;
                e.touches = {t};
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
            if (state_ != GestureState::Possible) {
                // A continuous recogniser ending.
                if (state == GestureState::Ended &&
                    (state_ == GestureState::Began || state_ == GestureState::Changed)) {
                    state_ = GestureState::Ended;
                    sendActions();
                    resetIfFinished_();
                }
                return;
            }
            if (!shouldBegin()) {
                setState(GestureState::Failed);
                return;
            }
            for (auto& w : requiredToFail_) {
                auto other = w.lock();
                if (other && other->state_ == GestureState::Possible && !other->touches_.empty()) {
                    pending_ = state;
                    return;
                }
                if (other &&
                    (other->state_ == GestureState::Recognized || other->state_ == GestureState::Began ||
                     other->state_ == GestureState::Changed)) {
                    setState(GestureState::Failed);
                    return;
                }
            }
            enterRecognized(state);
            resetIfFinished_();
            return;
        case GestureState::Changed:
            if (state_ != GestureState::Began && state_ != GestureState::Changed)
                return;
            state_ = GestureState::Changed;
            sendActions();
            return;
        case GestureState::Cancelled:
            if (state_ != GestureState::Began && state_ != GestureState::Changed)
                return;
            state_ = GestureState::Cancelled;
            sendActions();
            resetIfFinished_();
            return;
        case GestureState::Failed: {
            if (state_ != GestureState::Possible)
                return;
            state_ = GestureState::Failed;
            pending_.reset();
            auto dependents = dependents_;
            for (auto& w : dependents) {
                if (auto d = w.lock())
                    d->failedDependency();
            }
            resetIfFinished_();
            return;
        }
        case GestureState::Possible:
            return;
    }
}

void GestureRecognizer::failedDependency() {
    if (!pending_ || state_ != GestureState::Possible)
        return;
    for (auto& w : requiredToFail_) {
        auto other = w.lock();
        if (other && other->state_ == GestureState::Possible && !other->touches_.empty())
            return;
    }
    GestureState s = *pending_;
    pending_.reset();
    enterRecognized(s);
    resetIfFinished_();
}

void GestureRecognizer::sendActions() {
    auto actions = actions_;
    for (auto& t : actions) {
        if (t.hasTarget && t.target.expired())
            continue;
        if (t.action)
            t.action(*this);
    }
}

}  // namespace ui
