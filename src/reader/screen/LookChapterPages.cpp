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

bool dayMode() {
    return ns::UserDefaults::standard().stringForKey(settings_key::kNightMode).value_or("") ==
           "ThemeName_Normal";
}

bool padLandscape() {
    return ns::DeviceProfile::current().isPad() && Common::getDeviceDirection();
}

}  // namespace

gfx::Size LookChapterViewController::textArea() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    const gfx::Rect screen = ui::Screen::main().bounds();
    const double band = device.isPad() ? 90 : 50;
    const double gap = device.isPad() ? 20 : 15;
    double w = screen.width();
    double h = screen.height() - band - 20 - 35;
    if (oldPadLandscape()) {
        w = screen.height();
        h = screen.width() - band - 20 - 35;
    }
    return {std::trunc(w) - 10, std::trunc(h - gap)};
}

gfx::Font LookChapterViewController::readingFont(double size) const {
    const std::vector<std::string> names = Common::getFontStyleArry();
    // A style index from the settings may be anything; outside the list the default style is used.
    std::int64_t style = m_currentFontStyleNum;
    if (style < 0 || style >= static_cast<std::int64_t>(names.size())) {
        style = std::min<std::int64_t>(4, static_cast<std::int64_t>(names.size()) - 1);
    }
    if (style >= 0) {
        if (auto font = gfx::Font::named(names[static_cast<std::size_t>(style)], size > 0 ? size : 12)) {
            return *font;
        }
    }
    return gfx::Font::systemFont(size > 0 ? size : 12);
}

std::u16string LookChapterViewController::styledChapter(const std::u16string& text) {
    m_lineSpacing = ns::UserDefaults::standard().floatForKey(settings_key::kFontSpacing);
    return text;
}

std::vector<std::int64_t> LookChapterViewController::pagingText(const std::u16string& text) {
    m_preferredFont = readingFont(m_readBookFontSize);
    auto paginater = std::make_unique<E_Paging>();
    paginater->setContentFont(static_cast<std::uint64_t>(std::max(0.0f, m_readBookFontSize)));
    paginater->setTextRenderSize(textArea());
    paginater->setTextAttributes(readerPageAttributes());
    paginater->setContentText(text);
    paginater->paginate();
    m_paginater = std::move(paginater);
    return m_paginater->pageCountNumber();
}

std::string LookChapterViewController::chapterTitle() const {
    if (isLocalBookReading || contentType == 0) {
        if (currentChapter >= 0 && currentChapter < static_cast<std::int64_t>(m_chapters.size())) {
            return m_chapters[static_cast<std::size_t>(currentChapter)];
        }
        return {};
    }
    return onlineChapterTitle();
}

std::shared_ptr<PageReadingViewController> LookChapterViewController::show(const std::u16string& text,
                                                                           PageChoice choice,
                                                                           PagePlacement placement) {
    takeChapter(text);
    return placePage(choice, placement);
}

void LookChapterViewController::takeChapter(const std::u16string& text) {
    m_contentText = styledChapter(text);
    m_hasContentText = true;
    cutContentIntoPages();
}

std::int64_t LookChapterViewController::pageFor(PageChoice choice) const {
    const std::int64_t count = totalPages();
    std::int64_t page = 0;
    if (choice.page == ChapterPage::Last) {
        page = count - 1;
    } else if (choice.page == ChapterPage::HoldingWord) {
        page = inThepage(choice.markWord) - 1;
    }
    return std::clamp<std::int64_t>(page, 0, std::max<std::int64_t>(count - 1, 0));
}

std::shared_ptr<PageReadingViewController> LookChapterViewController::placePage(PageChoice choice,
                                                                                PagePlacement placement) {
    m_currentPage = pageFor(choice);
    if (chapterSlider) {
        chapterSlider->setMaximumValue(static_cast<float>(totalPages()));
    }
    auto controller = viewControllerAtIndex(static_cast<std::uint64_t>(m_currentPage));
    bookMarkStatus();
    if (controller && placement == PagePlacement::Install) {
        installPage(controller);
    } else if (controller && placement == PagePlacement::CopyIntoShown) {
        copyIntoPageOnScreen(*controller);
    }
    return controller;
}

void LookChapterViewController::cutContentIntoPages() {
    m_bookEachTextCount = pagingText(m_contentText);
    // A chapter that cuts into no page shows one empty page.
    if (m_bookEachTextCount.empty()) {
        m_bookEachTextCount = {0};
    }
}

std::string LookChapterViewController::onlineChapterTitle() const {
    return onlineChapterTitle(chapter, currentEntry());
}

std::string LookChapterViewController::onlineChapterTitle(const ns::Value& dict,
                                                          const ChapterEntry* entry) const {
    if (keepsChapterDictionaries()) {
        return dict["text"].stringValue();
    }
    return entry ? entry->chapterName : std::string();
}

std::shared_ptr<PageReadingViewController> LookChapterViewController::viewControllerAtIndex(std::uint64_t i) {
    if (!m_paginater || m_bookEachTextCount.empty() || i >= m_bookEachTextCount.size()) {
        return nullptr;
    }
    m_currentPage = static_cast<std::int64_t>(i);
    auto page = std::dynamic_pointer_cast<PageReadingViewController>(
        mainStoryboard().instantiate("PageReadingController"));
    if (!page) {
        return nullptr;
    }
    if (page->bookMarkImageView()) {
        page->bookMarkImageView()->removeFromSuperview();
        page->setBookMarkImageView(nullptr);
    }
    const ui::ViewPtr& pageView = page->view();
    pageView->insertSubview(page->pageview(), 0);
    m_pageStartNumber = i == 0 ? 0 : chaptersTotalNumberWords(static_cast<std::int64_t>(i));

    // The page is shown with the attributes it was cut with, so that it holds exactly its text.
    const text::Attributes& attributes = m_paginater->stringAttrWithFont(m_paginater->contentFont());
    const std::string pageText = m_paginater->stringOfPage(i);
    const OBCConvertor& convertor = OBCConvertor::getInstance();
    const std::string shown = m_currentTsWord != 0 ? convertor.s2t(pageText) : convertor.t2s(pageText);
    ui::TextView& textView = *page->pageview()->textView();
    textView.textStorage()->setAttributedString(text::AttributedString(shown, attributes));
    if (attributes.font && !(textView.font() == *attributes.font)) {
        textView.setFont(*attributes.font);
    }
    // A page that ends inside a paragraph is justified to its last line.
    textView.setTextContinues(i + 1 < m_bookEachTextCount.size() && !pageText.empty() &&
                              pageText.back() != '\n');

    const gfx::Font labelFont = readingFont(15);
    page->chapterNameLabel()->setText(chapterTitle());
    page->chapterNameLabel()->setFont(labelFont);
    page->pageNumLabel()->setText(ns::format(" %zd / %zd ", static_cast<std::int64_t>(i + 1), totalPages()));
    page->pageNumLabel()->setFont(labelFont);
    if (chapterSlider) {
        chapterSlider->setValue(static_cast<float>(i + 1));
    }
    page->setPageNum(static_cast<std::int32_t>(i));
    if (m_menus.brightness()) {
        m_menus.brightness()->setAlpha(ns::UserDefaults::standard().floatForKey(settings_key::kTransparency));
    }
    applyColours(*page, false);
    return page;
}

void LookChapterViewController::applyColours(PageReadingViewController& page, bool onScreen) {
    ui::TextView& textView = *page.pageview()->textView();
    if (dayMode()) {
        auto style = SearchReaderStyle::styleAtIndex(m_currentReadBgNum);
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

std::shared_ptr<PageReadingViewController> LookChapterViewController::pageOnScreen() const {
    if (!m_pageViewController || m_pageViewController->viewControllers().empty()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<PageReadingViewController>(
        m_pageViewController->viewControllers().back());
}

void LookChapterViewController::copyIntoPageOnScreen(const PageReadingViewController& page) {
    auto shown = pageOnScreen();
    if (!shown) {
        return;
    }
    ui::TextView& from = *page.pageview()->textView();
    ui::TextView& to = *shown->pageview()->textView();
    to.textStorage()->setAttributedString(from.textStorage()->attributedString());
    to.setTextContinues(from.textContinues());
    shown->chapterNameLabel()->setText(page.chapterNameLabel()->text());
    shown->pageNumLabel()->setText(page.pageNumLabel()->text());
    shown->setPageNum(page.pageNum());
}

void LookChapterViewController::preferredContentSizeChanged() {
    if (!m_hasContentText) {
        return;
    }
    kit::HUD::show("玩命加载中..", kit::HUDMask::Clear);
    lifetime().after(0.1, [this] { delaypreferredContentSizeChanged(); });
}

void LookChapterViewController::delaypreferredContentSizeChanged() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    m_currentFontStyleNum = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kFontStyle));
    m_currentTsWord = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kTraditionalScript));
    for (const auto& button : {lastChapterButton, nextChapterButton}) {
        if (button) {
            button->titleLabel().setFont(readingFont(14));
        }
    }
    m_readBookFontSize = defaults.floatForKey(settings_key::kFontSize);
    m_lineSpacing = defaults.floatForKey(settings_key::kFontSpacing);
    cutContentIntoPages();
    if (chapterSlider) {
        chapterSlider->setMaximumValue(static_cast<float>(totalPages()));
    }
    clampPage();
    if (m_pageViewController) {
        if (auto page = viewControllerAtIndex(static_cast<std::uint64_t>(m_currentPage))) {
            m_pageViewController->setViewControllers(
                {page}, ui::PageViewControllerNavigationDirection::Forward, false);
        }
    }
    bookMarkStatus();
    preferredContentBackgroundChanged();
    kit::HUD::dismiss();
}

void LookChapterViewController::clampPage() {
    if (m_currentPage + 1 >= totalPages()) {
        m_currentPage = totalPages() - 1;
    }
    m_currentPage = std::max<std::int64_t>(m_currentPage, 0);
}

void LookChapterViewController::preferredContentBackgroundChanged() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (m_menus.brightness()) {
        m_menus.brightness()->setAlpha(defaults.floatForKey(settings_key::kTransparency));
    }
    const bool day = dayMode();
    if (day) {
        m_currentReadBgNum = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kReadingStyle));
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
    if (!day) {
        kit::HUD::dismiss();
    }
}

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

void LookChapterViewController::fontStyleChange() {
    preferredContentSizeChanged();
}

void LookChapterViewController::jianJuChange() {
    preferredContentSizeChanged();
}

void LookChapterViewController::dongHuaChange() {
    m_animType =
        static_cast<std::int32_t>(ns::UserDefaults::standard().integerForKey(settings_key::kReadAnimation));
}
