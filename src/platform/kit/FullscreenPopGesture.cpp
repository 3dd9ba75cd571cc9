#include "platform/kit/FullscreenPopGesture.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace kit {

namespace {

class PopRule : public ui::GestureRecognizerDelegate {
public:
    explicit PopRule(ui::NavigationController* nav) : m_nav(nav) {}

    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override {
        auto& rule = FullscreenPopGesture::shouldBeginRule();
        if (rule && !rule(*m_nav)) {
            return false;
        }
        if (m_nav->viewControllers().size() < 2) {
            return false;
        }
        ui::ViewController* top = m_nav->topViewController();
        if (!top || top->interactivePopDisabled) {
            return false;
        }
        double maxDistance = top->interactivePopMaxAllowedInitialDistanceToLeftEdge;
        auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
        if (maxDistance > 0) {
            // Where the touch began: the current location less the movement so far.
            gfx::Point now = pan.locationInView(pan.view());
            gfx::Point moved = pan.translationInView(pan.view());
            if (now.x - moved.x > maxDistance) {
                return false;
            }
        }
        if (m_nav->isInTransition()) {
            return false;
        }
        return pan.translationInView(pan.view()).x > 0;
    }

private:
    ui::NavigationController* m_nav;
};

// Keeps the delegate alive with the recogniser.
class PopPan : public ui::PanGestureRecognizer {
public:
    std::shared_ptr<PopRule> rule;
};

PopPan* findPan(ui::NavigationController& nav) {
    for (auto& r : nav.view()->gestureRecognizers()) {
        if (auto* p = dynamic_cast<PopPan*>(r.get())) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

std::function<bool(ui::NavigationController&)>& FullscreenPopGesture::shouldBeginRule() {
    static std::function<bool(ui::NavigationController&)> rule;
    return rule;
}

ui::PanGestureRecognizer* FullscreenPopGesture::recognizer(ui::NavigationController& nav) {
    return findPan(nav);
}

void FullscreenPopGesture::install(ui::NavigationController& nav) {
    if (findPan(nav)) {
        return;
    }
    auto pan = std::make_shared<PopPan>();
    pan->maximumNumberOfTouches = 1;
    pan->rule = std::make_shared<PopRule>(&nav);
    pan->delegate = pan->rule;
    ui::NavigationController* navPtr = &nav;
    pan->addAction([navPtr](ui::GestureRecognizer& r) {
        auto& p = static_cast<ui::PanGestureRecognizer&>(r);
        ui::View* v = navPtr->view().get();
        double width = std::max(1.0, v->bounds().width());
        switch (p.state()) {
            case ui::GestureState::Began:
                navPtr->beginInteractivePop();
                navPtr->updateInteractivePop(p.translationInView(v).x / width);
                break;
            case ui::GestureState::Changed:
                navPtr->updateInteractivePop(p.translationInView(v).x / width);
                break;
            case ui::GestureState::Ended:
                if (p.translationInView(v).x / width > 0.5 || p.velocityInView(v).x > 300) {
                    navPtr->finishInteractivePop();
                } else {
                    navPtr->cancelInteractivePop();
                }
                break;
            default:
                navPtr->cancelInteractivePop();
                break;
        }
    });
    nav.view()->addGestureRecognizer(pan);
    if (auto* edge = nav.interactivePopGestureRecognizer()) {
        edge->setEnabled(false);
    }
}

}  // namespace kit
