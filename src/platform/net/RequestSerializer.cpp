/*
 * Builds requests from the serializer's stored fields and time-out, adding default Accept-Language
 * and User-Agent fields where these are unset. The user agent's inputs, bundle information and the
 * current device profile, are read on every call, but the text is formatted again under a mutex
 * only when one of them has changed. The Accept-Language text is formed once per process from a
 * fixed language list.
 */
#include "platform/net/RequestSerializer.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/MutexLock.h"

namespace net {

namespace {

// The languages the simulated user prefers, most preferred first.
const std::vector<std::string>& preferredLanguages() {
    // Fixed list, most preferred first; only the first six are used for weights.
    static const std::vector<std::string> languages = {"zh-Hans-CN", "en-US"};
    return languages;
}

// Returns the first non-empty string among the values for `key` and `fallbackKey`, else
// `fallback`; a value that is not a string is passed over.
std::string infoText(const std::string& key, const std::string& fallbackKey, const std::string& fallback) {
    const ns::Bundle& bundle = ns::Bundle::main();
    for (const auto* name : {&key, &fallbackKey}) {
        const ns::Value& value = bundle.objectForInfoDictionaryKey(*name);
        if (value.isString() && !value.asString()->empty()) {
            return *value.asString();
        }
    }
    return fallback;
}

// Every request asks for the user agent; its text is made again only when what it is made of has
// changed.
struct UserAgentCache {
    struct Made {
        std::string executable;
        std::string version;
        std::string model;
        std::string systemVersion;
        // Compared exactly, so any change of scale formats the text again.
        double scale = 0;
        std::string text;

        bool sameSourceAs(const Made& other) const {
            return executable == other.executable && version == other.version && model == other.model &&
                   systemVersion == other.systemVersion && scale == other.scale;
        }
    };
    ns::Mutex mutex;
    Made made GUARDED_BY(mutex);
};

UserAgentCache& userAgentCache() {
    static UserAgentCache cache;
    return cache;
}

}  // namespace

std::string RequestSerializer::defaultUserAgent() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    const std::string executable = infoText("CFBundleExecutable", "CFBundleIdentifier", "moye");
    const std::string version = infoText("CFBundleShortVersionString", "CFBundleVersion", "1.0");
    UserAgentCache& cache = userAgentCache();
    ns::MutexLock lock(cache.mutex);
    UserAgentCache::Made wanted{executable, version, device.model, device.systemVersion, device.scale, {}};
    // An empty text means nothing has been made yet.
    if (cache.made.text.empty() || !cache.made.sameSourceAs(wanted)) {
        // Scale is printed with two decimals, e.g. 3 gives "Scale/3.00".
        wanted.text = ns::format("%@/%@ (%@; iOS %@; Scale/%0.2f)", executable, version, device.model,
                                 device.systemVersion, device.scale);
        cache.made = std::move(wanted);
    }
    return cache.made.text;
}

std::string RequestSerializer::defaultAcceptLanguage() {
    static const std::string text = [] {
        std::string languagesText;
        const auto& languages = preferredLanguages();
        // At most six languages, so the weight never falls below 0.5.
        for (std::size_t i = 0; i < languages.size() && i < 6; ++i) {
            if (!languagesText.empty()) {
                languagesText += ", ";
            }
            const double weight = 1.0 - 0.1 * static_cast<double>(i);
            // %0.1g keeps one significant digit: 1.0 prints as "1", a third language's 0.8 as
            // "0.8".
            languagesText += ns::format("%@;q=%0.1g", languages[i], weight);
        }
        return languagesText;
    }();
    return text;
}

HttpRequest RequestSerializer::requestWithMethod(std::string method, std::string_view address) const {
    HttpRequest request{Url::parse(address)};
    request.setMethod(std::move(method));
    request.setTimeoutInterval(m_timeoutInterval);
    HeaderFields& headers = request.headers();
    // The stored fields replace whatever the request came with, so the defaults can only follow
    // them.
    headers = m_fields;
    if (!headers.has("Accept-Language")) {
        headers.set("Accept-Language", defaultAcceptLanguage());
    }
    if (!headers.has("User-Agent")) {
        headers.set("User-Agent", defaultUserAgent());
    }
    return request;
}

}  // namespace net
