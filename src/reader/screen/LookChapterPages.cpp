// Pagination and the page on display: the text area, the page controllers, colours, re-pagination
// after a settings change, and which touches may start a gesture.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "core/OBCConvertor.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextView.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReaderSettings.h"
#include "reader/SearchReaderStyle.h"
#include "reader/screen/LookChapterViewController.h"

namespace {

// True only when the stored mode is Day; every other mode takes the fixed night colours in
// applyColours and preferredContentBackgroundChanged.
bool dayMode() {
    return storedReadingMode() == ReadingMode::Day;
}

// Chooses a style's L colours over its V colours; it needs both a pad and a truthy device
// direction, so a phone always gets the V colours.
bool padLandscape() {
    return ns::DeviceProfile::current().isPad() && Common::getDeviceDirection();
}

}  // namespace

// The text must be taken before a page is placed, because placePage reads totalPages and the page
// table that taking the text produces.
std::shared_ptr<PageReadingViewController> LookChapterViewController::show(const std::u16string& text,
                                                                           PageChoice choice,
                                                                           PagePlacement placement) {
    m_pages.takeText(text);
    return placePage(choice, placement);
}

// Selects the page for choice, sets the slider maximum from the new page count, builds that page
// and refreshes the bookmark state. Install makes the controller the page on display, and
// CopyIntoShown copies its content into the page already shown. With any other placement, or when
// no page could be built, the controller is only returned, or null is returned.
std::shared_ptr<PageReadingViewController> LookChapterViewController::placePage(PageChoice choice,
                                                                                PagePlacement placement) {
    m_pages.setCurrent(m_pages.pageFor(choice));
    if (chapterSlider) {
        chapterSlider->setMaximumValue(static_cast<float>(totalPages()));
    }
    // This is null when there is no paginater or the chosen index is past the table; nothing is
    // installed or copied then.
    auto controller = viewControllerAtIndex(static_cast<std::uint64_t>(m_pages.current()));
    bookMarkStatus();
    if (controller && placement == PagePlacement::Install) {
        m_pages.install(controller);
    } else if (controller && placement == PagePlacement::CopyIntoShown) {
        m_pages.copyIntoShown(*controller);
    }
    return controller;
}

// Builds a fresh page controller from the storyboard for page i and fills in its text, labels and
// colours. Building it also sets the current page to i and sets the start offset, so building a
// page moves the reader to that page. It returns null when there is no paginater, when the table
// is empty, when i is at or past its size, or when the scene is not a PageReadingViewController.
// In the last case the current page has already been changed.
std::shared_ptr<PageReadingViewController> LookChapterViewController::viewControllerAtIndex(std::uint64_t i) {
    const E_Paging* paginater = m_pages.paginater();
    if (!paginater || m_pages.table().empty() || i >= m_pages.table().size()) {
        return nullptr;
    }
    m_pages.setCurrent(static_cast<std::int64_t>(i));
    auto page = std::dynamic_pointer_cast<PageReadingViewController>(
        mainStoryboard().instantiate("PageReadingController"));
    if (!page) {
        return nullptr;
    }
    // A freshly instantiated page is stripped of its bookmark image view; callers run
    // bookMarkStatus after building it.
    if (page->bookMarkImageView()) {
        page->bookMarkImageView()->removeFromSuperview();
        page->setBookMarkImageView(nullptr);
    }
    const ui::ViewPtr& pageView = page->view();
    // Inserting at index 0 puts the page text beneath the chapter-name and page-number labels.
    pageView->insertSubview(page->pageview(), 0);
    // Page 0 is given start 0 directly; any later page asks wordsBefore for its index.
    m_pages.setStart(i == 0 ? 0 : m_pages.wordsBefore(static_cast<std::int64_t>(i)));

    // The page is shown with the attributes it was cut with, so that it holds exactly its text.
    const text::Attributes& attributes = paginater->stringAttrWithFont(paginater->contentFont());
    const std::string pageText = paginater->stringOfPage(i);
    const OBCConvertor& convertor = OBCConvertor::getInstance();
    // A nonzero script setting converts the page with s2t and zero converts it with t2s, so the
    // text shown always goes through one conversion. The paginater's own text is left as it is.
    const std::string shown =
        m_pages.settings().script != 0 ? convertor.s2t(pageText) : convertor.t2s(pageText);
    ui::TextView& textView = *page->pageview()->textView();
    textView.textStorage()->setAttributedString(text::AttributedString(shown, attributes));
    // The font is set only when the attributes carry one and it differs from the text view's
    // current font.
    if (attributes.font && !(textView.font() == *attributes.font)) {
        textView.setFont(*attributes.font);
    }
    // A page that ends inside a paragraph is justified to its last line.
    textView.setTextContinues(i + 1 < m_pages.table().size() && !pageText.empty() && pageText.back() != '\n');

    const gfx::Font labelFont = m_pages.readingFont(15);
    page->chapterNameLabel()->setText(chapterTitle());
    page->chapterNameLabel()->setFont(labelFont);
    // The label counts from 1: index 0 of a 12-page chapter reads " 1 / 12 ".
    page->pageNumLabel()->setText(ns::format(" %zd / %zd ", static_cast<std::int64_t>(i + 1), totalPages()));
    page->pageNumLabel()->setFont(labelFont);
    // The slider also counts from 1, so it matches the label. placePage sets its maximum to
    // totalPages.
    if (chapterSlider) {
        chapterSlider->setValue(static_cast<float>(i + 1));
    }
    page->setPageNum(static_cast<std::int32_t>(i));
    if (m_menus.brightness()) {
        // The brightness overlay's alpha is read again from the transparency setting each time a
        // page is built.
        m_menus.brightness()->setAlpha(ns::UserDefaults::standard().floatForKey(settings_key::kTransparency));
    }
    // onScreen is false because the page is not on display yet, so its pageview and status
    // background keep their current colours; preferredContentBackgroundChanged recolours them with
    // onScreen true once the page is shown.
    applyColours(*page, false);
    return page;
}

// In Day mode the colours come from the style at settings.colourStyle, using its L or V variants
// as padLandscape decides. Other modes use fixed colours. onScreen also recolours the pageview and
// the status background. The screen's own view gets the same background in both branches.
void LookChapterViewController::applyColours(PageReadingViewController& page, bool onScreen) {
    ui::TextView& textView = *page.pageview()->textView();
    if (dayMode()) {
        auto style = SearchReaderStyle::styleAtIndex(m_pages.settings().colourStyle);
        const gfx::Color& background = padLandscape() ? style->bottomColorL() : style->bottomColorV();
        textView.setTextColor(style->textColor());
        textView.setBackgroundColor(background);
        page.chapterNameLabel()->setTextColor(style->textColor());
        page.pageNumLabel()->setTextColor(style->textColor());
        page.view()->setBackgroundColor(background);
        if (onScreen) {
            page.pageview()->setBackgroundColor(background);
            if (auto status = page.statusBackgroundView()) {
                status->setBackgroundColor(padLandscape() ? style->statusColorL() : style->statusColorV());
            }
        }
        view()->setBackgroundColor(background);
        return;
    }
    // The night branch does not depend on colourStyle.
    const gfx::Color text = Common::getColor("969696");
    const gfx::Color background = Common::getColor("292929");
    textView.setTextColor(text);
    textView.setBackgroundColor(background);
    page.chapterNameLabel()->setTextColor(text);
    page.pageNumLabel()->setTextColor(text);
    page.view()->setBackgroundColor(background);
    if (onScreen) {
        page.pageview()->setBackgroundColor(background);
        if (auto status = page.statusBackgroundView()) {
            status->setBackgroundColor(background);
        }
    }
    view()->setBackgroundColor(background);
}

// Does nothing until text has been taken. Otherwise it shows a HUD and runs the re-cut 0.1 s later
// through lifetime(). delaypreferredContentSizeChanged dismisses the HUD when the re-cut finishes.
void LookChapterViewController::preferredContentSizeChanged() {
    if (!m_pages.hasText()) {
        return;
    }
    kit::HUD::show("玩命加载中..", kit::HUDMask::Clear);
    lifetime().after(0.1, [this] { delaypreferredContentSizeChanged(); });
}

// Copies font style, script, font size and line spacing from the user defaults into settings, then
// cuts again. After cutting it fixes the slider, clamps the current page, rebuilds that page and
// recolours. The settings have to be filled before cut runs, because the cut works from them.
void LookChapterViewController::delaypreferredContentSizeChanged() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    ReadingSettings& settings = m_pages.settings();
    settings.fontStyle = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kFontStyle));
    settings.script = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kTraditionalScript));
    // The chapter buttons' title font is rebuilt at size 14 so that it follows a new font style.
    for (const auto& button : {lastChapterButton, nextChapterButton}) {
        if (button) {
            button->titleLabel().setFont(m_pages.readingFont(14));
        }
    }
    settings.fontSize = defaults.floatForKey(settings_key::kFontSize);
    settings.lineSpacing = defaults.floatForKey(settings_key::kFontSpacing);
    m_pages.cut();
    if (chapterSlider) {
        chapterSlider->setMaximumValue(static_cast<float>(totalPages()));
    }
    // A larger font or line spacing can mean fewer pages. If the current page was 40 and the cut
    // now gives 30 pages, clampCurrent has to bring the index back into range before
    // viewControllerAtIndex is called, or the call returns null.
    m_pages.clampCurrent();
    if (const auto& controller = m_pages.controller()) {
        if (auto page = viewControllerAtIndex(static_cast<std::uint64_t>(m_pages.current()))) {
            // Passing false for animation swaps the rebuilt page in place, with no turning effect.
            controller->setViewControllers({page}, ui::PageViewControllerNavigationDirection::Forward, false);
        }
    }
    bookMarkStatus();
    // The rebuilt page was coloured with onScreen false, so the full recolour is needed for its
    // pageview and status background.
    preferredContentBackgroundChanged();
    kit::HUD::dismiss();
}

// Reads the transparency again. In Day mode it also reads the reading style into colourStyle; in
// night mode the previous colourStyle is kept. It then recolours the page on screen with onScreen
// true, followed by the status view, the chapter buttons, the side views, the toolbars and the
// bottom views. Views that are null are skipped.
void LookChapterViewController::preferredContentBackgroundChanged() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (m_menus.brightness()) {
        m_menus.brightness()->setAlpha(defaults.floatForKey(settings_key::kTransparency));
    }
    const bool day = dayMode();
    if (day) {
        m_pages.settings().colourStyle =
            static_cast<std::int32_t>(defaults.integerForKey(settings_key::kReadingStyle));
    }
    if (auto shown = pageOnScreen()) {
        applyColours(*shown, true);
    }
    const gfx::Color buttonTitle = day ? gfx::Color::black() : Common::getColor("969696");
    if (statusView) {
        statusView->setBackgroundColor(day ? gfx::Color::white() : Common::getColor("2d2d2d"));
    }
    for (const auto& button : {nextChapterButton, lastChapterButton}) {
        if (button) {
            button->setTitleColor(buttonTitle);
        }
    }
    for (const auto& vertical : {leftVericalView, rightVericalView}) {
        if (vertical) {
            vertical->setBackgroundColor(day ? gfx::Color(0.95, 0.95, 0.90, 1) : Common::getColor("1c1c1c"));
        }
    }
    if (topToolbar) {
        topToolbar->setBackgroundColor(day ? gfx::Color::white() : Common::getColor("2d2d2d"));
    }
    if (bottomToolView) {
        bottomToolView->setBackgroundColor(day ? gfx::Color::white() : Common::getColor("292929"));
    }
    if (bottomFunctionView) {
        bottomFunctionView->setBackgroundColor(Common::getColor(day ? "e7e6e4" : "2d2d2d"));
    }
    m_menus.restyleStatusBar();
    // The HUD is dismissed here only outside Day mode.
    if (!day) {
        kit::HUD::dismiss();
    }
}

// Acts only when the session's front view is Reader, ChapterList or ChangeSource. With no AppState
// the front view counts as List, so the method returns. It closes auto-read, resizes the
// brightness overlay to the screen, recolours at once because the L and V colours may swap, and
// re-cuts after 1.0 s. delaypreferredContentSizeChanged dismisses the HUD shown here.
void LookChapterViewController::padChangeStatusBarOrientation() {
    AppState* state = AppState::current();
    const ViewType front = state ? state->session().currentviewType() : ViewType::List;
    if (front != ViewType::Reader && front != ViewType::ChapterList && front != ViewType::ChangeSource) {
        return;
    }
    kit::HUD::show("加载中.", kit::HUDMask::Clear);
    if (state && state->session().isAutoRead()) {
        m_autoRead.close();
    }
    if (m_menus.brightness()) {
        m_menus.brightness()->setFrame(screenFrame());
    }
    preferredContentBackgroundChanged();
    lifetime().after(1.0, [this] { delaypreferredContentSizeChanged(); });
}

// Refuses every gesture while the auto-read alert is shown. When the top bar is hidden it refuses
// a bottom band of 90 points on a pad and 50 on a phone; on a phone 667 points tall, y ≥ 617 is
// refused. When the top bar is shown it refuses the top bar's height plus 20 and the bottom bar's
// height. An open font panel refuses the area it covers, measured from the bottom.
bool LookChapterViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
    AppState* state = AppState::current();
    if (state && state->session().isAutoRead() && m_autoRead.alertShown()) {
        return false;
    }
    const double h = screenFrame().height();
    const double y = recognizer.locationInView(view().get()).y;
    const double band = ns::DeviceProfile::current().isPad() ? 90 : 50;
    if (!m_menus.topBarView() && y >= h - band) {
        return false;
    }
    if (m_menus.topBarView()) {
        const double bottomBar = m_menus.bottomBarView() ? m_menus.bottomBarView()->bounds().height() : 0;
        if (y <= m_menus.topBarView()->bounds().height() + 20 || y >= h - bottomBar) {
            return false;
        }
    }
    if (m_menus.fontPanelView() && y >= h - m_menus.fontPanelView()->bounds().height()) {
        return false;
    }
    return true;
}

// The same full re-cut as a font size change.
void LookChapterViewController::fontStyleChange() {
    preferredContentSizeChanged();
}

// The same full re-cut as a font size change.
void LookChapterViewController::jianJuChange() {
    preferredContentSizeChanged();
}

// The stored value is only kept here. tappedWithGestureRecognizer and the swipe handlers use it
// for the axis, where 2 means vertical. pageBeforeChange and addTransition skip animation when it
// is 1.
void LookChapterViewController::dongHuaChange() {
    m_animType =
        static_cast<std::int32_t>(ns::UserDefaults::standard().integerForKey(settings_key::kReadAnimation));
}
