/*
 * Builds the reader's bottom settings bar: catalogue, night-mode and settings buttons, previous
 * and next chapter buttons, a chapter progress slider with a floating label, and font-size
 * buttons, each placed by phone or pad size. Taps reach the weak delegate through
 * reportWithoutAsking or reportIfAnswered, except night mode, which checks respondsTo itself.
 * showToolBar sets the slider knob from chapterCurrentPage and chapterTotalPage before sliding the
 * bar by travel(). Dragging shows chapter and percent, and release maps the slider value to a page
 * clamped to 1..chapterTotalPage. The font buttons step the stored size within E_CommonManager's
 * limits and keep their enabled states in line.
 */
#include "reader/E_SettingBottomBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Common.h"
#include "core/ImageSet.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"
#include "reader/E_CommonManager.h"
#include "reader/E_HUDView.h"
#include "reader/ReaderSettings.h"

namespace {

bool isPad() {
    return ns::DeviceProfile::current().isPad();
}

// Picks by device: phonePad(53, 68) is 68 on a pad.
double phonePad(double phone, double pad) {
    return isPad() ? pad : phone;
}

bool nightMode() {
    return storedReadingMode() == ReadingMode::Night;
}

gfx::ImagePtr nightIcon(bool tinted) {
    gfx::ImagePtr plain = gfx::Image::named("night");
    // The tinted icon stands for night mode.
    return tinted ? ImageSet::colorizeImage(plain, Common::getColor("2baa97")) : plain;
}

std::shared_ptr<ui::Button> imageButton(const gfx::Rect& frame, const char* image) {
    auto button = ui::Button::withType(ui::ButtonType::Custom, frame);
    button->setImage(gfx::Image::named(image), ui::ControlStateNormal);
    return button;
}

std::shared_ptr<ui::Button> chapterButton(const gfx::Rect& frame, const char* title) {
    auto button = ui::Button::withType(ui::ButtonType::Custom, frame);
    button->setBackgroundColor(gfx::Color::clear());
    button->layer().setBorderWidth(1);
    button->layer().setBorderColor(gfx::Color::white());
    button->layer().setCornerRadius(5);
    button->setClipsToBounds(true);
    button->titleLabel().setFont(gfx::Font::systemFont(12));
    button->setTitle(title, ui::ControlStateNormal);
    button->setTitleColor(gfx::Color::white(), ui::ControlStateNormal);
    return button;
}

}  // namespace

// The distance the bar slides, and also the gap above the bar's bottom that the slider label is
// lifted by.
double E_SettingBottomBar::travel() {
    return phonePad(100, 120);
}

// A 2-point-high bitmap at the given scale holding a grey line dashed 1 on and 2 off with round
// caps, for the separator.
gfx::ImagePtr E_SettingBottomBar::dottedLine(double width, double scale) {
    auto context = gfx::Context::bitmap({width, 2}, scale);
    context->setStrokeColor(gfx::Color::gray(2.0 / 3));
    context->setLineCap(gfx::LineCap::Round);
    context->setLineDash(0, {1, 2});
    context->setLineWidth(1);
    context->beginPath();
    context->moveTo({0, 2});
    context->lineTo({width, 2});
    context->strokePath();
    return context->makeImage();
}

E_SettingBottomBar::E_SettingBottomBar(const gfx::Rect& frame) : ReaderMenuView(frame) {
    configUI();
}

void E_SettingBottomBar::configUI() {
    const double w = frame().width(), h = frame().height();
    // Wraps a member function into a control action that captures this.
    auto tap = [this](void (E_SettingBottomBar::*method)()) {
        return [this, method](ui::Control&) { (this->*method)(); };
    };

    m_catalogueButton = imageButton({10, phonePad(53, 68), 44, 44}, "catalog");
    m_catalogueButton->addAction(tap(&E_SettingBottomBar::showDrawerView), ui::ControlEventTouchUpInside);
    addSubview(m_catalogueButton);

    nightButton = ui::Button::withType(ui::ButtonType::Custom, {w - 56, phonePad(57, 72), 36, 36});
    // The icon shows the stored mode as it is when the bar is built.
    nightButton->setImage(nightIcon(nightMode()), ui::ControlStateNormal);
    nightButton->addAction(tap(&E_SettingBottomBar::showCommentView), ui::ControlEventTouchUpInside);
    addSubview(nightButton);

    auto settings = imageButton({w / 2 - 22, phonePad(53, 68), 44, 44}, "set");
    settings->addAction(tap(&E_SettingBottomBar::moreSettingAction), ui::ControlEventTouchUpInside);
    addSubview(settings);

    m_separator = std::make_shared<ui::ImageView>(gfx::Rect{0, phonePad(50, 60), w, 2});
    m_separator->setImage(dottedLine(w, ui::Screen::main().scale()));
    addSubview(m_separator);

    // Placed above the slide distance: on a phone with h = 200 its y is 200 - 100 - 55 = 45. It
    // stays hidden until the slider moves.
    m_showLbl = std::make_shared<ui::Label>(gfx::Rect{70, h - phonePad(100, 120) - 55, w - 140, 50});
    m_showLbl->setBackgroundColor(barGrey());
    m_showLbl->setAlpha(0.7);
    m_showLbl->setTextColor(gfx::Color::white());
    m_showLbl->setFont(gfx::Font::systemFont(18));
    m_showLbl->setTextAlignment(ui::TextAlignment::Center);
    m_showLbl->setNumberOfLines(2);
    m_showLbl->setHidden(true);
    addSubview(m_showLbl);

    // The slider runs from 1 to 3; sliderChanged and sliderEnded rescale its value to 0..1 from
    // these bounds.
    m_ilSlider = std::make_shared<ILSlider>(gfx::Rect{75, phonePad(5, 10), w - 150, 40}, 0);
    m_ilSlider->maxValue = 3;
    m_ilSlider->minValue = 1;
    m_ilSlider->sliderChangeBlock([this](double value) { sliderChanged(value); });
    m_ilSlider->sliderTouchEndBlock([this](double value) { sliderEnded(value); });
    addSubview(m_ilSlider);

    auto previous = chapterButton({10, phonePad(10, 15), 60, 30}, "上一章");
    previous->addAction(tap(&E_SettingBottomBar::goToPreChapter), ui::ControlEventTouchUpInside);
    addSubview(previous);
    auto next = chapterButton({w - 70, phonePad(10, 15), 60, 30}, "下一章");
    next->addAction(tap(&E_SettingBottomBar::goToNextChapter), ui::ControlEventTouchUpInside);
    addSubview(next);

    // Example w = 400: each font button is 100 wide, with the smaller at x 90 and the bigger at
    // 210.
    const double fontWidth = (w - 200) / 2;
    bigFont = imageButton({(w - 200) / 2 + 110, h - 54, fontWidth, 44}, "reader_font_increase.png");
    bigFont->setBackgroundColor(gfx::Color::clear());
    bigFont->addAction(tap(&E_SettingBottomBar::changeBig), ui::ControlEventTouchUpInside);
    smallFont = imageButton({90, h - 54, fontWidth, 44}, "reader_font_decrease.png");
    smallFont->addAction(tap(&E_SettingBottomBar::changeSmall), ui::ControlEventTouchUpInside);
}

void E_SettingBottomBar::showToolBar() {
    // A chapter without pages has no scale: the knob stays at the start.
    const float ratio =
        chapterCurrentPage + 1 == 1 || chapterTotalPage <= 0
            ? 0.0f
            : static_cast<float>(chapterCurrentPage + 1) / static_cast<float>(chapterTotalPage);
    m_ilSlider->setRatioNum(ratio);
    // travel() and the duration are shared with hideToolBar, so showing and hiding move the bar
    // the same distance.
    slide(-travel(), kSlideDuration);
}

void E_SettingBottomBar::hideToolBar() {
    slideAway(travel(), kSlideDuration);
}

void E_SettingBottomBar::changeSliderRatioNum(float ratio) {
    m_ilSlider->setRatioNum(ratio);
}

void E_SettingBottomBar::sliderChanged(double value) {
    // The first change is the one showing the bar makes when it places the knob.
    if (!m_isFirstShow) {
        m_showLbl->setHidden(false);
        const ILSlider& s = *m_ilSlider;
        // Value 2 on the 1..3 slider gives (2 - 1) / 2 × 100 = 50.0%.
        const double percent = (value - s.minValue) / (s.maxValue - s.minValue) * 100;
        // The chapter on display, counted from 1 as the reader counts.
        const long long chapter = static_cast<long long>(currentChapter) + 1;
        char text[96];
        std::snprintf(text, sizeof text, "第%lld章\n%.1f%%", chapter, percent);
        m_showLbl->setText(text);
    }
    // Cleared after the first call, so only that first change leaves the label hidden.
    m_isFirstShow = false;
}

void E_SettingBottomBar::sliderEnded(double value) {
    m_showLbl->setHidden(true);
    const ILSlider& s = *m_ilSlider;
    const auto ratio = static_cast<float>((value - s.minValue) / (s.maxValue - s.minValue));
    // Example: value 2 with 9 pages gives ratio 0.5, 4.5 pages, rounded to 5.
    auto page = static_cast<std::int64_t>(std::round(ratio * static_cast<float>(chapterTotalPage)));
    // With no pages there is nothing to jump to, so the delegate is not told.
    if (chapterTotalPage < 1) {
        return;
    }
    // A slider never moved keeps the value 0, below its range: a touch at its very start would
    // give a page before the first.
    page = std::clamp<std::int64_t>(page, 1, chapterTotalPage);
    reportWithoutAsking(delegate, [&](auto& d) { d.sliderToChapterPage(page); });
}

void E_SettingBottomBar::showDrawerView() {
    reportWithoutAsking(delegate, [&](auto& d) { d.callDrawerView(); });
}

void E_SettingBottomBar::showCommentView() {
    auto d = delegate.lock();
    // Nothing changes, the icon included, unless a delegate exists and answers for this operation.
    if (!d || !d->respondsTo(E_SettingBottomBarDelegate::Op::nightModelAction)) {
        return;
    }
    // The icon shows the mode the delegate is about to switch to.
    nightButton->setImage(nightIcon(!nightMode()), ui::ControlStateNormal);
    d->nightModelAction();
}

void E_SettingBottomBar::moreSettingAction() {
    // Only called when the delegate answers for this operation.
    reportIfAnswered(delegate, E_SettingBottomBarDelegate::Op::showMoreSettingView,
                     [](auto& d) { d.showMoreSettingView(); });
}

void E_SettingBottomBar::goToPreChapter() {
    reportWithoutAsking(delegate, [&](auto& d) { d.turnToPreChapter(); });
}

void E_SettingBottomBar::goToNextChapter() {
    reportWithoutAsking(delegate, [&](auto& d) { d.turnToNextChapter(); });
}

void E_SettingBottomBar::changeSmall() {
    const std::uint64_t size = E_CommonManager::fontSize();
    // At the limit a message is shown and the stored size is left unchanged.
    if (size <= E_CommonManager::kMinimumFontSize) {
        E_HUDView::showMsg("字体已到最小", this);
        return;
    }
    E_CommonManager::saveFontSize(size - 1);
    updateFontButtons();
    // After each size step the delegate is told to turn the page controller's gestures back on.
    reportWithoutAsking(delegate, [&](auto& d) { d.shutOffPageViewControllerGesture(false); });
}

void E_SettingBottomBar::changeBig() {
    const std::uint64_t size = E_CommonManager::fontSize();
    if (size >= E_CommonManager::kMaximumFontSize) {
        E_HUDView::showMsg("字体已到最大", this);
        return;
    }
    E_CommonManager::saveFontSize(size + 1);
    updateFontButtons();
    reportWithoutAsking(delegate, [&](auto& d) { d.shutOffPageViewControllerGesture(false); });
}

// Each button is enabled only while a step remains in its direction.
void E_SettingBottomBar::updateFontButtons() {
    const std::uint64_t size = E_CommonManager::fontSize();
    bigFont->setEnabled(size < E_CommonManager::kMaximumFontSize);
    smallFont->setEnabled(size > E_CommonManager::kMinimumFontSize);
}
