#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/Value.h"

namespace ns {

// A posted notification. `object` is whatever the poster passes (a shared_ptr to itself, a Value,
// a string...): read it with std::any_cast. `userInfo` is a Value (a dictionary, or null).
struct Notification {
    std::string name;
    std::any object;
    Value userInfo;

    // The object as T when it holds exactly a T, else nullptr.
    template <class T>
    const T* objectAs() const {
        return std::any_cast<T>(&object);
    }
};

// Identifies a block observer; pass it to removeObserver(). Zero means none.
struct ObserverToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const ObserverToken&) const = default;
};

// The process's notification centre, as NSNotificationCenter, safe from every thread.
//
// - addObserver(owner, name, handler): the handler runs synchronously on the posting thread.
// - addObserverForName(name, queue, handler, owner): with Queue::Main the handler runs later on the
//   main queue; with Queue::Posting synchronously on the posting thread.
// - An owner is held weakly. While its handler runs the owner is kept alive; once the owner is
//   gone its handlers do nothing and are dropped. removeObserver(owner) ends every observer the
//   owner registered, block observers included, even deliveries already queued for the main
//   thread.
// - Handlers run outside the centre's lock, in registration order: they may post, add and remove
//   observers. An observer added during a post is not called for that post; one removed during a
//   post is not called after its removal.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    // Optional filter on the posted object (NSNotificationCenter's `object:` argument).
    using ObjectFilter = std::function<bool(const std::any&)>;
    enum class Queue { Posting, Main };

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observer owned by a shared object (a screen, a model): held weakly.
    template <class T>
    void addObserver(const std::shared_ptr<T>& owner,
                     std::string name,
                     Handler handler,
                     ObjectFilter filter = {}) {
        addObserverImpl(ownerKey(owner.get()), std::weak_ptr<const void>(owner), true, std::move(name),
                        Queue::Posting, std::move(handler), std::move(filter));
    }
    // Observer identified by a plain key (an object with static lifetime, or one that removes
    // itself before it dies): no liveness check. Remove it from the most-derived class's
    // destructor at the latest: in a base-class destructor the object's address may differ.
    template <class T>
    void addObserver(const T* ownerKeyPointer, std::string name, Handler handler, ObjectFilter filter = {}) {
        addObserverImpl(ownerKey(ownerKeyPointer), {}, false, std::move(name), Queue::Posting,
                        std::move(handler), std::move(filter));
    }

    // Block observer. An empty name observes every notification.
    ObserverToken addObserverForName(std::string name, Queue queue, Handler handler);
    template <class T>
    ObserverToken addObserverForName(std::string name,
                                     Queue queue,
                                     Handler handler,
                                     const std::shared_ptr<T>& owner) {
        return addObserverImpl(ownerKey(owner.get()), std::weak_ptr<const void>(owner), true, std::move(name),
                               queue, std::move(handler), {});
    }

    // Ends every observer of `owner` (pass the owner object or its shared_ptr).
    template <class T>
    void removeObserver(const T* owner) {
        removeByKey(ownerKey(owner), {});
    }
    template <class T>
    void removeObserver(const std::shared_ptr<T>& owner) {
        removeByKey(ownerKey(owner.get()), {});
    }
    // Ends the owner's observers of one name.
    template <class T>
    void removeObserver(const T* owner, std::string_view name) {
        removeByKey(ownerKey(owner), name);
    }
    void removeObserver(ObserverToken token);

    void post(const Notification& notification);
    void post(std::string name, std::any object = {}, Value userInfo = {});

    // Number of registered observers whose owner is alive (for tests).
    std::size_t observerCount() const;

    struct Entry;

private:
    // The address that identifies an owner: the most-derived object, so that a pointer to any
    // base of the same object finds the same observers.
    template <class T>
    static const void* ownerKey(const T* p) {
        if constexpr (std::is_polymorphic_v<T>) {
            return p ? dynamic_cast<const void*>(p) : nullptr;
        } else {
            return static_cast<const void*>(p);
        }
    }

    ObserverToken addObserverImpl(const void* key,
                                  std::weak_ptr<const void> owner,
                                  bool weakOwner,
                                  std::string name,
                                  Queue queue,
                                  Handler handler,
                                  ObjectFilter filter);
    void removeByKey(const void* key, std::string_view name);
    // Moves the entries whose owner died out of the list (the caller frees them unlocked).
    void pruneLocked(std::vector<std::shared_ptr<Entry>>& expired);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
    std::uint64_t m_nextId = 1;
};

}  // namespace ns
