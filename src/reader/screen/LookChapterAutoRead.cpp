// Auto-read: the curtain that uncovers the next page by itself, the hand-over from page to page and
// from chapter to chapter, the speed panel, and the ways the mode ends.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/AppSession.h"
#include "core/Common.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Timer.h"
#include "platform/gfx/Context.h"
#include "platform/kit/HUD.h"
#include "platform/net/DataTask.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SystemSound.h"
#include "platform/ui/TextView.h"
#include "reader/AutoReadBookView.h"
#include "reader/AutoReadSettingView.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/LookChapterViewController.h"
#include "sources/download/BookFolder.h"
#include "sources/download/IdleTimerHold.h"
#include "sources/requests/ChapterRequests.h"
#include "sources/requests/SourceTable.h"
#include "sources/text/ChapterText.h"

struct LookChapterViewController::AutoReadRelay : AutoReadProcessDelegate, AutoReadCloseDelegate {
    std::weak_ptr<LookChapterViewController> screen;

    void autoReadPageEnd() override {
        if (auto s = screen.lock()) {
            s->autoReadPageEnd();
        }
    }
    void autoReadChapterEnd() override {
        if (auto s = screen.lock()) {
            s->autoReadChapterEnd();
        }
    }
    void closeAutoRead() override {
        if (auto s = screen.lock()) {
            s->closeAutoRead();
        }
    }
};

namespace {

constexpr double kPageFade = 0.3;
constexpr double kTitleFade = 0.4;
constexpr double kNextChapterDelay = 0.5;
// The images in play: the two the curtain shows, the one kept for the next chapter, one being drawn.
constexpr std::size_t kKeptPageImages = 4;

bool autoReadOn() {
    AppSession* s = LookChapterViewController::session();
    return s && s->isAutoRead();
}

void setAutoReadOn(bool on) {
    if (AppSession* s = LookChapterViewController::session()) {
        s->setIsAutoRead(on);
    }
}

// The page area above the ad band: the curtain's height and its images'.
double curtainHeight() {
    const gfx::Rect screen = ui::Screen::main().bounds();
    if (ns::DeviceProfile::current().isPad()) {
        return (LookChapterViewController::oldPadLandscape() ? screen.width() : screen.height()) - 90;
    }
    return screen.height() - 50;
}

// How an auto-read answer of a source reads: its text, the short missing-chapter text, or nothing
// (a parse error). JSON sources other than the first service take an answer of another shape, or
// an empty object, as a missing chapter; only YiSou's bytes that are not UTF-8 fail.
std::optional<std::u16string> autoReadText(const std::string& body, const SourceInfo& source) {
    ChapterText::Result<std::u16string> result = ChapterText::forPage(body, source);
    if (result) {
        return std::move(result.text);
    }
    const bool tolerant = source.source == BookSource::YiSou || source.source == BookSource::ZhuiShu ||
                          source.source == BookSource::LeiDian;
    const bool shortText = result.failure == ChapterText::Failure::Missing ||
                           (tolerant && (result.failure == ChapterText::Failure::NotParsable ||
                                         source.source != BookSource::YiSou));
    if (shortText) {
        return ns::toUtf16(LookChapterViewController::kShortMissingText);
    }
    return std::nullopt;
}

// A cleared bitmap of the page's size to draw a page image into: one of the kept buffers that no
// curtain shows any more, else a new one kept for later. A page end then draws into memory already
// in use instead of fresh pages of several megabytes, which the system would first have to map.
std::shared_ptr<gfx::Image> pageCanvas(std::vector<std::shared_ptr<gfx::Image>>& kept,
                                       gfx::Size size,
                                       double scale) {
    const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale - 1e-9)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale - 1e-9)));
    std::erase_if(kept, [&](const std::shared_ptr<gfx::Image>& image) {
        return image->pixelWidth() != w || image->pixelHeight() != h || image->scale() != scale;
    });
    for (const auto& image : kept) {
        if (image.use_count() == 1) {
            cairo_t* cr = cairo_create(image->surface());
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_destroy(cr);
            return image;
        }
    }
    auto image = gfx::Image::blank(w, h, scale);
    if (image && kept.size() < kKeptPageImages) {
        kept.push_back(image);
    }
    return image;
}

}  // namespace

void LookChapterViewController::openAutoRead() {
    openAutoReadModel();
}

void LookChapterViewController::openAutoReadModel() {
    if (autoReadOn()) {
        return;
    }
    if (m_bookEachTextCount.size() == 1 && !m_lastAutoReadViewBgImage) {
        kit::HUD::showSuccess("此章就一页不用自动阅读");
        return;
    }
    if (m_currentPage >= m_totalPages - 1) {
        kit::HUD::showSuccess("最后一页不用自动阅读");
        return;
    }
    auto shown = pageOnScreen();
    if (!shown) {
        return;
    }
    slideOut(m_fontSettingView);
    slideOut(m_settingToolBar);
    slideOut(m_settingBottomBar);
    m_menumIsHidden = true;
    holdScreenForAutoRead(true);
    setAutoReadOn(true);

    m_autoReadBookView = makeAutoReadCurtain(shown->view()->frame());
    gfx::ImagePtr next = getAutoReadGraphicsBeginImage(m_currentPage + 1);
    m_autoReadBookView->setCurrentBGImage(next);
    m_autoReadBookView->setLastBGImage(getAutoReadGraphicsBeginImage(m_currentPage));
    m_lastAutoReadViewBgImage = next;
    view()->addSubview(m_autoReadBookView);
    m_autoReadBookView->autoReadStart();
    ++m_currentPage;
}

const std::shared_ptr<LookChapterViewController::AutoReadRelay>& LookChapterViewController::autoReadRelay() {
    if (!m_autoReadRelay) {
        m_autoReadRelay = std::make_shared<AutoReadRelay>();
        m_autoReadRelay->screen = self();
    }
    return m_autoReadRelay;
}

std::shared_ptr<AutoReadBookView> LookChapterViewController::makeAutoReadCurtain(const gfx::Rect& origin) {
    if (m_autoReadBookView) {
        m_autoReadBookView->autoReadSuspended();
        m_autoReadBookView->removeFromSuperview();
    }
    auto curtain = std::make_shared<AutoReadBookView>(
        gfx::Rect{origin.x(), origin.y(), origin.width(), curtainHeight()});
    curtain->delegate = autoReadRelay();
    return curtain;
}

gfx::ImagePtr LookChapterViewController::getAutoReadGraphicsBeginImage(std::int64_t i) {
    if (i < 0) {
        return nullptr;
    }
    // The page is built as the page on screen is, without becoming the page the screen is on.
    const std::int64_t page = m_currentPage;
    const std::int64_t start = m_pageStartNumber;
    const float slider = chapterSlider ? chapterSlider->value() : 0;
    auto controller = viewControllerAtIndex(static_cast<std::uint64_t>(i));
    m_currentPage = page;
    m_pageStartNumber = start;
    if (chapterSlider) {
        chapterSlider->setValue(slider);
    }
    if (!controller) {
        return nullptr;
    }
    applyColours(*controller, true);
    const ui::View& pageView = *controller->view();
    const_cast<ui::View&>(pageView).layoutIfNeeded();
    const double scale = ui::Screen::main().scale();
    const gfx::Size size = pageView.bounds().size;
    std::shared_ptr<gfx::Image> image = pageCanvas(m_autoReadImages, size, scale);
    if (!image) {
        return ui::Renderer::renderToImage(pageView, scale, false);
    }
    cairo_t* cr = cairo_create(image->surface());
    cairo_scale(cr, scale, scale);
    {
        gfx::Context context(cr, size, scale);
        ui::Renderer::renderView(pageView, context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    return image;
}

void LookChapterViewController::autoReadPageEnd() {
    if (!m_autoReadBookView) {
        return;
    }
    if (m_currentPage >= m_totalPages - 1) {
        m_autoReadBookView->autoReadSuspended();
        m_autoReadBookView->removeFromSuperview();
        dropAutoReadPanel();
        setAutoReadOn(false);
        m_currentPage = std::max<std::int64_t>(m_totalPages - 1, 0);
        showAutoReadPageInPlace(m_currentPage);
        isReadNextChapter();
        return;
    }
    ++m_currentPage;
    gfx::ImagePtr uncovered = getAutoReadGraphicsBeginImage(m_currentPage);
    m_autoReadBookView->setCurrentBGImage(uncovered);
    m_autoReadBookView->setLastBGImage(getAutoReadGraphicsBeginImage(m_currentPage - 1));
    m_lastAutoReadViewBgImage = uncovered;
    m_autoReadBookView->autoReadStart();
}

void LookChapterViewController::dropAutoReadPanel() {
    if (!m_autoReadView) {
        return;
    }
    m_autoReadView->hideToolBar();
    m_autoReadView->delegate.reset();
    m_autoReadView.reset();
}

void LookChapterViewController::showAutoReadPageInPlace(std::int64_t page) {
    auto controller = viewControllerAtIndex(static_cast<std::uint64_t>(std::max<std::int64_t>(page, 0)));
    bookMarkStatus();
    if (controller) {
        copyIntoPageOnScreen(*controller);
    }
    if (chapterSlider) {
        chapterSlider->setValue(static_cast<float>(m_currentPage + 1));
    }
    if (!m_pageViewController) {
        return;
    }
    ui::Layer& layer = m_pageViewController->view()->layer();
    if (layer.animationForKey(kTransitionKey)) {
        if (auto shown = pageOnScreen()) {
            shown->view()->layer().removeAnimationForKey(kTransitionKey);
        }
    }
    auto fade = ui::Transition::make(ui::TransitionType::Fade, ui::TransitionSubtype::FromRight);
    fade->duration = kPageFade;
    fade->timingFunction = ui::MediaTimingFunction::named(ui::MediaTimingFunction::Name::EaseInEaseOut);
    fade->fillMode = ui::FillMode::Both;
    layer.addAnimation(fade, kTransitionKey);
}

void LookChapterViewController::closeAutoRead() {
    if (!autoReadOn()) {
        return;
    }
    if (m_autoReadBookView) {
        m_autoReadBookView->autoReadSuspended();
        m_autoReadBookView->removeFromSuperview();
    }
    dropAutoReadPanel();
    m_lastAutoReadViewBgImage.reset();
    setAutoReadOn(false);
    holdScreenForAutoRead(false);
    // The page being read: the one before the page being uncovered. In a new chapter's first pass
    // (index 0) that is the previous chapter's last page, which is gone; its page 0 is shown, never
    // a page the line has not reached.
    m_currentPage =
        std::clamp<std::int64_t>(m_currentPage - 1, 0, std::max<std::int64_t>(m_totalPages - 1, 0));
    showAutoReadPageInPlace(m_currentPage);
}

void LookChapterViewController::isReadNextChapter() {
    const auto count =
        static_cast<std::int64_t>(isLocalBookReading ? m_chapters.size() : bookDetailSubDict.size());
    // Signed: an empty catalogue is the end of the book.
    if (currentChapter < count - 1) {
        performLater(kNextChapterDelay, [this] { autoReadNextChapter(); });
        return;
    }
    ui::shakeView(*view(), true);
    m_autoReadIsComplte = true;
    kit::HUD::showWarning("已到本书最终页");
    holdScreenForAutoRead(false);
}

void LookChapterViewController::autoReadNextChapter() {
    // An online chapter that cannot be had puts back the chapter on screen, index and record.
    std::shared_ptr<ChapterStart> before = contentType == 0 ? nullptr : rememberChapter();
    ++currentChapter;
    if (auto shown = pageOnScreen()) {
        auto fade = ui::Transition::make(ui::TransitionType::Fade);
        fade->duration = kTitleFade;
        shown->chapterNameLabel()->layer().addAnimation(fade, kTransitionKey);
    }
    if (contentType == 0) {
        autoReadFolderChapter();
    } else {
        autoReadOnlineChapter(before);
    }
}

void LookChapterViewController::autoReadFolderChapter() {
    // The file is read here only to know whether it can be; its text comes through the folder
    // loader's chains.
    const bool readable =
        !bookPath.empty() && currentChapter >= 0 &&
        ns::readFile(BookFolder(Common::saveBookPath(bookPath)).chapterPath(currentChapter));
    if (!readable) {
        kit::HUD::showError("此章节读取出错");
        --currentChapter;
        holdScreenForAutoRead(false);
        return;
    }
    autoReadShowChapter(folderChapterText(currentChapter, false, false, nullptr));
}

void LookChapterViewController::autoReadOnlineChapter(const std::shared_ptr<ChapterStart>& before) {
    const SourceInfo* row = onlineSource();
    setCurrentRecordFromCatalogue(currentChapter);
    if (!row) {
        restoreChapter(*before);
        holdScreenForAutoRead(false);
        return;
    }
    // The chapter-change request of the source: a plain GET with the client's default time-out.
    net::HttpRequest request;
    if (row->source == BookSource::WebSearch) {
        request = ChapterRequests::webSearchRequest(chapter);
    } else if (row->chapterRequest) {
        const auto ids = bookIds();
        request = row->chapterRequest(currentEntry(), ids.first, ids.second);
    }
    kit::HUD::show(kLoadingText, contentType == 1 ? kit::HUDMask::None : kit::HUDMask::Clear);

    cancelChapterRequest();
    const std::uint64_t generation = ++m_requestGeneration;
    m_autoReadAsked = before;
    m_autoReadAskedGeneration = generation;
    std::weak_ptr<LookChapterViewController> weak = self();
    const bool missing = contentType == 1 && chapter.isNull();
    auto task = net::DataTask::make(
        request,
        [weak, generation, before, missing](const std::string& data, const std::optional<net::HttpResponse>&,
                                            const std::optional<net::Error>& error) {
            if (auto screen = weak.lock()) {
                screen->autoReadAnswered(generation, before, missing ? std::string() : data,
                                         error.has_value() && !missing);
            }
        });
    m_getBookChapterTask = task;
    task->resume();
}

void LookChapterViewController::autoReadAnswered(std::uint64_t generation,
                                                 const std::shared_ptr<ChapterStart>& before,
                                                 const std::string& body,
                                                 bool failed) {
    // A newer request, or a screen already left, makes this answer nothing.
    const bool current = generation == m_requestGeneration && !m_hasLeft;
    if (!current) {
        return;
    }
    m_autoReadAsked.reset();
    m_getBookChapterTask.reset();
    std::optional<std::u16string> text;
    if (const SourceInfo* row = onlineSource(); row && !failed) {
        const bool missing = contentType == 1 && chapter.isNull();
        text = missing ? ns::toUtf16(kShortMissingText) : autoReadText(body, *row);
    }
    if (!text) {
        if (failed) {
            kit::HUD::showError(Common::checkNetworkType() ? "抱歉，此书发生未知错误" : "请检查您的网络");
        } else {
            kit::HUD::showError("数据解析错误，请稍后再试");
        }
        // The previous chapter's last page stays on screen: so do its index and record.
        restoreChapter(*before);
        setAutoReadOn(false);
        m_menumIsHidden = true;
        holdScreenForAutoRead(false);
        return;
    }
    kit::HUD::dismiss();
    m_shownChapter = rememberChapter();
    autoReadShowChapter(*text);
}

void LookChapterViewController::autoReadShowChapter(const std::u16string& text) {
    m_contentText = styledChapter(text);
    m_hasContentText = true;
    cutContentIntoPages();
    kit::HUD::dismiss();
    m_totalPages = static_cast<std::int64_t>(m_bookEachTextCount.size());
    m_currentPage = 0;
    if (chapterSlider) {
        chapterSlider->setMaximumValue(static_cast<float>(m_totalPages));
    }
    auto controller = viewControllerAtIndex(0);
    bookMarkStatus();
    if (!controller || !m_pageViewController) {
        holdScreenForAutoRead(false);
        return;
    }
    controller->pageview()->textView()->setScrollEnabled(false);
    m_pageViewController->setViewControllers({controller}, ui::PageViewControllerNavigationDirection::Forward,
                                             false);
    applyColours(*controller, true);
    const double screenHeight = ui::Screen::main().bounds().height();
    if ((screenHeight == 480 || screenHeight == 568) && m_preferredFont) {
        controller->pageNumLabel()->setFont(m_preferredFont->withSize(12));
    }
    if (m_totalPages == 1) {
        isReadNextChapter();
        return;
    }
    holdScreenForAutoRead(true);
    setAutoReadOn(true);
    m_autoReadBookView = makeAutoReadCurtain(controller->pageview()->frame());
    gfx::ImagePtr first = getAutoReadGraphicsBeginImage(0);
    m_autoReadBookView->setCurrentBGImage(first);
    m_autoReadBookView->setLastBGImage(m_lastAutoReadViewBgImage);
    m_lastAutoReadViewBgImage = first;
    view()->addSubview(m_autoReadBookView);
    m_autoReadBookView->autoReadStart();
    // The index stays 0: this pass uncovers page 0, so every page of the chapter is read below the
    // line once, and a stop now shows page 0.
}

void LookChapterViewController::autoReadMenuTap() {
    if (m_autoReadView) {
        dropAutoReadPanel();
        if (m_autoReadBookView) {
            m_autoReadBookView->autoReadStart();
        }
        return;
    }
    if (m_autoReadBookView) {
        m_autoReadBookView->autoReadSuspended();
    }
    const gfx::Rect screen = ui::Screen::main().bounds();
    const gfx::Rect frame = oldPadLandscape()
                                ? gfx::Rect{0, screen.width(), screen.height(), AutoReadSettingView::kTravel}
                                : gfx::Rect{0, screen.height(), screen.width(), AutoReadSettingView::kTravel};
    m_autoReadView = std::make_shared<AutoReadSettingView>(frame);
    m_autoReadView->delegate = autoReadRelay();
    view()->addSubview(m_autoReadView);
    m_autoReadView->showToolBar();
}

void LookChapterViewController::holdScreenForAutoRead(bool hold) {
    if (hold == m_autoReadHoldsScreen) {
        return;
    }
    m_autoReadHoldsScreen = hold;
    if (hold) {
        IdleTimerHold::acquire();
    } else {
        IdleTimerHold::release();
        m_autoReadImages.clear();
    }
}

void LookChapterViewController::autoReadInBackground(bool background) {
    // In the background the curtain stands still and the mode stays on; back in front it moves on
    // by itself, unless the speed panel had paused it.
    if (m_hasLeft || !autoReadOn() || !m_autoReadBookView) {
        return;
    }
    if (background) {
        m_autoReadBookView->autoReadSuspended();
    } else if (!m_autoReadView) {
        m_autoReadBookView->autoReadStart();
    }
}

void LookChapterViewController::stopAutoReadOnLeaving() {
    // A next chapter still being asked for never reached the screen: the position kept on leaving
    // names the chapter shown.
    if (m_autoReadAsked && m_autoReadAskedGeneration == m_requestGeneration) {
        restoreChapter(*m_autoReadAsked);
    }
    m_autoReadAsked.reset();
    if (m_autoReadBookView) {
        m_autoReadBookView->autoReadSuspended();
    }
    if (m_autoReadHoldsScreen || m_autoReadBookView) {
        setAutoReadOn(false);
    }
    holdScreenForAutoRead(false);
}

void LookChapterViewController::endAutoReadForDroppedView() {
    // As on leaving (a next chapter still being asked for never reached the screen), and the
    // curtain, the panel and the timer go with the view.
    stopAutoReadOnLeaving();
    autoReadSuspended();
    if (m_autoReadBookView) {
        m_autoReadBookView->removeFromSuperview();
        m_autoReadBookView.reset();
    }
    if (m_autoReadView) {
        m_autoReadView->delegate.reset();
        m_autoReadView->removeFromSuperview();
        m_autoReadView.reset();
    }
    m_lastAutoReadViewBgImage.reset();
}

// ---- Kept whole, though nothing calls them ----

void LookChapterViewController::alertAutoReadNextChapter() {
    if (m_autoReadAlert) {
        return;
    }
    auto alert = std::make_shared<ui::AlertView>("本章自动阅读结束", "是否对下一章进行自动阅读",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), std::string("不了"),
                                                 std::vector<std::string>{"好的"});
    std::weak_ptr<LookChapterViewController> weak = self();
    alert->onClick = [weak](int index) {
        auto screen = weak.lock();
        if (!screen || screen->m_hasLeft) {
            return;
        }
        screen->m_autoReadAlert = false;
        screen->m_autoReadNextAlert.reset();
        if (index == 0) {
            screen->holdScreenForAutoRead(false);
            return;
        }
        kit::HUD::show(kLoadingText, kit::HUDMask::Clear);
        screen->performLater(kNextChapterDelay, [raw = screen.get()] { raw->autoReadNextChapter(); });
    };
    m_autoReadAlert = true;
    m_autoReadNextAlert = alert;
    alert->show();
}

void LookChapterViewController::closeAutoReadModel() {
    closeAutoReadModel(m_autoReadIsComplte);
}

void LookChapterViewController::autoReadEndClose() {
    closeAutoReadModel(true);
}

void LookChapterViewController::autoReadSuspended() {
    if (m_autoReadTimer) {
        m_autoReadTimer->invalidate();
        m_autoReadTimer.reset();
    }
}

void LookChapterViewController::closeAutoReadModel(bool complete) {
    if (!autoReadOn()) {
        return;
    }
    setAutoReadOn(false);
    holdScreenForAutoRead(false);
    autoReadSuspended();
    const std::int64_t last = std::max<std::int64_t>(m_totalPages - 1, 0);
    std::int64_t page = last;
    auto shown = pageOnScreen();
    if (!complete) {
        const double height = shown ? shown->pageview()->textView()->bounds().height() : 0;
        page = height > 0 ? static_cast<std::int64_t>(m_textviewScrollY / height) : 0;
        page = std::clamp<std::int64_t>(page, 0, last);
    }
    if (chapterSlider) {
        chapterSlider->setValue(static_cast<float>(page + 1));
    }
    if (shown) {
        shown->pageview()->textView()->setUserInteractionEnabled(false);
    }
    const std::int64_t markWord = chaptersTotalNumberWords(page) + 1;
    if (isLocalBookReading) {
        loadLocalBookChapter(currentChapter, 2, markWord, 2, false);
    } else {
        readingAbookFixedChapters(chapter, 2, markWord, 2);
    }
    m_menumIsHidden = true;
}
