#pragma once

#include <functional>

namespace ui {

// The end-of-turn pass of the user interface (Core Animation's commit). Any change to a view
// schedules one pass on the main run loop; the pass lays out every window that needs it and then
// tells the listeners (the shell's window) that a new frame can be drawn. Changes made during one
// turn of the run loop are therefore laid out and drawn together, once.
class Display {
public:
    // Schedules a pass (coalesced: at most one is queued). Main thread.
    static void setNeedsCommit();
    // Runs the pass now: lays out the windows and notifies the listeners.
    static void commit();
    // Whether a pass is queued.
    static bool commitPending();
    // Counts layout requests, so a pass can tell whether laying out asked for more.
    static void noteLayoutRequest();
    // How many changes have asked for a pass so far: a frame drawn when it had some value shows the
    // views as they stand for as long as it keeps it.
    static unsigned long long changeCount();

    // Called after each pass (the shell redraws); returns an id for removeListener.
    static int addListener(std::function<void()> listener);
    static void removeListener(int id);
};

}  // namespace ui
