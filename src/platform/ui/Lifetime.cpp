/*
 * Implements a scope that ties timers, notification observers and other cancellable work to an
 * owner's life. Each registration stores a cancel callback, and optionally a done test, in a
 * shared State. lockOwner, given a weak reference to a State, yields a token only while that State
 * is live and its owner, if set, still exists. retire() swaps in a fresh State, marks the old one
 * dead and cancels its entries; cancelAll uses it to keep the scope usable, while end also stops
 * it for good, so later registrations are cancelled at once.
 */
#include "platform/ui/Lifetime.h"

#include <cstdlib>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"

namespace ui {

struct Lifetime::State {
    struct Entry {
        std::function<void()> cancel;
        std::function<bool()> done;
    };
    bool live = true;
    std::weak_ptr<const void> owner;
    // Tells an unset owner apart from an expired one, since both leave the weak pointer empty.
    bool hasOwner = false;
    std::vector<Entry> entries;
};

namespace {

// A scope used off the main thread races the main thread's callbacks: a debug build stops there.
void requireMainThread([[maybe_unused]] const char* what) {
#ifndef NDEBUG
    if (!ns::isMainThread()) {
        ns::log("ui::Lifetime::{} off the main thread", what);
        std::abort();
    }
#endif
}

// Something that is always there, kept by callbacks of a scope without an owner.
std::shared_ptr<const void> alwaysThere() {
    // A scope without an owner returns this non-null token, so callers need only a null check.
    static const auto token = std::make_shared<int>(0);
    return token;
}

}  // namespace

Lifetime::Lifetime() : m_state(std::make_shared<State>()) {}

Lifetime::~Lifetime() {
    end();
}

void Lifetime::setOwner(std::weak_ptr<const void> owner) {
    // The owner is copied to the fresh State on retire, so it lasts past cancelAll.
    m_state->owner = std::move(owner);
    m_state->hasOwner = true;
}

std::shared_ptr<const void> Lifetime::lockOwner(const std::weak_ptr<State>& weak) {
    const std::shared_ptr<State> state = weak.lock();
    if (!state || !state->live) {
        return nullptr;
    }
    if (!state->hasOwner) {
        return alwaysThere();
    }
    return state->owner.lock();
}

std::shared_ptr<ns::Timer> Lifetime::after(double seconds, std::function<void()> fn) {
    return timer(seconds, false, std::move(fn));
}

std::shared_ptr<ns::Timer> Lifetime::timer(double interval, bool repeats, std::function<void()> fn) {
    auto made = ns::Timer::scheduled(interval, repeats, std::function<void()>(bind(std::move(fn))));
    std::weak_ptr<ns::Timer> weak = made;
    // The done test treats gone or invalid timers as finished, so onEnd prunes fired one-shot
    // timers.
    onEnd(
        [weak] {
            if (auto running = weak.lock()) {
                running->invalidate();
            }
        },
        [weak] {
            auto running = weak.lock();
            return !running || !running->isValid();
        });
    return made;
}

ns::ObserverToken Lifetime::observe(std::string name,
                                    std::function<void(const ns::Notification&)> handler,
                                    ns::NotificationCenter::Queue queue) {
    const ns::ObserverToken token = ns::NotificationCenter::defaultCenter().addObserverForName(
        std::move(name), queue, bind(std::move(handler)));
    // No done test: the observer stays registered until end or cancelAll.
    onEnd([token] { ns::NotificationCenter::defaultCenter().removeObserver(token); });
    return token;
}

void Lifetime::onEnd(std::function<void()> cancel, std::function<bool()> done) {
    requireMainThread("onEnd");
    // After end the work just registered is cancelled at once.
    if (m_ended) {
        cancel();
        return;
    }
    auto& entries = m_state->entries;
    // Pruning on each registration keeps the list from growing with finished work.
    std::erase_if(entries, [](const State::Entry& entry) { return entry.done && entry.done(); });
    entries.push_back({std::move(cancel), std::move(done)});
}

void Lifetime::retire() {
    // The old state's callbacks find it retired; new work binds to a fresh one.
    std::shared_ptr<State> old = std::exchange(m_state, std::make_shared<State>());
    old->live = false;
    m_state->owner = old->owner;
    m_state->hasOwner = old->hasOwner;
    // The entries are moved out first, so cancel callbacks never change the list being walked.
    std::vector<State::Entry> entries = std::move(old->entries);
    for (auto& entry : entries) {
        if (entry.cancel) {
            entry.cancel();
        }
    }
}

void Lifetime::cancelAll() {
    requireMainThread("cancelAll");
    // After end this does nothing; the entries were already cancelled.
    if (!m_ended) {
        retire();
    }
}

void Lifetime::end() {
    if (m_ended) {
        return;
    }
    requireMainThread("end");
    retire();
    m_ended = true;
    // The fresh State made by retire is marked dead too, so nothing bound after end can lock its
    // owner.
    m_state->live = false;
}

std::size_t Lifetime::boundCount() const {
    std::size_t count = 0;
    for (const auto& entry : m_state->entries) {
        // Entries with no done test always count.
        if (!entry.done || !entry.done()) {
            ++count;
        }
    }
    return count;
}

}  // namespace ui
