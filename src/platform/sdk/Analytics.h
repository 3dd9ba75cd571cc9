#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace sdk {

// The analytics service's client: the application registers its key and version, and asks for the
// online parameters, a dictionary the service keeps for the application. They arrive later (on the
// main thread), are kept for the rest of the process and are announced by posting
// kOnlineConfigDidFinishedNotification with the dictionary as user information. Each fetch that
// brings an answer posts again. A failed fetch posts nothing and keeps what was there.
//
// The service is the host kHost (the hosts table points it at the stand-in services):
// GET /online_config?appkey=<key>&version=<version>, answered with one JSON object.
class Analytics {
public:
    static constexpr const char* kHost = "config.analytics.test";
    static constexpr const char* kOnlineConfigDidFinishedNotification = "OnlineConfigDidFinishedNotification";

    static Analytics& shared();

    void setAppVersion(std::string version);
    std::string appVersion() const;
    void startWithAppkey(std::string appKey);
    std::string appKey() const;
    bool isStarted() const;

    // Asks the service for the parameters; returns at once. Does nothing before startWithAppkey.
    void updateOnlineConfig();

    // The current text of one parameter (numbers as their description); nothing when no answer has
    // brought it.
    std::optional<std::string> getConfigParams(const std::string& name) const;
    // Every parameter of the latest answer (an empty dictionary before the first).
    ns::Value onlineParameters() const;

    // The parameters in the service's answer: one JSON object; nothing for anything else, which
    // keeps what was there.
    static std::optional<ns::Value> parametersFromAnswer(const std::string& answer);
    // The text of one parameter as getConfigParams gives it.
    static std::optional<std::string> parameterText(const ns::Value& parameters, const std::string& name);

    // Back to a client that was never started (tests).
    void resetForTesting();

private:
    Analytics() = default;
    void receive(std::uint64_t generation, const ns::Value& parameters);

    mutable std::mutex m_mutex;
    std::string m_appVersion;
    std::string m_appKey;
    bool m_started = false;
    ns::Value m_parameters = ns::Value::dictionary();
    // Answers to fetches made before a reset are dropped.
    std::uint64_t m_generation = 0;
};

}  // namespace sdk
