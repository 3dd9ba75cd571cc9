#include "platform/net/RequestSerializer.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"

namespace net {

namespace {

// The languages the simulated user prefers, most preferred first.
const std::vector<std::string>& preferredLanguages() {
    static const std::vector<std::string> languages = {"zh-Hans-CN", "en-US"};
    return languages;
}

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

}  // namespace

std::string RequestSerializer::defaultUserAgent() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    return ns::format("%@/%@ (%@; iOS %@; Scale/%0.2f)",
                      infoText("CFBundleExecutable", "CFBundleIdentifier", "moye"),
                      infoText("CFBundleShortVersionString", "CFBundleVersion", "1.0"), device.model,
                      device.systemVersion, device.scale);
}

std::string RequestSerializer::defaultAcceptLanguage() {
    std::string text;
    const auto& languages = preferredLanguages();
    for (std::size_t i = 0; i < languages.size() && i < 6; ++i) {
        if (!text.empty()) {
            text += ", ";
        }
        const double weight = 1.0 - 0.1 * static_cast<double>(i);
        text += ns::format("%@;q=%0.1g", languages[i], weight);
    }
    return text;
}

HttpRequest RequestSerializer::requestWithMethod(std::string method, std::string_view address) const {
    HttpRequest request{Url::parse(address)};
    request.setMethod(std::move(method));
    request.setTimeoutInterval(m_timeoutInterval);
    HeaderFields& headers = request.headers();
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
