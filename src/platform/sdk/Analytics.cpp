/*
 * Keeps the analytics client's state behind one mutex: key, version, started flag, the latest
 * parameter dictionary and a generation counter. updateOnlineConfig builds the query and takes a
 * snapshot of the generation while holding the lock, then sends a GET without it. The completion
 * parses the answer and hands it to receive, which stores it only if no reset has bumped the
 * generation since, then posts the notification. getConfigParams and onlineParameters read the
 * stored dictionary under the same lock.
 */
#include "platform/sdk/Analytics.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/DataTask.h"
#include "platform/net/RequestSerializer.h"
#include "platform/net/Url.h"

namespace sdk {

Analytics& Analytics::shared() {
    // Never destroyed: an answer may still arrive while the process exits.
    static Analytics* analytics = new Analytics;
    return *analytics;
}

void Analytics::setAppVersion(std::string version) {
    std::lock_guard lock(m_mutex);
    m_appVersion = std::move(version);
}

std::string Analytics::appVersion() const {
    std::lock_guard lock(m_mutex);
    return m_appVersion;
}

// Calling it again replaces the key. updateOnlineConfig returns early until this has run once.
void Analytics::startWithAppkey(std::string appKey) {
    std::lock_guard lock(m_mutex);
    m_appKey = std::move(appKey);
    m_started = true;
}

std::string Analytics::appKey() const {
    std::lock_guard lock(m_mutex);
    return m_appKey;
}

bool Analytics::isStarted() const {
    std::lock_guard lock(m_mutex);
    return m_started;
}

void Analytics::updateOnlineConfig() {
    std::string address;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            return;
        }
        // The key and version are read under the lock so one request carries a matching pair.
        // Escaping stops an "&", "=" or "#" in them from cutting the query: a version "1.0&x" is
        // sent as "1.0%26x".
        address = ns::format("http://%@/online_config?appkey=%@&version=%@", kHost,
                             net::escapeQueryValue(m_appKey), net::escapeQueryValue(m_appVersion));
        // This ties the request to the state it was built from, so receive can tell whether a
        // reset came in between.
        generation = m_generation;
    }
    // The lock is already released here, so the network work and its callback never run while it
    // is held.
    net::RequestSerializer serializer;
    auto task = net::DataTask::make(
        serializer.requestWithMethod("GET", address),
        [this, generation](const std::string& data, const std::optional<net::HttpResponse>& response,
                           const std::optional<net::Error>& error) {
            // A transport error, a missing response or a status that is not a success drops the
            // answer, and the earlier parameters stay.
            if (error || !response || !response->isSuccess()) {
                return;
            }
            if (std::optional<ns::Value> parameters = parametersFromAnswer(data)) {
                receive(generation, *parameters);
            }
        });
    task->resume();
}

void Analytics::receive(std::uint64_t generation, const ns::Value& parameters) {
    {
        std::lock_guard lock(m_mutex);
        // Example: a fetch starts at generation 0 and resetForTesting then makes it 1, so the
        // answer carrying 0 is discarded.
        if (generation != m_generation) {
            return;
        }
        m_parameters = parameters;
    }
    // The post comes after the lock is released. An observer that calls getConfigParams or
    // onlineParameters from within the post therefore does not lock a std::mutex that is already
    // held.
    ns::NotificationCenter::defaultCenter().post(kOnlineConfigDidFinishedNotification, {}, parameters);
}

std::optional<std::string> Analytics::getConfigParams(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    return parameterText(m_parameters, name);
}

std::optional<ns::Value> Analytics::parametersFromAnswer(const std::string& answer) {
    std::optional<ns::Value> parsed = ns::parseJson(answer);
    // A JSON array, string or number gives nothing, just as unparsable text does.
    if (!parsed || !parsed->isDictionary()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> Analytics::parameterText(const ns::Value& parameters, const std::string& name) {
    const ns::Value& value = parameters[name];
    // An absent name reads as a null value and gives nothing, as does any value that reports null.
    if (value.isNull()) {
        return std::nullopt;
    }
    return ns::format("%@", value);
}

ns::Value Analytics::onlineParameters() const {
    std::lock_guard lock(m_mutex);
    return m_parameters;
}

void Analytics::resetForTesting() {
    std::lock_guard lock(m_mutex);
    m_appVersion.clear();
    m_appKey.clear();
    m_started = false;
    // This restores the empty dictionary the member starts with, rather than a null value.
    m_parameters = ns::Value::dictionary();
    // Any answer still in flight now carries a stale generation and is dropped by receive.
    ++m_generation;
}

}  // namespace sdk
