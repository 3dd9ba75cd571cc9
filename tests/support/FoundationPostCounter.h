#pragma once

#include "platform/foundation/NotificationCenter.h"

// Counts the posts of a notification while it lives (on the posting thread, so a post is counted
// before post() returns).
class PostCounter {
public:
    explicit PostCounter(const char* name) {
        m_token = ns::NotificationCenter::defaultCenter().addObserverForName(
            name, ns::NotificationCenter::Queue::Posting, [this](const ns::Notification&) { ++count; });
    }
    ~PostCounter() { ns::NotificationCenter::defaultCenter().removeObserver(m_token); }
    PostCounter(const PostCounter&) = delete;
    PostCounter& operator=(const PostCounter&) = delete;

    int count = 0;

private:
    ns::ObserverToken m_token;
};
