#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"

namespace ui {
class View;
}

namespace sdk {

// The sharing service's client. The application gives it its key, the platforms to leave out of the
// share sheet when their apps are missing, and the messaging service's identifiers; screens then ask
// for a share sheet with a text and an image.
//
// No platform's app is installed on this machine, so the sheet offers the platforms that are not
// hidden. Each request is recorded with the platform the user picks; nothing is sent anywhere.
class SocialShare {
public:
    // Every platform the service knows, in the order a sheet lists them.
    static const std::vector<std::string>& allPlatforms();
    // The name a sheet shows for a platform code.
    static std::string platformName(const std::string& platformCode);

    struct ShareRequest {
        std::string text;
        gfx::ImagePtr image;
        // The platforms the sheet lists, in order.
        std::vector<std::string> platforms;
        // The platform the user picked; nothing while the sheet is up or after a cancel.
        std::optional<std::string> chosenPlatform;
    };

    struct MessagingService {
        std::string appId;
        std::string appSecret;
        std::string url;
    };

    static SocialShare& shared();

    void setAppKey(std::string appKey);
    std::string appKey() const;

    // The platform codes whose apps are not installed are left out of the sheet.
    void hideNotInstallPlatforms(std::vector<std::string> platformCodes);
    std::vector<std::string> hiddenPlatforms() const;

    // The messaging service's application id and secret, and the link that shared messages carry.
    void setWXAppId(std::string appId, std::string appSecret, std::string url);
    MessagingService messagingService() const;

    // The platforms a sheet offers now.
    std::vector<std::string> sheetPlatforms() const;
    // Records a share request for the text and image and shows its sheet (titled "分享到", one button
    // per platform and "取消") over the window of `view`, or the key window; with no window at all
    // the request is only recorded. Answers the request as recorded. Main thread.
    ShareRequest presentShareSheet(ui::View* view, std::string text, gfx::ImagePtr image);
    std::vector<ShareRequest> shareRequests() const;

    void resetForTesting();

private:
    SocialShare() = default;

    mutable std::mutex m_mutex;
    std::string m_appKey;
    std::vector<std::string> m_hidden;
    MessagingService m_messaging;
    std::vector<ShareRequest> m_requests;
};

}  // namespace sdk
