/*
 * Keeps observers as shared entries in a mutex-guarded list; adding, removing and posting take the
 * lock only to change or copy that list, and handlers run after it is released. A post snapshots
 * the matching entries, filters them unlocked, calls posting-queue handlers at once and sends
 * main-queue ones through dispatchMain. Removal sets an entry's atomic flag so that copies already
 * taken skip their handler. Entries whose weak owner died are pruned on each add and post.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

#include "platform/foundation/Dispatch.h"

namespace ns {

struct NotificationCenter::Entry {
    std::uint64_t id = 0;
    const void* key = nullptr;
    std::weak_ptr<const void> owner;
    bool weakOwner = false;
    std::string name;
    Queue queue = Queue::Posting;
    Handler handler;
    ObjectFilter filter;
    // Set under the lock by removal, but read without it by deliver(), possibly on another thread
    // after the entry has left m_entries.
    std::atomic<bool> removed = false;

    bool ownerExpired() const { return weakOwner && owner.expired(); }
};

namespace {

// Runs an entry's handler unless it was removed or its owner died; the owner is kept alive for the
// length of the call.
void deliver(const std::shared_ptr<NotificationCenter::Entry>& entry, const Notification& notification);

}  // namespace

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may post from worker threads while the process exits.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserverForName(std::string name, Queue queue, Handler handler) {
    return addObserverImpl(nullptr, {}, false, std::move(name), queue, std::move(handler), {});
}

ObserverToken NotificationCenter::addObserverImpl(const void* key,
                                                  std::weak_ptr<const void> owner,
                                                  bool weakOwner,
                                                  std::string name,
                                                  Queue queue,
                                                  Handler handler,
                                                  ObjectFilter filter) {
    // An empty handler registers nothing and yields the zero token.
    if (!handler) {
        return {};
    }
    auto entry = std::make_shared<Entry>();
    entry->key = key;
    entry->owner = std::move(owner);
    entry->weakOwner = weakOwner;
    entry->name = std::move(name);
    entry->queue = queue;
    entry->handler = std::move(handler);
    entry->filter = std::move(filter);
    std::vector<std::shared_ptr<Entry>> expired;  // freed after the lock is released
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and only grow, so the zero token never names an entry.
    entry->id = m_nextId++;
    // Drop entries whose owners died, so that a long-lived centre does not collect them.
    pruneLocked(expired);
    m_entries.push_back(entry);
    return ObserverToken{entry->id};
}

void NotificationCenter::pruneLocked(std::vector<std::shared_ptr<Entry>>& expired) {
    std::erase_if(m_entries, [&](const std::shared_ptr<Entry>& e) {
        if (!e->ownerExpired()) {
            return false;
        }
        expired.push_back(e);
        return true;
    });
}

void NotificationCenter::removeByKey(const void* key, std::string_view name) {
    if (key == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<Entry>> removed;  // handlers freed outside the lock
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const std::shared_ptr<Entry>& e) {
        // An empty name removes every entry of the key; otherwise only entries with exactly that
        // name go.
        if (e->key != key || (!name.empty() && e->name != name)) {
            return false;
        }
        e->removed = true;
        removed.push_back(e);
        return true;
    });
    // `removed` is destroyed after the lock is released (declared before it).
}

void NotificationCenter::removeObserver(ObserverToken token) {
    if (!token) {
        return;
    }
    // Declared before the lock_guard, so the entry and its handler are freed after the lock is
    // released.
    std::shared_ptr<Entry> removed;
    std::lock_guard lock(m_mutex);
    auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->id == token.id; });
    if (it == m_entries.end()) {
        return;
    }
    (*it)->removed = true;
    removed = std::move(*it);
    m_entries.erase(it);
}

void NotificationCenter::post(std::string name, std::any object, Value userInfo) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Entry>> targets;
    std::vector<std::shared_ptr<Entry>> expired;
    {
        std::lock_guard lock(m_mutex);
        pruneLocked(expired);
        for (const auto& entry : m_entries) {
            if (!entry->name.empty() && entry->name != notification.name) {
                continue;
            }
            targets.push_back(entry);
        }
    }
    // Made on the first main-queue target and shared by all of them, so a post with no such target
    // copies nothing.
    std::shared_ptr<const Notification> queued;
    for (const auto& entry : targets) {
        // Filters run outside the lock, so a filter may itself post or change observers.
        if (entry->filter && !entry->filter(notification.object)) {
            continue;
        }
        if (entry->queue == Queue::Posting) {
            deliver(entry, notification);
            continue;
        }
        if (!queued) {
            queued = std::make_shared<const Notification>(notification);
        }
        // The lambda holds the entry past any removal; only the removed flag checked in deliver()
        // stops the call.
        dispatchMain([entry, queued] { deliver(entry, *queued); });
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(m_mutex);
    // Dead-owner entries still awaiting the next prune are not counted.
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return !e->ownerExpired(); }));
}

namespace {

void deliver(const std::shared_ptr<NotificationCenter::Entry>& entry, const Notification& notification) {
    if (entry->removed) {
        return;
    }
    // Holding the locked owner for the whole call keeps it alive while its handler runs.
    std::shared_ptr<const void> owner;
    if (entry->weakOwner) {
        owner = entry->owner.lock();
        if (!owner) {
            return;
        }
    }
    entry->handler(notification);
}

}  // namespace

}  // namespace ns
