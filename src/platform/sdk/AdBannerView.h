#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class ViewController;
}

namespace sdk {

class AdBannerView;

// What the banner tells its owner. Every notice has an empty default.
class AdBannerViewDelegate {
public:
    virtual ~AdBannerViewDelegate() = default;

    // The controller from which full-screen views (an ad's landing page) are presented.
    virtual ui::ViewController* viewControllerForPresentingModalView() = 0;
    virtual void adViewStartGetAd(AdBannerView&) {}
    virtual void adViewDidReceiveAd(AdBannerView&) {}
    virtual void adViewFailToReceiveAd(AdBannerView&, const std::string& error) {}
    virtual void adViewDidClick(AdBannerView&) {}
    virtual void adViewDidClose(AdBannerView&) {}
    // Whether the banner may show its question (feedback) view.
    virtual bool adViewShouldShowQuestionView(AdBannerView&) { return false; }
};

// What the banner's in-app ad browser tells its owner.
class AdBrowserDelegate {
public:
    virtual ~AdBrowserDelegate() = default;

    virtual void browserWillAppear() {}
    virtual void browserDidAppear() {}
    virtual void browserWillClose() {}
    virtual void browserDidClose() {}
    virtual void browserShare(const std::string& object) {}
};

// The ad mediation service's banner. No ad network is reachable from here, so the banner is an
// empty placeholder: a view of whatever frame its owner gives it, showing nothing. When it first
// comes into a window it reports, on the next turn of the main queue, that its request started and
// that an (empty) ad arrived; taps and closes are reported when the shell or a test sends them.
//
// The delegates are not owned: an owner clears them (setDelegate(nullptr)) before it goes, after
// which no notice reaches it. Main thread only.
class AdBannerView : public ui::View {
public:
    // The alignment that centres the banner in its superview.
    static constexpr int kViewPointTypeCenter = 16;

    AdBannerView(std::string appKey, int adType, AdBannerViewDelegate* delegate);

    const std::string& appKey() const { return m_appKey; }
    int adType() const { return m_adType; }

    AdBannerViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(AdBannerViewDelegate* delegate) { m_delegate = delegate; }
    AdBrowserDelegate* adBrowserDelegate() const { return m_browserDelegate; }
    void setAdBrowserDelegate(AdBrowserDelegate* delegate) { m_browserDelegate = delegate; }

    int viewPointType() const { return m_viewPointType; }
    void setViewPointType(int type) { m_viewPointType = type; }

    // Whether the start and arrival of the (empty) ad have been reported.
    bool hasRequested() const { return m_requested; }

    // A tap on the banner. The placeholder has no landing page, so its ad browser never opens.
    void click();
    // The user closed the banner.
    void close();

    void didMoveToWindow() override;

private:
    std::string m_appKey;
    int m_adType = 0;
    AdBannerViewDelegate* m_delegate = nullptr;
    AdBrowserDelegate* m_browserDelegate = nullptr;
    int m_viewPointType = 0;
    bool m_requested = false;
};

}  // namespace sdk
