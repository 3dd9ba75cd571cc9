/*
 * Builds the reading screen's font and theme panel once and wires each control to a handler that
 * either stores a setting itself or forwards the tap to the delegate. The script switch, the line
 * spacing and, after a theme tap, the reading mode and theme ID are written here. Brightness,
 * auto-read and more settings are only reported. A font-size step saves through E_CommonManager
 * and then reports without asking. Stored defaults decide the slider's first value and which
 * script, spacing and theme controls start marked, and the tagged buttons map back to an index by
 * subtracting their tag base.
 */
#include "reader/FontSettingView.h"

#include <cmath>

#include "core/Common.h"
#include "core/ImageSet.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "reader/E_CommonManager.h"
#include "reader/E_HUDView.h"
#include "reader/ReaderSettings.h"
#include "reader/SearchReaderStyle.h"

namespace {

ns::UserDefaults& defaults() {
    return ns::UserDefaults::standard();
}

// Accent colour for a marked control; inactive() is the grey for unmarked borders and for the
// script switch when off.
gfx::Color accent() {
    return Common::getColor("2baa97");
}

gfx::Color inactive() {
    return Common::getColor("969696");
}

// Tag bases: spacing buttons carry 300 to 302 and theme buttons 201 to 209, so subtracting the
// base gives the array index, while the theme ID handed on is tag minus 200, from 1 to 9.
constexpr int kSpacingTag = 300;
constexpr int kThemeTag = 201;
constexpr double kMarkedBorder = 4;
constexpr double kColumnWidth = 85;
// Paired by index: the small, middle and big spacing buttons show these images and store 6, 9 and
// 12.
constexpr const char* kSpacingImages[] = {"read_line_small", "read_line_middle", "read_line_big"};
constexpr double kSpacings[] = {6, 9, 12};

std::shared_ptr<ui::Button> outlined(const gfx::Rect& frame) {
    auto button = ui::Button::withType(ui::ButtonType::Custom, frame);
    button->layer().setCornerRadius(5);
    button->layer().setBorderWidth(1);
    button->setClipsToBounds(true);
    return button;
}

std::shared_ptr<ui::Button> imageAndTitle(const gfx::Rect& frame, const char* image, const char* title) {
    auto button = ui::Button::withType(ui::ButtonType::Custom, frame);
    button->setImage(gfx::Image::named(image), ui::ControlStateNormal);
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel().setFont(gfx::Font::systemFont(14));
    return button;
}

}  // namespace

FontSettingView::FontSettingView(const gfx::Rect& frame) : ReaderMenuView(frame) {
    configUI();
}

void FontSettingView::configUI() {
    const double w = frame().width();
    // s is the width of each of the three spacing buttons and f of each of the two font-size
    // buttons; both rows end at w - 110. With w 375, s is 70 and the spacing buttons start at 25,
    // 110 and 195, ending at 265; f is 102.5 and the font buttons start at 25 and 162.5, also
    // ending at 265.
    const double s = (w - 165) / 3, f = (w - 170) / 2;
    auto tap = [this](void (FontSettingView::*method)()) {
        return [this, method](ui::Control&) { (this->*method)(); };
    };

    smallBrightnessButton = std::make_shared<ui::ImageView>(gfx::Rect{20, 19, 16, 16});
    smallBrightnessButton->setImage(gfx::Image::named("brightnessLow"));
    addSubview(smallBrightnessButton);

    brightnessSlider = std::make_shared<ui::Slider>(gfx::Rect{51, 14, w - 178, 30});
    brightnessSlider->setMinimumValue(0.3f);
    brightnessSlider->setMaximumValue(1.0f);
    // Brightness is shown as the complement of the stored transparency: a stored 0.2 shows as 0.8,
    // and a stored 0 shows as 1.
    brightnessSlider->setValue(1 - defaults().floatForKey(settings_key::kTransparency));
    const gfx::EdgeInsets caps{10, 10, 0, 0};
    brightnessSlider->setThumbImage(gfx::Image::named("anniu"), ui::ControlStateHighlighted);
    brightnessSlider->setThumbImage(gfx::Image::named("anniu"), ui::ControlStateNormal);
    brightnessSlider->setMinimumTrackImage(Common::createImageWithColor(accent())->resizable(caps),
                                           ui::ControlStateNormal);
    // The maximum-track image is set only when the named image loads.
    if (gfx::ImagePtr track = gfx::Image::named("jindutiao")) {
        brightnessSlider->setMaximumTrackImage(track->resizable(caps), ui::ControlStateNormal);
    }
    brightnessSlider->addAction([this](ui::Control& c) { brightChangeAction(c); },
                                ui::ControlEventValueChanged);
    addSubview(brightnessSlider);

    // The slider ends at w - 127; this icon starts 15 points later, and the round script switch
    // follows at w - 60.
    BigBrightnessButton = std::make_shared<ui::ImageView>(gfx::Rect{w - 112, 15, 22, 22});
    BigBrightnessButton->setImage(gfx::Image::named("brightnessUp"));
    addSubview(BigBrightnessButton);

    fanJianButton = ui::Button::withType(ui::ButtonType::Custom, {w - 60, 7, 40, 40});
    fanJianButton->setTitle("繁", ui::ControlStateNormal);
    fanJianButton->titleLabel().setFont(gfx::Font::systemFont(15));
    fanJianButton->layer().setCornerRadius(20);
    fanJianButton->layer().setBorderWidth(1);
    // Painted from the stored script before any tap, so a stored nonzero value starts the switch
    // in the accent colour.
    paintScriptSwitch(defaults().integerForKey(settings_key::kTraditionalScript) != 0);
    fanJianButton->addAction(tap(&FontSettingView::fanJianChange), ui::ControlEventTouchUpInside);
    addSubview(fanJianButton);

    // The icon and a four-character title at 14 points need 76 points: the two buttons of the
    // right-hand column reach into the gap beside the font-size and spacing buttons (which end at
    // w - 110), keeping their right edge.
    autoReadButton =
        imageAndTitle({w - kColumnWidth - 15, 59, kColumnWidth, 40}, "autoreading_start", "自动阅读");
    autoReadButton->addAction(tap(&FontSettingView::autoReadAction), ui::ControlEventTouchUpInside);
    addSubview(autoReadButton);

    smallFontButton = outlined({25, 59, f, 40});
    smallFontButton->setImage(gfx::Image::named("fontsizeDecrease"), ui::ControlStateNormal);
    smallFontButton->layer().setBorderColor(inactive());
    smallFontButton->addAction(tap(&FontSettingView::changeSmall), ui::ControlEventTouchUpInside);
    addSubview(smallFontButton);

    bigFontButton = outlined({f + 60, 59, f, 40});
    bigFontButton->setImage(gfx::Image::named("fontsizeIncrease"), ui::ControlStateNormal);
    bigFontButton->setBackgroundColor(gfx::Color::clear());
    bigFontButton->layer().setBorderColor(inactive());
    bigFontButton->addAction(tap(&FontSettingView::changeBig), ui::ControlEventTouchUpInside);
    addSubview(bigFontButton);

    moreButton =
        imageAndTitle({w - kColumnWidth - 15, 119, kColumnWidth, 40}, "reading_more_setting", "更多设置");
    moreButton->addAction(tap(&FontSettingView::moreButtonClick), ui::ControlEventTouchUpInside);
    addSubview(moreButton);

    // Spacing buttons start at 25 with 15-point gaps between them.
    const double spacingX[] = {25, s + 40, 2 * s + 55};
    // Pointers to the three members let the loop store each new button in its field;
    // someSpacButtonNormalStatus reads those fields, so it runs only after the loop.
    std::shared_ptr<ui::Button>* spacing[] = {&smallpacingButton, &middleSpacingButton, &bigSpacingButton};
    for (int i = 0; i < 3; ++i) {
        auto button = outlined({spacingX[i], 119, s, 40});
        button->setBackgroundColor(gfx::Color::clear());
        button->setTag(kSpacingTag + i);
        button->addAction([this](ui::Control& c) { changeSpacing(c); }, ui::ControlEventTouchUpInside);
        addSubview(button);
        *spacing[i] = button;
    }
    someSpacButtonNormalStatus();

    m_scrollView = std::make_shared<ui::ScrollView>(gfx::Rect{5, 164, w - 25, 70});
    m_scrollView->setBackgroundColor(gfx::Color::clear());
    m_scrollView->showsHorizontalScrollIndicator = false;
    m_scrollView->showsVerticalScrollIndicator = false;
    m_scrollView->directionalLockEnabled = true;
    // The nine 50-point theme buttons, at 65-point steps from 15, end at 585, inside this
    // 600-point content width, so the strip scrolls sideways.
    m_scrollView->setContentSize({600, 70});
    addSubview(m_scrollView);

    const gfx::Color border = ThemeColor::at("Title");
    // allStyles() is indexed 0 to 8 below, so it must hold at least nine styles.
    const auto& styles = SearchReaderStyle::allStyles();
    for (int i = 0; i < 9; ++i) {
        auto button = ui::Button::withType(ui::ButtonType::Custom, {15.0 + 65 * i, 10, 50, 50});
        button->setTitle("Aa", ui::ControlStateNormal);
        button->setTag(kThemeTag + i);
        button->setClipsToBounds(true);
        button->layer().setCornerRadius(25);
        button->layer().setBorderColor(border);
        button->layer().setBorderWidth(kMarkedBorder);
        button->setBackgroundColor(styles[static_cast<size_t>(i)]->backgroundColor());
        button->setTitleColor(styles[static_cast<size_t>(i)]->textColor(), ui::ControlStateNormal);
        button->addAction([this](ui::Control& c) { readModelClick(c); }, ui::ControlEventTouchUpInside);
        m_scrollView->addSubview(button);
        m_themeButtons[static_cast<size_t>(i)] = button;
    }
    // Every button was built with the marked border; this clears them all and marks only the
    // stored style.
    themeNormalStatus();
}

void FontSettingView::showToolBar() {
    slide(-kTravel, kSlideDuration);
}

void FontSettingView::hideToolBar() {
    slideAway(kTravel, kSlideDuration);
}

void FontSettingView::paintScriptSwitch(bool on) {
    const gfx::Color colour = on ? accent() : inactive();
    fanJianButton->layer().setBorderColor(colour);
    fanJianButton->setTitleColor(colour, ui::ControlStateNormal);
}

void FontSettingView::brightChangeAction(ui::Control& slider) {
    reportIfAnswered(delegate, E_FontSettingDelegate::Op::brightSlider, [&](auto& d) {
        // Reported only when the delegate answers brightSlider; the slider's float value is
        // widened to double.
        d.brightSlider(static_cast<double>(static_cast<ui::Slider&>(slider).value()));
    });
}

void FontSettingView::fanJianChange() {
    // Repaints the switch for the flipped value, stores it, then posts the font-size notification;
    // the delegate is not called for this change.
    const bool wasOn = defaults().integerForKey(settings_key::kTraditionalScript) != 0;
    paintScriptSwitch(!wasOn);
    defaults().setInteger(settings_key::kTraditionalScript, wasOn ? 0 : 1);
    defaults().synchronize();
    ns::NotificationCenter::defaultCenter().post(kFontSizeChangeNotification);
}

void FontSettingView::autoReadAction() {
    reportIfAnswered(delegate, E_FontSettingDelegate::Op::openAutoRead, [](auto& d) { d.openAutoRead(); });
}

// Bounds are inclusive: at kMinimumFontSize a decrease, or at kMaximumFontSize an increase, only
// shows a message and saves nothing. Otherwise the size moves by one, is saved and is reported
// without asking; a size of 18 below the maximum grows to 19 and fontSizeChanged(19) follows.
void FontSettingView::stepFontSize(bool bigger) {
    const std::uint64_t size = E_CommonManager::fontSize();
    if (!bigger && size <= E_CommonManager::kMinimumFontSize) {
        E_HUDView::showMsg("字体已到最小", this);
        return;
    }
    if (bigger && size >= E_CommonManager::kMaximumFontSize) {
        E_HUDView::showMsg("字体已到最大", this);
        return;
    }
    const std::uint64_t next = bigger ? size + 1 : size - 1;
    E_CommonManager::saveFontSize(next);
    updateFontButtons();
    reportWithoutAsking(delegate, [&](auto& d) { d.fontSizeChanged(static_cast<std::int32_t>(next)); });
}

void FontSettingView::changeSmall() {
    stepFontSize(false);
}

void FontSettingView::changeBig() {
    stepFontSize(true);
}

void FontSettingView::someSpacButtonNormalStatus() {
    std::shared_ptr<ui::Button> buttons[] = {smallpacingButton, middleSpacingButton, bigSpacingButton};
    const auto stored = defaults().integerForKey(settings_key::kFontSpacing);
    for (int i = 0; i < 3; ++i) {
        // The stored spacing is read as an integer and compared with 6, 9 and 12; any other stored
        // value leaves all three unmarked.
        const bool marked = stored == static_cast<std::int64_t>(kSpacings[i]);
        const gfx::Color colour = marked ? accent() : gfx::Color::white();
        buttons[i]->setImage(ImageSet::colorizeImage(gfx::Image::named(kSpacingImages[i]), colour),
                             ui::ControlStateNormal);
        buttons[i]->layer().setBorderColor(marked ? accent() : inactive());
    }
}

void FontSettingView::changeSpacing(ui::Control& sender) {
    const int index = sender.tag() - kSpacingTag;
    // A tag outside 300 to 302 falls back to the small spacing of 6.
    const double spacing = index >= 0 && index < 3 ? kSpacings[index] : kSpacings[0];
    // Tapping the spacing already stored does nothing.
    if (defaults().floatForKey(settings_key::kFontSpacing) == static_cast<float>(spacing)) {
        return;
    }
    // Stored before the delegate check, so when no delegate answers jianJuChange the new spacing
    // is saved but the buttons keep their old marking.
    defaults().setDouble(settings_key::kFontSpacing, spacing);
    auto d = delegate.lock();
    if (d && d->respondsTo(E_FontSettingDelegate::Op::jianJuChange)) {
        someSpacButtonNormalStatus();
        d->jianJuChange();
    }
}

void FontSettingView::moreButtonClick() {
    reportIfAnswered(delegate, E_FontSettingDelegate::Op::moreButtonAction,
                     [](auto& d) { d.moreButtonAction(); });
}

void FontSettingView::themeNormalStatus() {
    for (const auto& button : m_themeButtons) {
        button->layer().setBorderWidth(0);
    }
    if (storedReadingMode() != ReadingMode::Day) {
        return;
    }
    // The stored style is truncated to its index: 3.7 marks button 3, and values outside 0 to 8
    // mark none; night mode has already returned with all nine unmarked.
    const float stored = std::trunc(defaults().floatForKey(settings_key::kReadingStyle));
    if (stored >= 0 && stored <= 8) {
        m_themeButtons[static_cast<size_t>(stored)]->layer().setBorderWidth(kMarkedBorder);
    }
}

void FontSettingView::readModelClick(ui::Control& sender) {
    // Choosing a colour style leaves night mode, saving Day at once.
    if (storedReadingMode() == ReadingMode::Night) {
        storeReadingMode(ReadingMode::Day);
        defaults().synchronize();
    }
    for (const auto& button : m_themeButtons) {
        button->layer().setBorderWidth(0);
    }
    const int index = sender.tag() - kThemeTag;
    if (index >= 0 && index < 9) {
        m_themeButtons[static_cast<size_t>(index)]->layer().setBorderWidth(kMarkedBorder);
    }
    auto d = delegate.lock();
    if (d && d->respondsTo(E_FontSettingDelegate::Op::themeButtonAction)) {
        // The delegate gets the theme ID tag - 200, from 1 to 9, and that ID is saved only when
        // the delegate answers themeButtonAction; the tapped border is marked either way.
        d->themeButtonAction(*this, sender.tag() - 200);
        E_CommonManager::saveCurrentThemeID(sender.tag() - 200);
    }
}
