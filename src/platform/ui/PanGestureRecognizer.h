#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// UIPanGestureRecognizer: begins once the finger has moved a few points, then reports every
// movement (Changed) and the lift (Ended). Translation is measured from where the finger went down.
class PanGestureRecognizer : public GestureRecognizer {
public:
    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 1 << 30;
    // Movement before the pan begins.
    static constexpr double kHysteresis = 10;

    // In the coordinates of `view` (the window for nullptr): how far the touches moved.
    gfx::Point translationInView(const View* view) const;
    void setTranslation(gfx::Point translation, const View* view);
    // Points per second, from the last movements.
    gfx::Point velocityInView(const View* view) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

protected:
    // Whether a pan may start at this touch-down point (window coordinates).
    virtual bool acceptsStart(gfx::Point windowPoint) const { return true; }

private:
    gfx::Point m_origin;   // window coordinates the translation is measured from
    gfx::Point m_current;  // last centroid
    gfx::Point m_velocity;
    double m_lastTime = 0;
    bool m_tracking = false;
};

// UIScreenEdgePanGestureRecognizer for the left edge: a pan that must start near the window's
// left edge (the navigation controller's interactive pop).
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    static constexpr double kEdgeWidth = 20;

protected:
    bool acceptsStart(gfx::Point windowPoint) const override { return windowPoint.x <= kEdgeWidth; }
};

}  // namespace ui
