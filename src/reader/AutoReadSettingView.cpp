/*
 * Shows the auto-read speed panel and keeps the stored speed in step with its buttons. The stored
 * value is read at build time and again on every tap, never from the label. A speed tap changes
 * the value by one and writes it back, then updates the label. At the ends of the range it also
 * turns off the button that would go past the limit and turns the other one back on. The panel
 * slides in and out by a fixed distance, and once it has slid away it drops its delegate.
 */
#include "reader/AutoReadSettingView.h"

#include "core/Common.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/kit/ButtonStyle.h"
#include "reader/ReaderSettings.h"

namespace {

// Every panel button is a system-type button with its title set for the normal state; callers add
// the action and the subview.
std::shared_ptr<ui::Button> speedButton(const gfx::Rect& frame, const char* title) {
    auto button = ui::Button::withType(ui::ButtonType::System, frame);
    button->setTitle(title, ui::ControlStateNormal);
    return button;
}

}  // namespace

int AutoReadSettingView::storedSpeed() {
    const std::int64_t stored = ns::UserDefaults::standard().integerForKey(settings_key::kAutoReadSpeed);
    // The range check runs on the 64-bit value before narrowing, so a stored 12 or a huge value
    // both come out as 5, never a wrapped number.
    return stored >= kSlowest && stored <= kFastest ? static_cast<int>(stored) : 5;
}

AutoReadSettingView::AutoReadSettingView(const gfx::Rect& frame) : ReaderMenuView(frame) {
    configUI();
}

void AutoReadSettingView::configUI() {
    const double w = frame().width();
    const int speed = storedSpeed();

    // Each speed button is centred in its half of the width. For w = 320 the slower button sits at
    // x = 20, the faster one at 180, the label at 135 and the stop button at 70.
    btnReduceSpeed = speedButton({(w * 0.5 - 120) * 0.5, 25, 120, 40}, "减速－");
    btnReduceSpeed->addAction([this](ui::Control&) { reduceSpeed(); }, ui::ControlEventTouchUpInside);
    addSubview(btnReduceSpeed);

    currentSpeedLabel = std::make_shared<ui::Label>(gfx::Rect{(w - 50) * 0.5, 20, 50, 20});
    currentSpeedLabel->setTextAlignment(ui::TextAlignment::Center);
    currentSpeedLabel->setTextColor(ThemeColor::at("Title"));
    currentSpeedLabel->setText(std::to_string(speed));
    addSubview(currentSpeedLabel);

    btnAddSpeed = speedButton({w * 0.5 + (w * 0.5 - 120) * 0.5, 25, 120, 40}, "加速+");
    btnAddSpeed->addAction([this](ui::Control&) { addSpeed(); }, ui::ControlEventTouchUpInside);
    addSubview(btnAddSpeed);

    btnStop = speedButton({(w - 180) * 0.5, 90, 180, 40}, "停止自动阅读");
    btnStop->addAction([this](ui::Control&) { stopAuto(); }, ui::ControlEventTouchUpInside);
    addSubview(btnStop);

    // The font is set only if it loads; otherwise the buttons keep their default title font.
    if (auto font = gfx::Font::named("ZhunYuan", 14)) {
        for (auto* button : {&btnReduceSpeed, &btnAddSpeed, &btnStop}) {
            (*button)->titleLabel().setFont(*font);
        }
    }
    // A speed already at a limit starts with that button turned off. reduceSpeed and addSpeed keep
    // both buttons right from here on.
    btnReduceSpeed->setUserInteractionEnabled(speed != kSlowest);
    btnAddSpeed->setUserInteractionEnabled(speed != kFastest);

    // The label's theme text colour set above is overridden here by the day or the other mode's
    // colour.
    const bool day = storedReadingMode() == ReadingMode::Day;
    const gfx::Color accent = Common::getColor("2baa97"), dim = Common::getColor("969696");
    setBackgroundColor(Common::getColor(day ? "f5f5f5" : "2d2d2d"));
    currentSpeedLabel->setTextColor(day ? accent : dim);
    currentSpeedLabel->setBackgroundColor(gfx::Color::clear());
    for (auto* button : {&btnReduceSpeed, &btnAddSpeed, &btnStop}) {
        if (day) {
            kit::customStyleCornerRadius(**button, accent, accent, accent, gfx::Color::white(), false);
        } else {
            kit::customStyleCornerRadius(**button, gfx::Color::clear(), dim, Common::getColor("2d2d2d"), dim,
                                         false);
        }
    }
}

void AutoReadSettingView::store(int speed) {
    currentSpeedLabel->setText(std::to_string(speed));
    ns::UserDefaults::standard().setInteger(settings_key::kAutoReadSpeed, speed);
    // Synchronizing writes the speed out at once, so the curtain finds the new value when it
    // starts again.
    ns::UserDefaults::standard().synchronize();
}

void AutoReadSettingView::reduceSpeed() {
    const int speed = storedSpeed();
    if (speed <= kSlowest) {
        return;
    }
    // From 2 a tap stores 1 and turns off the slower button. Any step down turns the faster button
    // back on.
    if (speed == kSlowest + 1) {
        btnReduceSpeed->setUserInteractionEnabled(false);
    }
    btnAddSpeed->setUserInteractionEnabled(true);
    store(speed - 1);
}

void AutoReadSettingView::addSpeed() {
    const int speed = storedSpeed();
    if (speed >= kFastest) {
        return;
    }
    // From 9 a tap stores 10 and turns off the faster button.
    if (speed == kFastest - 1) {
        btnAddSpeed->setUserInteractionEnabled(false);
    }
    btnReduceSpeed->setUserInteractionEnabled(true);
    store(speed + 1);
}

void AutoReadSettingView::stopAuto() {
    reportIfAnswered(delegate, AutoReadCloseDelegate::Op::closeAutoRead, [](auto& d) { d.closeAutoRead(); });
}

void AutoReadSettingView::showToolBar() {
    // Slides up by 160 points over 0.4 seconds.
    slide(-kTravel, kSlideDuration);
}

void AutoReadSettingView::hideToolBar() {
    // The completion holds only a weak pointer, so a panel freed during the slide is neither kept
    // alive nor touched.
    std::weak_ptr<AutoReadSettingView> weak = std::static_pointer_cast<AutoReadSettingView>(sharedFromThis());
    slideAway(kTravel, kSlideDuration, [weak] {
        if (auto me = weak.lock()) {
            me->delegate.reset();
        }
    });
}
