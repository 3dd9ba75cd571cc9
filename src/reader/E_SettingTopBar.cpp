/*
 * Builds the top menu bar once from its frame and turns each button tap into one delegate call.
 * The back and bookmark buttons sit at fixed insets from the frame's left and right edges, while
 * the forum and change-of-source buttons are centred on fractions of the screen's width. Back is
 * reported without asking the delegate; the forum, source and bookmark taps go through
 * reportIfAnswered with their operation. setIsBookMark keeps the flag and the bookmark icon in
 * step, and showing and hiding move the bar by kTravel with opposite signs.
 */
#include "reader/E_SettingTopBar.h"

#include "core/Common.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"

namespace {

std::shared_ptr<ui::Button> customButton(const gfx::Rect& frame) {
    auto button = ui::Button::withType(ui::ButtonType::Custom, frame);
    button->setBackgroundColor(gfx::Color::clear());
    button->setTitleColor(gfx::Color::white(), ui::ControlStateNormal);
    return button;
}

// The screen's width in the current orientation (an old pad keeps its portrait bounds).
double screenWidth() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    gfx::Rect screen = ui::Screen::main().bounds();
    if (device.isPad() && device.systemVersionFloat() < 8.0f && Common::getDeviceDirection()) {
        return screen.height();
    }
    return screen.width();
}

// Rect of the given size whose middle is at centre: centre (187.5, 42) with size 60×44 gives
// (157.5, 20, 60, 44).
gfx::Rect centred(gfx::Point centre, gfx::Size size) {
    return {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
}

}  // namespace

E_SettingTopBar::E_SettingTopBar(const gfx::Rect& frame) : ReaderMenuView(frame) {
    configUI();
}

void E_SettingTopBar::configUI() {
    // w and h come from the bar's own frame but s from the screen, so the middle buttons follow
    // the screen's width rather than the frame's.
    const double w = frame().width(), h = frame().height(), s = screenWidth();

    m_backButton = customButton({10, 20, 60, 44});
    m_backButton->setTitle(" 返回", ui::ControlStateNormal);
    m_backButton->addAction([this](ui::Control&) { backToFront(); }, ui::ControlEventTouchUpInside);
    addSubview(m_backButton);

    // With a 64-point bar the centre sits at y 42, which puts the button's top at 20, in line with
    // the back button.
    m_tieBaButton = customButton(centred({s / 2, h / 2 + 10}, {60, 44}));
    m_tieBaButton->setTitle("贴", ui::ControlStateNormal);
    m_tieBaButton->addAction([this](ui::Control&) { tieBaAction(); }, ui::ControlEventTouchUpInside);
    addSubview(m_tieBaButton);

    // Built as the others are, but the menu offers no change of source: it stays off the bar.
    m_changeSourceButton = customButton(centred({s * 3 / 4 - 22, h / 2 + 10}, {44, 44}));
    m_changeSourceButton->setTitle("换源", ui::ControlStateNormal);
    m_changeSourceButton->addAction([this](ui::Control&) { changeBookSourceAction(); },
                                    ui::ControlEventTouchUpInside);

    // Mirrors the back button: its right edge is 10 points in from the frame's right edge.
    multifunctionBtn = customButton({w - 70, 20, 60, 44});
    multifunctionBtn->setImage(gfx::Image::named(kNoBookMarkImage), ui::ControlStateNormal);
    multifunctionBtn->addAction([this](ui::Control&) { multifunction(); }, ui::ControlEventTouchUpInside);
    addSubview(multifunctionBtn);
}

void E_SettingTopBar::setIsBookMark(bool isBookMark) {
    m_isBookMark = isBookMark;
    multifunctionBtn->setImage(gfx::Image::named(isBookMark ? kBookMarkImage : kNoBookMarkImage),
                               ui::ControlStateNormal);
}

void E_SettingTopBar::showToolBar() {
    slide(kTravel, kSlideDuration);
}

void E_SettingTopBar::hideToolBar() {
    slideAway(-kTravel, kSlideDuration);
}

void E_SettingTopBar::backToFront() {
    reportWithoutAsking(delegate, [&](auto& d) { d.goBack(); });
}

void E_SettingTopBar::tieBaAction() {
    reportIfAnswered(delegate, E_SettingTopBarDelegate::Op::bookTieBa, [](auto& d) { d.bookTieBa(); });
}

void E_SettingTopBar::changeBookSourceAction() {
    reportIfAnswered(delegate, E_SettingTopBarDelegate::Op::changeBookSource,
                     [](auto& d) { d.changeBookSource(); });
}

void E_SettingTopBar::multifunction() {
    reportIfAnswered(delegate, E_SettingTopBarDelegate::Op::bookMarkButtonClick,
                     [](auto& d) { d.bookMarkButtonClick(); });
}
