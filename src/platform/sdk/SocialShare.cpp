#include "platform/sdk/SocialShare.h"

#include <algorithm>

namespace sdk {

const std::vector<std::string>& SocialShare::allPlatforms() {
    static const std::vector<std::string> platforms = {
        "wxsession", "wxtimeline", "wxfavorite", "qq", "qzone", "sina", "facebook", "twitter", "email", "sms",
    };
    return platforms;
}

SocialShare& SocialShare::shared() {
    static SocialShare* share = new SocialShare;
    return *share;
}

void SocialShare::setAppKey(std::string appKey) {
    std::lock_guard lock(m_mutex);
    m_appKey = std::move(appKey);
}

std::string SocialShare::appKey() const {
    std::lock_guard lock(m_mutex);
    return m_appKey;
}

void SocialShare::hideNotInstallPlatforms(std::vector<std::string> platformCodes) {
    std::lock_guard lock(m_mutex);
    m_hidden = std::move(platformCodes);
}

std::vector<std::string> SocialShare::hiddenPlatforms() const {
    std::lock_guard lock(m_mutex);
    return m_hidden;
}

void SocialShare::setWXAppId(std::string appId, std::string appSecret, std::string url) {
    std::lock_guard lock(m_mutex);
    m_messaging = {std::move(appId), std::move(appSecret), std::move(url)};
}

SocialShare::MessagingService SocialShare::messagingService() const {
    std::lock_guard lock(m_mutex);
    return m_messaging;
}

std::vector<std::string> SocialShare::sheetPlatforms() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> platforms;
    for (const std::string& platform : allPlatforms()) {
        if (std::find(m_hidden.begin(), m_hidden.end(), platform) == m_hidden.end()) {
            platforms.push_back(platform);
        }
    }
    return platforms;
}

SocialShare::ShareRequest SocialShare::presentShareSheet(std::string text, gfx::ImagePtr image) {
    ShareRequest request{std::move(text), std::move(image), sheetPlatforms()};
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    return request;
}

std::vector<SocialShare::ShareRequest> SocialShare::shareRequests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void SocialShare::resetForTesting() {
    std::lock_guard lock(m_mutex);
    m_appKey.clear();
    m_hidden.clear();
    m_messaging = {};
    m_requests.clear();
}

}  // namespace sdk
