/*
 * Tracks the centroid of the recognizer's touches from touch-down. Movement past kHysteresis turns
 * the gesture to Began, each later move gives Changed, and the last lift gives Ended, or Failed if
 * it comes before the gesture began. Translation is the window-space difference between the last
 * centroid and m_origin, and setTranslation moves m_origin rather than storing an offset. Velocity
 * is the last move's distance over its time step. Both are turned into a view's coordinates by
 * mapping two window points and subtracting, and reset() must clear m_tracking before a new
 * gesture can start.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/View.h"

namespace ui {

namespace {
gfx::Point centroid(const TouchSet& touches) {
    double x = 0, y = 0;
    for (auto& t : touches) {
        x += t->location.x, y += t->location.y;
    }
    // With no touches the sum is zero anyway; returning here avoids dividing by zero and yields
    // (0, 0).
    if (touches.empty()) {
        return {};
    }
    return {x / touches.size(), y / touches.size()};
}

// A window-space vector in a view's coordinates (rotations and scales of the view apply).
gfx::Point vectorInView(gfx::Point v, const View* view) {
    if (!view) {
        return v;
    }
    // Mapping both the origin and the vector and subtracting cancels the view's position. For a
    // view at window offset (100, 50) with no transform, (0, 0) maps to (-100, -50) and (30, 0) to
    // (-70, -50), giving (30, 0).
    gfx::Point a = view->convertPointFromView({0, 0}, nullptr);
    gfx::Point b = view->convertPointFromView(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}
}  // namespace

gfx::Point PanGestureRecognizer::translationInView(const View* view) const {
    return vectorInView({m_current.x - m_origin.x, m_current.y - m_origin.y}, view);
}

void PanGestureRecognizer::setTranslation(gfx::Point translation, const View* view) {
    gfx::Point inWindow = translation;
    if (view) {
        gfx::Point a = view->convertPointToView({0, 0}, nullptr);
        gfx::Point b = view->convertPointToView(translation, nullptr);
        inWindow = {b.x - a.x, b.y - a.y};
    }
    // Shifts the origin so that current minus origin equals the requested translation. With
    // current (200, 300), setting (0, 0) puts the origin at (200, 300), so the translation
    // restarts from zero.
    m_origin = {m_current.x - inWindow.x, m_current.y - inWindow.y};
}

gfx::Point PanGestureRecognizer::velocityInView(const View* view) const {
    return vectorInView(m_velocity, view);
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    // Only the first touch-down of a gesture starts tracking; touches added later fall through to
    // the touch-count check below.
    if (state() == GestureState::Possible && !m_tracking) {
        gfx::Point p = touches.front()->location;
        // The start test looks at one touch only; the screen-edge subclass fails here for any x
        // beyond 20 points.
        if (!acceptsStart(p)) {
            setState(GestureState::Failed);
            return;
        }
        m_tracking = true;
        m_origin = m_current = centroid(touches_list());
        m_lastTime = event.timestamp;
        m_velocity = {};
        return;
    }
    // The first touch-down returns above, so this limit applies only to touches added while the
    // gesture is still Possible.
    if (static_cast<int>(numberOfTouches()) > maximumNumberOfTouches && state() == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    if (!m_tracking) {
        return;
    }
    gfx::Point p = centroid(touches_list());
    double dt = event.timestamp - m_lastTime;
    // Two events with the same timestamp keep the previous velocity instead of dividing by zero. A
    // 12-point move in 0.016 s gives 750 points per second.
    if (dt > 0) {
        m_velocity = {(p.x - m_current.x) / dt, (p.y - m_current.y) / dt};
    }
    m_lastTime = event.timestamp;
    m_current = p;
    int n = static_cast<int>(numberOfTouches());
    if (state() == GestureState::Possible) {
        // Outside the allowed touch count the gesture waits in Possible, but the centroid above is
        // still updated.
        if (n < minimumNumberOfTouches || n > maximumNumberOfTouches) {
            return;
        }
        // Moving by (6, 8) gives a distance of exactly 10 and begins the pan. The translation
        // stays measured from touch-down, so it already reads at least 10 points when Began is
        // reported.
        if (std::hypot(p.x - m_origin.x, p.y - m_origin.y) >= kHysteresis) {
            setState(GestureState::Began);
        }
        return;
    }
    if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!m_tracking) {
        return;
    }
    // While fingers remain beyond those lifting now, the gesture goes on.
    if (numberOfTouches() > touches.size()) {
        return;
    }
    if (state() == GestureState::Began || state() == GestureState::Changed) {
        // A finger that rested before lifting has no velocity left.
        if (event.timestamp - m_lastTime > 0.1) {
            m_velocity = {};
        }
        setState(GestureState::Ended);
    } else if (state() == GestureState::Possible) {
        // Lifted before moving past the hysteresis, as in a tap, the pan fails.
        setState(GestureState::Failed);
    }
}

void PanGestureRecognizer::reset() {
    // Origin and current are left as they are; the next touchesBegan overwrites both.
    m_tracking = false;
    m_velocity = {};
}

}  // namespace ui
