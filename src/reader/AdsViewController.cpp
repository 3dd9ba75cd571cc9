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
        adSize_ = {728, 90};
    } else {
        double height = ui::Screen::main().bounds().height();
        if (height == 480 || height == 568)
            adSize_ = {320, 50};
        else if (height == 667)
            adSize_ = {375, 50};
        else if (height == 736)
            adSize_ = {414, 50};
    }
    isShown_ = false;
}

AdsViewController::~AdsViewController() {
    dropBanner();
}

void AdsViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setClipsToBounds(true);
    requestAd();
    if (ns::DeviceProfile::current().systemVersionFloat() >= 7.0f)
        automaticallyAdjustsScrollViewInsets = false;
}

void AdsViewController::didReceiveMemoryWarning() {
    ui::ViewController::didReceiveMemoryWarning();
    if (isViewLoaded() && !viewIfLoaded()->window())
        setView(nullptr);
}

void AdsViewController::requestAd() {
    double screenWidth = ui::Screen::main().bounds().width();
    bool pad = isPad();
    dropBanner();
    adView_ = std::make_shared<sdk::AdBannerView>(pad ? kPadAppKey : kPhoneAppKey,
                                                  pad ? kPadAdType : kPhoneAdType, this);
    adView_->setAdBrowserDelegate(this);
    adView_->setViewPointType(sdk::AdBannerView::kViewPointTypeCenter);
    adView_->setFrame({(screenWidth - adSize_.width) / 2, 0, adSize_.width, adSize_.height});
    view()->addSubview(adView_);
}

void AdsViewController::dropBanner() {
    if (!adView_)
        return;
    adView_->setDelegate(nullptr);
    adView_->setAdBrowserDelegate(nullptr);
    adView_->removeFromSuperview();
    adView_.reset();
}

void AdsViewController::stopAds() {
    dropBanner();
    if (ui::View* v = viewIfLoaded())
        v->removeFromSuperview();
}

ui::ViewController* AdsViewController::viewControllerForPresentingModalView() {
    if (auto root = adRootController_.lock())
        return root.get();
    AppState* state = AppState::current();
    auto window = state ? state->session().window() : nullptr;
    return window ? window->rootViewController().get() : nullptr;
}
