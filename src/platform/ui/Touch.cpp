/*
 * Maps a touch's stored points into a view's coordinates and picks an event's touches by view.
 * Each location method shifts the point by its live window's frame origin, then converts it from
 * root coordinates; with no window the point is used as stored.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

Window* Touch::window() const {
    auto w = m_window.lock();
    // The weak window reference may hold any view; it counts only if it reports isWindow.
    return w && w->isWindow() ? static_cast<Window*>(w.get()) : nullptr;
}

gfx::Point Touch::locationInView(const View* view) const {
    Window* w = window();
    gfx::Point p = location;
    if (w) {
        p = {p.x - w->frame().x(), p.y - w->frame().y()};
    }
    if (!view) {
        return p;
    }
    return view->convertPointFromView(p, nullptr);
}

gfx::Point Touch::previousLocationInView(const View* view) const {
    Window* w = window();
    gfx::Point p = previousLocation;
    if (w) {
        p = {p.x - w->frame().x(), p.y - w->frame().y()};
    }
    if (!view) {
        return p;
    }
    return view->convertPointFromView(p, nullptr);
}

TouchSet Event::touchesForView(const View* view) const {
    TouchSet list;
    for (auto& t : touches) {
        // Passing nullptr selects touches whose view was never set or has gone away.
        if (t && t->view() == view) {
            list.push_back(t);
        }
    }
    return list;
}

}  // namespace ui
