#include "platform/sdk/AdBannerView.h"

#include "platform/foundation/Dispatch.h"

namespace sdk {

AdBannerView::AdBannerView(std::string appKey, int adType, AdBannerViewDelegate* delegate)
    : m_appKey(std::move(appKey)), m_adType(adType), m_delegate(delegate) {}

void AdBannerView::didMoveToWindow() {
    ui::View::didMoveToWindow();
    if (m_requested || window() == nullptr) {
        return;
    }
    m_requested = true;
    // Reported later, as a real request would be: the owner finishes placing the banner first.
    std::weak_ptr<View> weak = sharedFromThis();
    ns::dispatchMain([weak] {
        auto view = std::static_pointer_cast<AdBannerView>(weak.lock());
        if (!view) {
            return;
        }
        if (view->m_delegate) {
            view->m_delegate->adViewStartGetAd(*view);
        }
        // The delegate may have been cleared by the first notice.
        if (view->m_delegate) {
            view->m_delegate->adViewDidReceiveAd(*view);
        }
    });
}

void AdBannerView::click() {
    if (m_delegate) {
        m_delegate->adViewDidClick(*this);
    }
}

void AdBannerView::close() {
    if (m_delegate) {
        m_delegate->adViewDidClose(*this);
    }
}

}  // namespace sdk
