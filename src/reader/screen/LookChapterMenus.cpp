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
#include "reader/screen/LookChapterViewController.h"

bool LookChapterViewController::oldPadLandscape() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    return device.isPad() && device.systemVersionFloat() < 8.0f && Common::getDeviceDirection();
}

std::shared_ptr<E_SettingTopBar> LookChapterViewController::settingToolBar() const {
    return std::dynamic_pointer_cast<E_SettingTopBar>(m_settingToolBar);
}

std::shared_ptr<E_SettingBottomBar> LookChapterViewController::settingBottomBar() const {
    return std::dynamic_pointer_cast<E_SettingBottomBar>(m_settingBottomBar);
}

std::shared_ptr<FontSettingView> LookChapterViewController::fontPanel() const {
    return std::dynamic_pointer_cast<FontSettingView>(m_fontSettingView);
}

void LookChapterViewController::slideOut(std::shared_ptr<ui::View>& panel) {
    if (!panel) {
        return;
    }
    if (auto top = std::dynamic_pointer_cast<E_SettingTopBar>(panel)) {
        top->hideToolBar();
    } else if (auto bottom = std::dynamic_pointer_cast<E_SettingBottomBar>(panel)) {
        bottom->hideToolBar();
    } else if (auto font = std::dynamic_pointer_cast<FontSettingView>(panel)) {
        font->hideToolBar();
    } else {
        panel->removeFromSuperview();
    }
    panel.reset();
}

void LookChapterViewController::toggleTopBar(bool withBookmarkState) {
    if (m_settingToolBar) {
        slideOut(m_settingToolBar);
        return;
    }
    const gfx::Rect screen = ui::Screen::main().bounds();
    const double width = oldPadLandscape() ? screen.height() : view()->frame().width();
    auto bar = std::make_shared<E_SettingTopBar>(
        gfx::Rect{0, -E_SettingTopBar::kTravel, width, E_SettingTopBar::kTravel});
    if (withBookmarkState && isBookMarkPage() && isLocalBookReading) {
        bar->setIsBookMark(true);
    }
    view()->addSubview(bar);
    bar->delegate = std::static_pointer_cast<E_SettingTopBarDelegate>(self());
    bar->showToolBar();
    m_settingToolBar = bar;
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void LookChapterViewController::toggleBottomBar(bool withCurrentPage) {
    if (m_settingBottomBar) {
        slideOut(m_settingBottomBar);
        return;
    }
    const gfx::Rect screen = ui::Screen::main().bounds();
    const bool old = oldPadLandscape();
    const gfx::Rect frame =
        old ? gfx::Rect{0, screen.width(), screen.height(), E_SettingBottomBar::travel()}
            : gfx::Rect{0, view()->frame().height(), view()->frame().width(), E_SettingBottomBar::travel()};
    auto bar = std::make_shared<E_SettingBottomBar>(frame);
    view()->addSubview(bar);
    bar->chapterTotalPage = m_paginater ? static_cast<std::int64_t>(m_paginater->pageCount()) : m_totalPages;
    if (withCurrentPage) {
        bar->chapterCurrentPage = m_currentPage;
    }
    bar->currentChapter = currentChapter;
    bar->delegate = std::static_pointer_cast<E_SettingBottomBarDelegate>(self());
    m_settingBottomBar = bar;
    bar->showToolBar();
}

void LookChapterViewController::menuViewShow() {
    // While auto-read is on, a tap in the middle of the page pauses or resumes it instead.
    if (AppSession* s = session(); s && s->isAutoRead()) {
        m_autoRead.menuTap();
        return;
    }
    if (m_fontSettingView) {
        slideOut(m_fontSettingView);
        return;
    }
    toggleTopBar(true);
    toggleBottomBar(true);
}

void LookChapterViewController::callToolBar() {
    toggleTopBar(false);
    toggleBottomBar(false);
}

void LookChapterViewController::menuHidden() {
    callToolBar();
}

void LookChapterViewController::settingButtonHidden() {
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
    slideOut(m_settingToolBar);
    slideOut(m_settingBottomBar);
    if (m_fontSettingView) {
        return;
    }
    const gfx::Rect screen = ui::Screen::main().bounds();
    const gfx::Rect frame =
        oldPadLandscape()
            ? gfx::Rect{0, screen.width(), screen.height(), FontSettingView::kTravel}
            : gfx::Rect{0, view()->frame().height(), view()->frame().width(), FontSettingView::kTravel};
    auto panel = std::make_shared<FontSettingView>(frame);
    view()->addSubview(panel);
    panel->delegate = std::static_pointer_cast<E_FontSettingDelegate>(self());
    panel->showToolBar();
    m_fontSettingView = panel;
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void LookChapterViewController::moreButtonAction() {
    if (!m_fontSettingView) {
        return;
    }
    slideOut(m_fontSettingView);
    auto table = std::dynamic_pointer_cast<ReadSettingTableViewController>(
        mainStoryboard().instantiate(ReadSettingTableViewController::kSceneIdentifier));
    if (!table) {
        return;
    }
    table->delegate = std::static_pointer_cast<ReadBookSettingDelegate>(self());
    presentViewController(std::make_shared<ui::NavigationController>(table), true);
}

void LookChapterViewController::callDrawerView() {
    for (std::shared_ptr<ui::View>* bar : {&m_settingToolBar, &m_settingBottomBar}) {
        if (*bar) {
            (*bar)->removeFromSuperview();
            bar->reset();
        }
    }
    // After the bars are gone: the list comes on the next turn of the main queue.
    ns::dispatchMain(lifetime().bind([this] {
        auto list =
            std::dynamic_pointer_cast<ChapterListViewController>(mainStoryboard().instantiate("ChapterList"));
        if (!list) {
            return;
        }
        auto navigation = std::make_shared<ui::NavigationController>(list);
        list->delegate = std::static_pointer_cast<ChapterListDelegate>(self());
        if (isLocalBookReading) {
            list->bookCellDetail.assign(m_chapters.begin(), m_chapters.end());
        } else {
            list->bookCellDetail = bookDetailSubDict;
        }
        list->currentChapter = static_cast<std::int32_t>(currentChapter);
        list->bookName = bookName;
        list->bookAuthor = bookAuthor;
        list->bookPath = bookPath;
        list->isLocalChapter = isLocalBookReading;
        list->markBookModel = localBookModel;
        list->chapterListType = contentType;
        presentViewController(navigation, true);
    }));
}

void LookChapterViewController::nightModelAction() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (defaults.stringForKey(settings_key::kNightMode).value_or("") == "ThemeName_Normal") {
        kit::HUD::show("");
        defaults.setString(settings_key::kNightMode, "ThemeName_Night");
    } else {
        defaults.setString(settings_key::kNightMode, "ThemeName_Normal");
    }
    defaults.synchronize();
    preferredContentBackgroundChanged();
}

void LookChapterViewController::brightSlider(double value) {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    defaults.setFloat(settings_key::kTransparency, static_cast<float>(1.0 - value));
    defaults.synchronize();
    preferredContentBackgroundChanged();
}

void LookChapterViewController::themeButtonAction(FontSettingView&, std::int64_t index) {
    ns::UserDefaults::standard().setFloat(settings_key::kReadingStyle, static_cast<float>(index - 1));
    preferredContentBackgroundChanged();
}

void LookChapterViewController::sliderToChapterPage(std::int64_t page) {
    const auto count = static_cast<std::int64_t>(m_bookEachTextCount.size());
    if (count == 0) {
        return;
    }
    const std::int64_t n = std::clamp<std::int64_t>(page, 1, count);
    if (auto controller = viewControllerAtIndex(static_cast<std::uint64_t>(n - 1))) {
        copyIntoPageOnScreen(*controller);
        bookMarkStatus();
    }
}

void LookChapterViewController::updateValue(ui::Slider& slider) {
    if (!popView) {
        return;
    }
    if (slider.subviews().size() > 2) {
        const ui::ViewPtr& thumb = slider.subviews()[2];
        const gfx::Rect at = thumb->convertRectToView(thumb->bounds(), view().get());
        gfx::Rect frame = popView->frame();
        popView->setFrame({at.x() - 22, -30, frame.width(), frame.height()});
    }
    popView->layer().setCornerRadius(5);
    popView->layer().setMasksToBounds(true);
    if (auto label = std::dynamic_pointer_cast<ui::Label>(popView)) {
        label->setText(
            ns::format("%zd页 / %zd页", static_cast<std::int64_t>(slider.value() + 0.5f), m_totalPages));
    }
    std::shared_ptr<ui::View> pop = popView;
    ui::View::animate(0.5, [pop] { pop->setAlpha(0.8); });
    if (m_popTimer) {
        m_popTimer->invalidate();
    }
    m_popTimer = lifetime().after(1.0, [this] { disPopView(); });
}

void LookChapterViewController::disPopView() {
    if (std::shared_ptr<ui::View> pop = popView) {
        ui::View::animate(0.5, [pop] { pop->setAlpha(0); });
    }
}

void LookChapterViewController::upfateChapterContent(double value) {
    const double whole = std::floor(value);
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
