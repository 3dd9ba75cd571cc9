#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace ns {
class Timer;
}

namespace ui {

// The work a screen starts that must not outlive it: timers, delayed steps, network tasks,
// notification observers and the callbacks it hands to others. Each binds to the scope; ending the
// scope (the screen leaves) or destroying it (the screen goes) stops them all: timers are
// invalidated, tasks cancelled, observers removed, and every callback bound to it turns into
// nothing, also one already queued on the main thread.
//
// A bound callback keeps the scope's owner (the screen) alive while it runs, so it may use the
// screen's members through a plain `this` and may make the screen leave. Without an owner, or once
// the owner is gone, the callback does nothing.
//
// Main thread only: bind, call bound callbacks and end on the main thread (network completions,
// timers and main-queue observers already run there).
class Lifetime {
public:
    Lifetime();
    ~Lifetime();
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // The object kept alive while a bound callback runs (a screen passes itself, held weakly).
    void setOwner(std::weak_ptr<const void> owner);

    // `fn` as a callback that runs only while the scope lives and its owner exists. A callback
    // that would return a value returns a default one when it does not run.
    template <class F>
    auto bind(F fn) {
        return [state = std::weak_ptr<State>(m_state), fn = std::move(fn)](auto&&... args) mutable {
            using Result = std::invoke_result_t<F&, decltype(args)...>;
            const std::shared_ptr<const void> keep = lockOwner(state);
            if (!keep) {
                if constexpr (std::is_void_v<Result>) {
                    return;
                } else {
                    return Result{};
                }
            }
            return fn(std::forward<decltype(args)>(args)...);
        };
    }

    // A delayed step: `fn` on the main thread `seconds` from now (run loop clock), unless the scope
    // ends first. Invalidate the timer to cancel the step alone.
    std::shared_ptr<ns::Timer> after(double seconds, std::function<void()> fn);
    // A timer on the main run loop, invalidated when the scope ends.
    std::shared_ptr<ns::Timer> timer(double interval, bool repeats, std::function<void()> fn);
    // An observer of `name`: on the main queue, or synchronously on the posting thread (then posts
    // must come from the main thread). Removed when the scope ends.
    ns::ObserverToken observe(std::string name,
                              std::function<void(const ns::Notification&)> handler,
                              ns::NotificationCenter::Queue queue = ns::NotificationCenter::Queue::Main);
    // Something the scope stops when it ends: `cancel` runs then, unless `done` says it already
    // finished (a finished entry is also dropped as later ones arrive).
    void onEnd(std::function<void()> cancel, std::function<bool()> done = {});
    // A task or operation with a cancel(): cancelled when the scope ends if it still exists.
    template <class Task>
    std::shared_ptr<Task> hold(std::shared_ptr<Task> task) {
        std::weak_ptr<Task> weak = task;
        onEnd(
            [weak] {
                if (auto running = weak.lock()) {
                    running->cancel();
                }
            },
            [weak] { return weak.expired(); });
        return task;
    }

    // Stops everything bound so far and turns its callbacks into nothing; work bound afterwards
    // runs as usual (a screen whose view is made anew).
    void cancelAll();
    // Stops everything bound and everything bound later (the screen has left). Ending twice does
    // nothing.
    void end();
    bool hasEnded() const { return m_ended; }
    // How many entries wait to be stopped (tests).
    std::size_t boundCount() const;

    struct State;

private:
    static std::shared_ptr<const void> lockOwner(const std::weak_ptr<State>& state);
    // Stops the entries and retires the state their callbacks look at.
    void retire();

    std::shared_ptr<State> m_state;
    bool m_ended = false;
};

}  // namespace ui
