/*
 * Runs the banner slot at the foot of the reading screen. The constructor picks a banner size from
 * the device. Loading the view makes the slot clear and clipping and places a newly made banner in
 * it, and the slot serves as the banner's delegate and as its ad browser's delegate. dropBanner
 * clears the banner's delegates before releasing it, and every path that replaces or removes the
 * banner goes through it: requestAd, stopAds and the destructor.
 */
#include "reader/AdsViewController.h"

#include "core/AppSession.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

// A device that cannot say its idiom counts as a phone.
bool isPad() {
    return ns::DeviceProfile::current().idiom == ns::Idiom::Pad;
}

}  // namespace

AdsViewController::AdsViewController() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    if (device.idiom != ns::Idiom::Phone) {
        m_adSize = {728, 90};
    } else {
        double height = ui::Screen::main().bounds().height();
        // Heights 480 and 568 both take a 320-wide banner; a phone of any other height keeps the 0
        // × 0 size.
        if (height == 480 || height == 568) {
            m_adSize = {320, 50};
        } else if (height == 667) {
            m_adSize = {375, 50};
        } else if (height == 736) {
            m_adSize = {414, 50};
        }
    }
    m_isShown = false;
}

AdsViewController::~AdsViewController() {
    dropBanner();
}

void AdsViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // A slot without an ad is no strip of its own: the reading screen behind it, in the page's
    // colour, shows through.
    view()->setBackgroundColor(gfx::Color::clear());
    view()->setClipsToBounds(true);
    requestAd();
    // From 7.0 on, the containers are told not to inset scroll views for this screen.
    if (ns::DeviceProfile::current().systemVersionFloat() >= 7.0f) {
        automaticallyAdjustsScrollViewInsets = false;
    }
}

void AdsViewController::didReceiveMemoryWarning() {
    ui::ViewController::didReceiveMemoryWarning();
    // The view is dropped only when it is in no window; the next view() loads it again, and
    // viewDidLoad then requests a new banner.
    if (isViewLoaded() && !viewIfLoaded()->window()) {
        setView(nullptr);
    }
}

void AdsViewController::requestAd() {
    double screenWidth = ui::Screen::main().bounds().width();
    bool pad = isPad();
    dropBanner();
    m_adView = std::make_shared<sdk::AdBannerView>(pad ? kPadAppKey : kPhoneAppKey,
                                                   pad ? kPadAdType : kPhoneAdType, this);
    m_adView->setAdBrowserDelegate(this);
    m_adView->setViewPointType(sdk::AdBannerView::kViewPointTypeCenter);
    // Example: on a 375-wide screen with a 320 × 50 banner, the banner sits at x = 27.5, y = 0.
    m_adView->setFrame({(screenWidth - m_adSize.width) / 2, 0, m_adSize.width, m_adSize.height});
    view()->addSubview(m_adView);
}

void AdsViewController::dropBanner() {
    if (!m_adView) {
        return;
    }
    // The delegates are cleared before the banner is released, so its notices stop reaching this
    // slot.
    m_adView->setDelegate(nullptr);
    m_adView->setAdBrowserDelegate(nullptr);
    m_adView->removeFromSuperview();
    m_adView.reset();
}

void AdsViewController::stopAds() {
    dropBanner();
    if (ui::View* v = viewIfLoaded()) {
        v->removeFromSuperview();
    }
}

ui::ViewController* AdsViewController::viewControllerForPresentingModalView() {
    // If the root controller set earlier has been destroyed, the session window's root is used
    // instead; the result is nullptr when there is no state or no window.
    if (auto root = m_adRootController.lock()) {
        return root.get();
    }
    AppState* state = AppState::current();
    auto window = state ? state->session().window() : nullptr;
    return window ? window->rootViewController().get() : nullptr;
}
