/*
 * Implements the session's accessors: each takes the one mutex for its read or write and hands
 * back a copy or a shared pointer, so no caller keeps the lock afterwards. filterWords loads the
 * title-filter words once, outside the lock, and stores the first non-empty result.
 * AppState::current reaches the state through the shared application's delegate.
 */
#include "core/AppSession.h"

#include "platform/foundation/MutexLock.h"

std::string AppSession::zhuiShuUserAgent() const {
    ns::MutexLock guard(m_mutex);
    return m_zhuiShuUserAgent;
}

void AppSession::setZhuiShuUserAgent(std::string agent) {
    ns::MutexLock guard(m_mutex);
    m_zhuiShuUserAgent = std::move(agent);
}

std::string AppSession::souGouUserAgent() const {
    ns::MutexLock guard(m_mutex);
    return m_souGouUserAgent;
}

void AppSession::setSouGouUserAgent(std::string agent) {
    ns::MutexLock guard(m_mutex);
    m_souGouUserAgent = std::move(agent);
}

std::shared_ptr<const std::vector<std::string>> AppSession::filterWords(
    const std::function<std::vector<std::string>()>& load) {
    {
        ns::MutexLock guard(m_mutex);
        // An empty list counts as not loaded, so a load that returned nothing is tried again on
        // the next call.
        if (m_filterWords && !m_filterWords->empty()) {
            return m_filterWords;
        }
    }
    // Loaded outside the lock: reading the lists may take a while. Two first uses at once load
    // twice and keep one result.
    auto words = std::make_shared<const std::vector<std::string>>(load ? load() : std::vector<std::string>{});
    ns::MutexLock guard(m_mutex);
    // Checked again after the load, because another caller may have stored words meanwhile; that
    // earlier result is kept and returned instead of this one.
    if (!m_filterWords || m_filterWords->empty()) {
        m_filterWords = std::move(words);
    }
    return m_filterWords;
}

std::vector<std::string> AppSession::filterArry() const {
    ns::MutexLock guard(m_mutex);
    // A copy made under the lock; before the first filterWords call the pointer is null and an
    // empty list is returned.
    return m_filterWords ? *m_filterWords : std::vector<std::string>{};
}

ns::Value AppSession::alreadyChangeSourceDic() const {
    ns::MutexLock guard(m_mutex);
    return m_changeSourceRecords;
}

void AppSession::updateChangeSourceRecords(const std::function<void(ns::Value&)>& edit) {
    ns::MutexLock guard(m_mutex);
    // edit runs with the lock held, so any call from it back into the session would try to take
    // the same mutex again.
    edit(m_changeSourceRecords);
}

ns::Value AppSession::alreadyChooeseSourceArry() const {
    ns::MutexLock guard(m_mutex);
    return m_chosenSources;
}

void AppSession::setAlreadyChooeseSourceArry(ns::Value sites) {
    ns::MutexLock guard(m_mutex);
    m_chosenSources = std::move(sites);
}

bool AppSession::isAutoRead() const {
    ns::MutexLock guard(m_mutex);
    return m_isAutoRead;
}

void AppSession::setIsAutoRead(bool on) {
    ns::MutexLock guard(m_mutex);
    m_isAutoRead = on;
}

ViewType AppSession::currentviewType() const {
    ns::MutexLock guard(m_mutex);
    return m_currentviewType;
}

void AppSession::setCurrentviewType(ViewType type) {
    ns::MutexLock guard(m_mutex);
    m_currentviewType = type;
}

AppSession::FetchHandler AppSession::completionHandler() const {
    ns::MutexLock guard(m_mutex);
    // Handed out as a copy, so the caller can invoke the handler after the lock is released.
    return m_completionHandler;
}

void AppSession::setCompletionHandler(FetchHandler handler) {
    ns::MutexLock guard(m_mutex);
    m_completionHandler = std::move(handler);
}

std::shared_ptr<AppSession::BookList> AppSession::booksList() const {
    ns::MutexLock guard(m_mutex);
    return m_booksList;
}

void AppSession::setBooksList(std::shared_ptr<BookList> books) {
    ns::MutexLock guard(m_mutex);
    m_booksList = std::move(books);
}

std::shared_ptr<ui::Window> AppSession::window() const {
    ns::MutexLock guard(m_mutex);
    return m_window;
}

void AppSession::setWindow(std::shared_ptr<ui::Window> window) {
    ns::MutexLock guard(m_mutex);
    m_window = std::move(window);
}

AppState* AppState::current() {
    // The cast gives null when there is no delegate or it does not implement AppStateOwner;
    // current() then returns nullptr.
    auto* owner = dynamic_cast<AppStateOwner*>(ui::Application::shared().delegate().get());
    return owner ? &owner->appState() : nullptr;
}
