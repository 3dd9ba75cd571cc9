// The reading screen's side of its menus: the bars a middle tap brings, the font and theme panel,
// the read settings, the chapter drawer, night mode, brightness, colour styles and the page slider.
#include <algorithm>
#include <cmath>

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextView.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/FontSettingView.h"
#include "reader/PageReadingViewController.h"
#include "reader/PageView.h"
#include "reader/ReadSettingTableViewController.h"
#include "reader/ReaderSettings.h"
#include "reader/screen/LookChapterViewController.h"

void LookChapterViewController::menuViewShow() {
    // While auto-read is on, a tap in the middle of the page pauses or resumes it instead.
    if (AppSession* s = session(); s && s->isAutoRead()) {
        m_autoRead.menuTap();
        return;
    }
    if (m_menus.fontPanelView()) {
        m_menus.slideOutFontPanel();
        return;
    }
    m_menus.toggleTopBar(true);
    m_menus.toggleBottomBar(true);
}

void LookChapterViewController::callToolBar() {
    m_menus.toggleBars();
}

void LookChapterViewController::menuHidden() {
    // Toggles the bars the same way callToolBar does, rather than only hiding them.
    callToolBar();
}

void LookChapterViewController::settingButtonHidden() {
    // Returns when neither bar exists. The closure holds shared copies, so the views live until
    // the animation ends.
    if (!topToolbar && !bottomFunctionView) {
        return;
    }
    const double screenHeight = ui::Screen::main().bounds().height();
    std::shared_ptr<ui::View> top = topToolbar;
    std::shared_ptr<ui::View> bottom = bottomFunctionView;
    ui::View::animate(
        0.4, 0, ui::AnimationBeginFromCurrentState,
        [top, bottom, screenHeight] {
            if (top) {
                gfx::Rect frame = top->frame();
                top->setFrame({frame.x(), 20, frame.width(), frame.height()});
                top->setAlpha(1);
            }
            if (bottom) {
                const double topHeight = top ? top->frame().height() : 0;
                gfx::Rect frame = bottom->frame();
                // The bottom bar is placed two top-bar heights above the screen foot. With a
                // screen height of 667 and a top bar of 64, it sits at y = 539.
                bottom->setFrame({frame.x(), screenHeight - 2 * topHeight, frame.width(), frame.height()});
                bottom->setAlpha(1);
            }
        },
        {});
}

void LookChapterViewController::goBack() {
    comeBackBeforeviewController(true);
}

void LookChapterViewController::showMoreSettingView() {
    m_menus.showFontPanel();
}

void LookChapterViewController::moreButtonAction() {
    m_menus.openReadSettings();
}

void LookChapterViewController::callDrawerView() {
    m_menus.openChapterList();
}

void LookChapterViewController::updateValue(ui::Slider& slider) {
    m_menus.showPagePop(slider);
}

void LookChapterViewController::disPopView() {
    m_menus.hidePagePop();
}

void LookChapterViewController::installBrightnessWindow() {
    m_menus.installBrightness();
}

void LookChapterViewController::nightModelAction() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    // Any stored mode other than Day switches to Day. Only the switch to Night shows the HUD, with
    // empty text.
    if (storedReadingMode() == ReadingMode::Day) {
        kit::HUD::show("");
        storeReadingMode(ReadingMode::Night);
    } else {
        storeReadingMode(ReadingMode::Day);
    }
    defaults.synchronize();
    preferredContentBackgroundChanged();
}

void LookChapterViewController::brightSlider(double value) {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    // The stored transparency is the inverse of the slider: a brightness of 0.8 stores about 0.2.
    defaults.setFloat(settings_key::kTransparency, static_cast<float>(1.0 - value));
    defaults.synchronize();
    preferredContentBackgroundChanged();
}

void LookChapterViewController::themeButtonAction(FontSettingView&, std::int64_t index) {
    // The panel's index counts from 1 and the stored style from 0, so index 1 stores 0.
    ns::UserDefaults::standard().setFloat(settings_key::kReadingStyle, static_cast<float>(index - 1));
    preferredContentBackgroundChanged();
}

void LookChapterViewController::sliderToChapterPage(std::int64_t page) {
    const std::int64_t count = totalPages();
    // With no pages nothing is shown. Otherwise the page is clamped into 1..count and the
    // controller index counts from 0: with 20 pages, page 25 gives 20 and then index 19.
    if (count == 0) {
        return;
    }
    const std::int64_t n = std::clamp<std::int64_t>(page, 1, count);
    if (auto controller = viewControllerAtIndex(static_cast<std::uint64_t>(n - 1))) {
        m_pages.copyIntoShown(*controller);
        bookMarkStatus();
    }
}

void LookChapterViewController::upfateChapterContent(double value) {
    const double whole = std::floor(value);
    // Rounds to the nearest page, with an exact half rounding down: 3.5 gives 3, 3.6 gives 4. The
    // slider is then snapped to that whole value.
    const std::int64_t n = static_cast<std::int64_t>(whole) + (value - whole > 0.5 ? 1 : 0);
    sliderToChapterPage(n);
    if (chapterSlider) {
        chapterSlider->setValue(static_cast<float>(n));
    }
}

void LookChapterViewController::openAutoRead() {
    m_autoRead.open();
}

void LookChapterViewController::closeAutoRead() {
    m_autoRead.close();
}

ReaderMenus::Delegates LookChapterViewController::menuDelegates() {
    const std::shared_ptr<LookChapterViewController> self = shared();
    // All five delegate slots are filled by the screen itself.
    return {self, self, self, self, self};
}
