#pragma once

#include <memory>

#include "platform/gfx/Geometry.h"
#include "platform/sdk/AdBannerView.h"
#include "platform/ui/ViewController.h"

// The banner slot at the foot of the reading screen. Loading its view requests the banner: the
// mediation service's banner view, centred by the screen's width at the top of the slot's view,
// which clips it and is itself clear, so an empty slot shows what lies behind it. The slot answers every
// notice of the banner and of its ad browser by doing nothing; it presents the banner's full-screen views
// from `adRootController`, or from the application window's root when none is set.
//
// `adRootController` is held weakly. The banner's two delegates point at the slot only while it
// holds the banner: stopAds and the destructor clear them first, so no notice reaches a stopped or
// freed slot.
class AdsViewController : public ui::ViewController,
                          public sdk::AdBannerViewDelegate,
                          public sdk::AdBrowserDelegate {
public:
    // The mediation service's keys for this application, and the ad types, per kind of device.
    static constexpr const char* kPadAppKey = "e1f2a3b4c5d6e7f8091a2b3c4d5e6f70";
    static constexpr const char* kPhoneAppKey = "90ab1cd2ef3a4b5c6d7e8f9012e3f4a5";
    static constexpr int kPadAdType = 2;
    static constexpr int kPhoneAdType = 1;

    // Chooses the banner's size from the device: 728 × 90 on anything but a phone; on a phone the
    // screen's width × 50 for the heights 480, 568, 667 and 736 (320 for the first two), and 0 × 0
    // for any other height.
    AdsViewController();
    ~AdsViewController() override;

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // Makes the banner (replacing one held before) and places it at the top of the view.
    void requestAd();
    // Clears the banner's delegates, removes and drops it, then removes the slot's view.
    void stopAds();

    const std::shared_ptr<sdk::AdBannerView>& adView() const { return m_adView; }
    void setAdView(std::shared_ptr<sdk::AdBannerView> view) { m_adView = std::move(view); }
    gfx::Size adSize() const { return m_adSize; }
    void setAdSize(gfx::Size size) { m_adSize = size; }
    bool isShown() const { return m_isShown; }
    void setIsShown(bool shown) { m_isShown = shown; }
    std::shared_ptr<ui::ViewController> adRootController() const { return m_adRootController.lock(); }
    void setAdRootController(const std::shared_ptr<ui::ViewController>& controller) {
        m_adRootController = controller;
    }

    // sdk::AdBannerViewDelegate
    ui::ViewController* viewControllerForPresentingModalView() override;
    bool adViewShouldShowQuestionView(sdk::AdBannerView&) override { return false; }

private:
    void dropBanner();

    std::shared_ptr<sdk::AdBannerView> m_adView;
    gfx::Size m_adSize{0, 0};
    bool m_isShown = false;
    std::weak_ptr<ui::ViewController> m_adRootController;
};
