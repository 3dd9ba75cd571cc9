/*
 * Coalesces view changes into one layout-and-notify pass per run loop turn. setNeedsCommit counts
 * every change and queues at most one pass; commit lays out all windows, repeating while layout
 * records new requests, then calls each listener. The change counter is atomic because
 * setNeedsCommit bumps it before checking the thread.
 */
#include "platform/ui/Display.h"

#include <atomic>
#include <map>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
bool pending = false;
std::map<int, std::function<void()>>& listeners() {
    // Allocated once and never freed, so the map outlives static destruction.
    static auto& map = *new std::map<int, std::function<void()>>;
    return map;
}
int nextListener = 1;
unsigned long long layoutRequests = 0;
std::atomic<unsigned long long> changes{0};
bool committing = false;
}  // namespace

void Display::setNeedsCommit() {
    changes.fetch_add(1, std::memory_order_relaxed);
    if (pending) {
        return;
    }
    // Off the main thread the change is only counted; no pass is queued.
    if (!ns::isMainThread()) {
        return;
    }
    pending = true;
    ns::RunLoop::main().post([]() {
        // A pass run directly through commit clears pending, so this queued one then does nothing.
        if (pending) {
            commit();
        }
    });
}

bool Display::commitPending() {
    return pending;
}

unsigned long long Display::changeCount() {
    return changes.load(std::memory_order_relaxed);
}

void Display::noteLayoutRequest() {
    ++layoutRequests;
}

void Display::commit() {
    if (committing) {
        return;
    }
    committing = true;
    // Changes made while laying out are part of this pass, not a new one.
    pending = true;
    // Layout may ask for more layout (a view resizing its siblings); a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        // A round with no new layout requests ends the loop; if rounds keep asking, it still stops
        // after four.
        unsigned long long before = layoutRequests;
        for (Window* w : Window::windows()) {
            w->layoutIfNeeded();
        }
        if (layoutRequests == before) {
            break;
        }
    }
    pending = false;
    committing = false;
    // Listeners run on a copy, so one may add or remove listeners; pending is already false, so
    // their changes queue a new pass.
    auto copy = listeners();
    for (auto& [id, fn] : copy) {
        fn();
    }
}

int Display::addListener(std::function<void()> listener) {
    int id = nextListener++;
    listeners()[id] = std::move(listener);
    return id;
}

void Display::removeListener(int id) {
    listeners().erase(id);
}

}  // namespace ui
