/*
 * Holds a static table of share platforms with their display names, plus a mutex-guarded singleton
 * that keeps the key, the hidden platforms, the messaging identifiers and a log of share requests.
 * presentShareSheet builds a request from sheetPlatforms, appends it to the log and notes its
 * index. When a window is available it shows an action sheet whose click handler writes the picked
 * platform back into that logged entry by index. The returned request is a copy taken before any
 * click, so its chosenPlatform is empty; shareRequests returns the log's current state.
 */
#include "platform/sdk/SocialShare.h"

#include <algorithm>
#include <map>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Window.h"

namespace sdk {

const std::vector<std::string>& SocialShare::allPlatforms() {
    static const std::vector<std::string> platforms = {
        "wxsession", "wxtimeline", "wxfavorite", "qq", "qzone", "sina", "facebook", "twitter", "email", "sms",
    };
    return platforms;
}

std::string SocialShare::platformName(const std::string& platformCode) {
    static const std::map<std::string, std::string> names = {
        {"wxsession", "微信好友"},  {"wxtimeline", "微信朋友圈"},
        {"wxfavorite", "微信收藏"}, {"qq", "QQ"},
        {"qzone", "QQ空间"},        {"sina", "新浪微博"},
        {"facebook", "Facebook"},   {"twitter", "Twitter"},
        {"email", "邮件"},          {"sms", "短信"},
    };
    const auto found = names.find(platformCode);
    // An unknown code comes back unchanged: "line" gives "line".
    return found == names.end() ? platformCode : found->second;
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
        // The result follows the order of allPlatforms, not the hidden list. Hidden codes that are
        // not in the table, and duplicates, change nothing.
        if (std::find(m_hidden.begin(), m_hidden.end(), platform) == m_hidden.end()) {
            platforms.push_back(platform);
        }
    }
    return platforms;
}

SocialShare::ShareRequest SocialShare::presentShareSheet(ui::View* view,
                                                         std::string text,
                                                         gfx::ImagePtr image) {
    // sheetPlatforms takes m_mutex itself, so it must run before the block below. Calling it
    // inside the block would lock the non-recursive mutex twice.
    ShareRequest request{std::move(text), std::move(image), sheetPlatforms(), std::nullopt};
    std::size_t number = 0;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        // The click handler finds its entry through this index. resetForTesting clears the log,
        // which is why the handler checks the bounds.
        number = m_requests.size() - 1;
    }
    // The sheet is shown when the view is in a window or a key window exists; otherwise the
    // request is only logged.
    if ((view == nullptr || view->window() == nullptr) && ui::Window::keyWindow() == nullptr) {
        return request;
    }
    std::vector<std::string> names;
    for (const auto& platform : request.platforms) {
        names.push_back(platformName(platform));
    }
    // Buttons follow request.platforms, so button i stands for platforms[i]. With "qq" and "qzone"
    // hidden, index 3 is "sina".
    auto sheet = std::make_shared<ui::ActionSheet>("分享到", std::weak_ptr<ui::ActionSheetDelegate>(), "取消",
                                                   std::nullopt, names);
    // The handler gets its own copy of the list, so it does not depend on the request returned by
    // value below.
    const std::vector<std::string> platforms = request.platforms;
    sheet->onClick = [this, number, platforms](int index) {
        // Any index outside the platform list leaves chosenPlatform unset.
        if (index < 0 || static_cast<std::size_t>(index) >= platforms.size()) {
            return;
        }
        std::lock_guard lock(m_mutex);
        if (number < m_requests.size()) {
            m_requests[number].chosenPlatform = platforms[static_cast<std::size_t>(index)];
        }
    };
    sheet->showInView(view);
    // This copy was taken before any click, so chosenPlatform is still empty here; read
    // shareRequests later to see the pick.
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
    // Each of the three identifiers becomes an empty string.
    m_messaging = {};
    m_requests.clear();
}

}  // namespace sdk
