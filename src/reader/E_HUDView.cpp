/*
 * Builds and shows a short-lived toast. initWithMsg makes a 160 × 50 view with rounded corners and
 * a centred label, sized by getSizeFromString. showMsg picks a window and adds the toast to it.
 * showAlert then runs one animation group of opacity and scale keyframes. The toast is the group's
 * delegate, so animationDidStop takes it out of its window when the group ends.
 */
#include "reader/E_HUDView.h"

#include "platform/ui/TextLayout.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kWidth = 160;
constexpr double kHeight = 50;

std::shared_ptr<ui::KeyframeAnimation> keyframes(const char* keyPath,
                                                 std::vector<ui::AnimatableValue> values,
                                                 std::vector<double> keyTimes,
                                                 double duration,
                                                 ui::FillMode fill) {
    using Name = ui::MediaTimingFunction::Name;
    auto animation = ui::KeyframeAnimation::make(keyPath);
    animation->values = std::move(values);
    animation->keyTimes = std::move(keyTimes);
    // Three timing functions for the three segments between the four key times: an ease-in rise, a
    // linear hold and an ease-out fall.
    animation->timingFunctions = {ui::MediaTimingFunction::named(Name::EaseIn),
                                  ui::MediaTimingFunction::named(Name::Linear),
                                  ui::MediaTimingFunction::named(Name::EaseOut)};
    animation->duration = duration;
    animation->cumulative = true;
    animation->repeatCount = 1;
    // Left on the layer after it ends, so with the fill mode its last values stay applied until
    // the view is removed.
    animation->removedOnCompletion = false;
    animation->fillMode = fill;
    return animation;
}

}  // namespace

E_HUDView::E_HUDView(const gfx::Rect& frame) : ui::View(frame) {}

std::shared_ptr<E_HUDView> E_HUDView::initWithMsg(const std::string& msg) {
    auto toast = std::make_shared<E_HUDView>();
    toast->msg = msg;
    gfx::Size size = toast->getSizeFromString(msg);
    toast->setBounds({0, 0, kWidth, kHeight});
    toast->labelText =
        std::make_shared<ui::Label>(gfx::Rect{(kWidth - size.width) / 2, 18, size.width, size.height});
    toast->labelText->setText(msg);
    toast->labelText->setNumberOfLines(0);
    toast->labelText->setBackgroundColor(gfx::Color::clear());
    toast->labelText->setTextColor(gfx::Color::white());
    toast->labelText->setTextAlignment(ui::TextAlignment::Center);
    toast->labelText->setFont(toast->m_msgFont);
    toast->addSubview(toast->labelText);
    toast->layer().setCornerRadius(10);
    return toast;
}

gfx::Size E_HUDView::getSizeFromString(const std::string& text) const {
    ui::TextStyle style;
    style.font = m_msgFont;
    style.numberOfLines = 0;
    style.lineBreakMode = ui::LineBreakMode::WordWrapping;
    // Measured within the toast's width and a 2000-point height, so the width never exceeds 160
    // and long text wraps onto more lines.
    return ui::TextLayout::measure(text, style, {kWidth, 2000});
}

ui::Window* E_HUDView::getWindow() {
    if (ui::Window* key = ui::Window::keyWindow()) {
        return key;
    }
    auto all = ui::Window::applicationWindows();
    // With no key window, the first of the application's windows is used, or null when there are
    // none.
    return all.empty() ? nullptr : all.front();
}

ui::Window* E_HUDView::getUnhiddenFrontWindowOfApplication() {
    auto all = ui::Window::applicationWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        // Searched from the last window back, skipping hidden windows and any 50 points tall or
        // less.
        if (!(*it)->isHidden() && (*it)->frame().height() > 50) {
            return *it;
        }
    }
    return nullptr;
}

std::shared_ptr<E_HUDView> E_HUDView::showMsg(const std::string& msg, const ui::View* inView) {
    // A passed view matters only by being non-null, which picks the key-window path. When no
    // window is found, nothing is shown and null is returned.
    ui::Window* window = inView ? getWindow() : getUnhiddenFrontWindowOfApplication();
    if (!window) {
        return nullptr;
    }
    auto toast = initWithMsg(msg);
    window->addSubview(toast);
    toast->showAlert();
    return toast;
}

void E_HUDView::showAlert() {
    setBackgroundColor(gfx::Color(0, 0, 0, 0.8));
    setAlpha(0);
    // On the key window's centre, or on its own window's when no window is key.
    if (ui::View* centreOf = ui::Window::keyWindow() ? ui::Window::keyWindow() : window()) {
        setCenter(centreOf->center());
    }
    const double duration = totalDuration;
    auto group = ui::AnimationGroup::make();
    group->duration = duration;
    group->delegate = std::static_pointer_cast<E_HUDView>(sharedFromThis());
    // Opacity rises from 0.2 to 0.92 in the first 8% of the duration, holds until 92%, then falls
    // to 0.1. For a total of 2 s, the hold runs from 0.16 s to 1.84 s.
    group->animations.push_back(
        keyframes("opacity", {0.2, 0.92, 0.92, 0.1}, {0, 0.08, 0.92, 1.0}, duration, ui::FillMode::Both));
    // Scale falls from animationTopScale to 1 by 8.5% of the duration, holds, then grows to 1.2 at
    // the end; the Forwards fill keeps that last frame.
    group->animations.push_back(keyframes("transform.scale", {double(animationTopScale), 1.0, 1.0, 1.2},
                                          {0, 0.085, 0.92, 1.0}, duration, ui::FillMode::Forwards));
    layer().addAnimation(group, kAnimationKey);
}

void E_HUDView::animationDidStop(ui::Animation&, bool) {
    // The toast would stay in its window, invisible, for as long as the window lives; a burst of
    // taps at a size limit would pile them up.
    removeFromSuperview();
}
