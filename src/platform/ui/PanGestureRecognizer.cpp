#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/View.h"

namespace ui {

namespace {
gfx::Point centroid(const TouchSet& touches) {
    double x = 0, y = 0;
    for (auto& t : touches)
        x += t->location.x, y += t->location.y;
    if (touches.empty())
        return {};
    return {x / touches.size(), y / touches.size()};
}

// A window-space vector in a view's coordinates (rotations and scales of the view apply).
gfx::Point vectorInView(gfx::Point v, const View* view) {
    if (!view)
        return v;
    gfx::Point a = view->convertPointFromView({0, 0}, nullptr);
    gfx::Point b = view->convertPointFromView(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}
}  // namespace

gfx::Point PanGestureRecognizer::translationInView(const View* view) const {
    return vectorInView({current_.x - origin_.x, current_.y - origin_.y}, view);
}

void PanGestureRecognizer::setTranslation(gfx::Point translation, const View* view) {
    gfx::Point inWindow = translation;
    if (view) {
        gfx::Point a = view->convertPointToView({0, 0}, nullptr);
        gfx::Point b = view->convertPointToView(translation, nullptr);
        inWindow = {b.x - a.x, b.y - a.y};
    }
    origin_ = {current_.x - inWindow.x, current_.y - inWindow.y};
}

gfx::Point PanGestureRecognizer::velocityInView(const View* view) const {
    return vectorInView(velocity_, view);
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    if (state() == GestureState::Possible && !tracking_) {
        gfx::Point p = touches.front()->location;
        if (!acceptsStart(p)) {
            setState(GestureState::Failed);
            return;
        }
        tracking_ = true;
        origin_ = current_ = centroid(touches_list());
        lastTime_ = event.timestamp;
        velocity_ = {};
        return;
    }
    if (static_cast<int>(numberOfTouches()) > maximumNumberOfTouches && state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    if (!tracking_)
        return;
    gfx::Point p = centroid(touches_list());
    double dt = event.timestamp - lastTime_;
    if (dt > 0)
        velocity_ = {(p.x - current_.x) / dt, (p.y - current_.y) / dt};
    lastTime_ = event.timestamp;
    current_ = p;
    int n = static_cast<int>(numberOfTouches());
    if (state() == GestureState::Possible) {
        if (n < minimumNumberOfTouches || n > maximumNumberOfTouches)
            return;
        if (std::hypot(p.x - origin_.x, p.y - origin_.y) >= kHysteresis)
            setState(GestureState::Began);
        return;
    }
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Changed);
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!tracking_)
        return;
    if (numberOfTouches() > touches.size())
        return;
    if (state() == GestureState::Began || state() == GestureState::Changed) {
        // A finger that rested before lifting has no velocity left.
        if (event.timestamp - lastTime_ > 0.1)
            velocity_ = {};
        setState(GestureState::Ended);
    } else if (state() == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void PanGestureRecognizer::reset() {
    tracking_ = false;
    velocity_ = {};
}

}  // namespace ui
