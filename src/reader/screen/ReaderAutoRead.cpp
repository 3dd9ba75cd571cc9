#include "reader/screen/ReaderAutoRead.h"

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
#include "platform/ui/PageViewController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SystemSound.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "reader/AutoReadBookView.h"
#include "reader/AutoReadSettingView.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/PageChoice.h"
#include "reader/screen/ReaderBook.h"
#include "reader/screen/ReaderChapterLoader.h"
#include "reader/screen/ReaderMenus.h"
#include "reader/screen/ReaderPages.h"
#include "reader/screen/ReaderScreenShared.h"
#include "sources/download/BookFolder.h"
#include "sources/download/IdleTimerHold.h"
#include "sources/requests/SourceTable.h"
#include "sources/text/ChapterText.h"

// Answers the curtain and the panel for the screen: both hold their delegate weakly, and the screen
// may be gone before either.
// The curtain's and the panel's delegate: auto-read while its screen exists (the pointer shares the
// screen's ownership).
struct ReaderAutoRead::Relay : AutoReadProcessDelegate, AutoReadCloseDelegate {
    std::weak_ptr<ReaderAutoRead> autoRead;

    void autoReadPageEnd() override {
        if (auto a = autoRead.lock()) {
            a->pageEnd();
        }
    }
    // Never sent by the curtain.
    void autoReadChapterEnd() override {}
    void closeAutoRead() override {
        if (auto a = autoRead.lock()) {
            a->close();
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
    AppSession* s = reader_screen::session();
    return s && s->isAutoRead();
}

void setAutoReadOn(bool on) {
    if (AppSession* s = reader_screen::session()) {
        s->setIsAutoRead(on);
    }
}

// The page area above the ad band: the curtain's height and its images'.
double curtainHeight() {
    const gfx::Rect screen = ui::Screen::main().bounds();
    if (ns::DeviceProfile::current().isPad()) {
        return (ReaderPages::oldPadLandscape() ? screen.width() : screen.height()) - 90;
    }
    return screen.height() - 50;
}

// How an auto-read answer of a source reads: its text, the short missing-chapter text, or nothing
// (a parse error); the source says which failures read as a missing chapter.
std::optional<std::u16string> autoReadText(const std::string& body, const SourceInfo& source) {
    ChapterText::Result<std::u16string> result = ChapterText::forPage(body, source);
    if (result) {
        return std::move(result.text);
    }
    bool shortText = false;
    switch (source.autoReadMissingOn) {
        case AutoReadMissingOn::Missing:
            shortText = result.failure == ChapterText::Failure::Missing;
            break;
        case AutoReadMissingOn::MissingOrNotParsable:
            shortText = result.failure == ChapterText::Failure::Missing ||
                        result.failure == ChapterText::Failure::NotParsable;
            break;
        case AutoReadMissingOn::AnyFailure:
            shortText = true;
            break;
    }
    if (shortText) {
        return ns::toUtf16(reader_screen::kShortMissingText);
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

ReaderAutoRead::ReaderAutoRead(ui::ViewController& screen,
                               ReaderBook& book,
                               Host& host,
                               ReaderPages& pages,
                               ReaderChapterLoader& loader,
                               ReaderMenus& menus,
                               const std::shared_ptr<ui::Slider>& slider)
    : m_screen(screen),
      m_book(book),
      m_host(host),
      m_pages(pages),
      m_loader(loader),
      m_menus(menus),
      m_slider(slider) {}

ReaderAutoRead::~ReaderAutoRead() = default;

void ReaderAutoRead::open() {
    if (autoReadOn()) {
        return;
    }
    if (m_pages.total() == 1 && !m_lastPageImage) {
        kit::HUD::showSuccess("此章就一页不用自动阅读");
        return;
    }
    if (m_pages.current() >= m_pages.total() - 1) {
        kit::HUD::showSuccess("最后一页不用自动阅读");
        return;
    }
    auto shown = m_pages.pageOnScreen();
    if (!shown) {
        return;
    }
    m_menus.slideOutAll();
    m_menus.setHidden(true);
    holdScreen(true);
    setAutoReadOn(true);

    m_curtain = makeCurtain(shown->view()->frame());
    gfx::ImagePtr next = pageImage(m_pages.current() + 1);
    m_curtain->setCurrentBGImage(next);
    m_curtain->setLastBGImage(pageImage(m_pages.current()));
    m_lastPageImage = next;
    m_screen.view()->addSubview(m_curtain);
    m_curtain->autoReadStart();
    m_pages.setCurrent(m_pages.current() + 1);
}

const std::shared_ptr<ReaderAutoRead::Relay>& ReaderAutoRead::relay() {
    if (!m_relay) {
        m_relay = std::make_shared<Relay>();
        m_relay->autoRead = std::shared_ptr<ReaderAutoRead>(m_screen.sharedFromThis(), this);
    }
    return m_relay;
}

std::shared_ptr<AutoReadBookView> ReaderAutoRead::makeCurtain(const gfx::Rect& origin) {
    if (m_curtain) {
        m_curtain->autoReadSuspended();
        m_curtain->removeFromSuperview();
    }
    auto curtain = std::make_shared<AutoReadBookView>(
        gfx::Rect{origin.x(), origin.y(), origin.width(), curtainHeight()});
    curtain->delegate = relay();
    return curtain;
}

gfx::ImagePtr ReaderAutoRead::pageImage(std::int64_t i) {
    if (i < 0) {
        return nullptr;
    }
    // The page is built as the page on screen is, without becoming the page the screen is on.
    const std::int64_t page = m_pages.current();
    const std::int64_t start = m_pages.start();
    const float slider = m_slider ? m_slider->value() : 0;
    auto controller = m_host.viewControllerAtIndex(static_cast<std::uint64_t>(i));
    m_pages.setCurrent(page);
    m_pages.setStart(start);
    if (m_slider) {
        m_slider->setValue(slider);
    }
    if (!controller) {
        return nullptr;
    }
    m_host.applyColours(*controller, true);
    const ui::View& pageView = *controller->view();
    const_cast<ui::View&>(pageView).layoutIfNeeded();
    const double scale = ui::Screen::main().scale();
    const gfx::Size size = pageView.bounds().size;
    std::shared_ptr<gfx::Image> image = pageCanvas(m_pageImages, size, scale);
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

void ReaderAutoRead::pageEnd() {
    if (!m_curtain) {
        return;
    }
    if (m_pages.current() >= m_pages.total() - 1) {
        m_curtain->autoReadSuspended();
        m_curtain->removeFromSuperview();
        dropPanel();
        setAutoReadOn(false);
        m_pages.setCurrent(std::max<std::int64_t>(m_pages.total() - 1, 0));
        showPageInPlace(m_pages.current());
        readNextChapterOrEnd();
        return;
    }
    m_pages.setCurrent(m_pages.current() + 1);
    gfx::ImagePtr uncovered = pageImage(m_pages.current());
    m_curtain->setCurrentBGImage(uncovered);
    m_curtain->setLastBGImage(pageImage(m_pages.current() - 1));
    m_lastPageImage = uncovered;
    m_curtain->autoReadStart();
}

void ReaderAutoRead::dropPanel() {
    if (!m_panel) {
        return;
    }
    m_panel->hideToolBar();
    m_panel->delegate.reset();
    m_panel.reset();
}

void ReaderAutoRead::showPageInPlace(std::int64_t page) {
    auto controller =
        m_host.viewControllerAtIndex(static_cast<std::uint64_t>(std::max<std::int64_t>(page, 0)));
    m_host.bookMarkStatus();
    if (controller) {
        m_pages.copyIntoShown(*controller);
    }
    if (m_slider) {
        m_slider->setValue(static_cast<float>(m_pages.current() + 1));
    }
    if (!m_pages.controller()) {
        return;
    }
    ui::Layer& layer = m_pages.controller()->view()->layer();
    if (layer.animationForKey(reader_screen::kTransitionKey)) {
        if (auto shown = m_pages.pageOnScreen()) {
            shown->view()->layer().removeAnimationForKey(reader_screen::kTransitionKey);
        }
    }
    auto fade = ui::Transition::make(ui::TransitionType::Fade, ui::TransitionSubtype::FromRight);
    fade->duration = kPageFade;
    fade->timingFunction = ui::MediaTimingFunction::named(ui::MediaTimingFunction::Name::EaseInEaseOut);
    fade->fillMode = ui::FillMode::Both;
    layer.addAnimation(fade, reader_screen::kTransitionKey);
}

void ReaderAutoRead::close() {
    if (!autoReadOn()) {
        return;
    }
    if (m_curtain) {
        m_curtain->autoReadSuspended();
        m_curtain->removeFromSuperview();
    }
    dropPanel();
    m_lastPageImage.reset();
    setAutoReadOn(false);
    holdScreen(false);
    // The page being read: the one before the page being uncovered. In a new chapter's first pass
    // (index 0) that is the previous chapter's last page, which is gone; its page 0 is shown, never
    // a page the line has not reached.
    m_pages.setCurrent(
        std::clamp<std::int64_t>(m_pages.current() - 1, 0, std::max<std::int64_t>(m_pages.total() - 1, 0)));
    showPageInPlace(m_pages.current());
}

void ReaderAutoRead::readNextChapterOrEnd() {
    const auto count = static_cast<std::int64_t>(m_book.isLocalBookReading ? m_book.chapters().size()
                                                                           : m_book.bookDetailSubDict.size());
    // Signed: an empty catalogue is the end of the book.
    if (m_book.currentChapter < count - 1) {
        m_screen.lifetime().after(kNextChapterDelay, [this] { nextChapter(); });
        return;
    }
    ui::shakeView(*m_screen.view(), true);
    m_reachedEnd = true;
    kit::HUD::showWarning("已到本书最终页");
    holdScreen(false);
}

void ReaderAutoRead::nextChapter() {
    // An online chapter that cannot be had puts back the chapter on screen, index and record.
    std::shared_ptr<ChapterOnDisplay> before = m_book.isFolderBook() ? nullptr : m_loader.rememberChapter();
    ++m_book.currentChapter;
    if (auto shown = m_pages.pageOnScreen()) {
        auto fade = ui::Transition::make(ui::TransitionType::Fade);
        fade->duration = kTitleFade;
        shown->chapterNameLabel()->layer().addAnimation(fade, reader_screen::kTransitionKey);
    }
    if (m_book.isFolderBook()) {
        folderChapter();
    } else {
        onlineChapter(before);
    }
}

void ReaderAutoRead::folderChapter() {
    // The file is read here only to know whether it can be; its text comes through the folder
    // loader's chains.
    const bool readable =
        !m_book.bookPath.empty() && m_book.currentChapter >= 0 &&
        ns::readFile(BookFolder(Common::saveBookPath(m_book.bookPath)).chapterPath(m_book.currentChapter));
    if (!readable) {
        kit::HUD::showError("此章节读取出错");
        --m_book.currentChapter;
        holdScreen(false);
        return;
    }
    showChapter(m_loader.folderChapterText(m_book.currentChapter, false, false, nullptr));
}

void ReaderAutoRead::onlineChapter(const std::shared_ptr<ChapterOnDisplay>& before) {
    const SourceInfo* row = m_book.onlineSource();
    ReaderChapterLoader& loader = m_loader;
    m_book.setCurrentRecordFromCatalogue(m_book.currentChapter);
    if (!row) {
        loader.restoreChapter(*before);
        holdScreen(false);
        return;
    }
    // The chapter-change request of the source: a plain GET with the client's default time-out.
    const net::HttpRequest request = loader.changeRequest(m_book.chapter);
    kit::HUD::show(reader_screen::kLoadingText,
                   row->autoReadBlocksScreen ? kit::HUDMask::Clear : kit::HUDMask::None);

    const std::uint64_t generation = loader.startRequest();
    m_asked = before;
    m_askedGeneration = generation;
    const bool missing = loader.isMissingChapter(m_book.chapter);
    auto task = net::DataTask::make(
        request,
        m_screen.lifetime().bind([this, generation, before, missing](const std::string& data,
                                                                     const std::optional<net::HttpResponse>&,
                                                                     const std::optional<net::Error>& error) {
            answered(generation, before, missing ? std::string() : data, error.has_value() && !missing);
        }));
    loader.setTask(task);
    task->resume();
}

void ReaderAutoRead::answered(std::uint64_t generation,
                              const std::shared_ptr<ChapterOnDisplay>& before,
                              const std::string& body,
                              bool failed) {
    // A newer request makes this answer nothing (leaving ends the answer's callback itself).
    ReaderChapterLoader& loader = m_loader;
    if (!loader.isNewest(generation)) {
        return;
    }
    m_asked.reset();
    loader.setTask(nullptr);
    std::optional<std::u16string> text;
    if (const SourceInfo* row = m_book.onlineSource(); row && !failed) {
        const bool missing = loader.isMissingChapter(m_book.chapter);
        text = missing ? ns::toUtf16(reader_screen::kShortMissingText) : autoReadText(body, *row);
    }
    if (!text) {
        if (failed) {
            kit::HUD::showError(Common::checkNetworkType() ? "抱歉，此书发生未知错误" : "请检查您的网络");
        } else {
            kit::HUD::showError("数据解析错误，请稍后再试");
        }
        // The previous chapter's last page stays on screen: so do its index and record.
        loader.restoreChapter(*before);
        setAutoReadOn(false);
        m_menus.setHidden(true);
        holdScreen(false);
        return;
    }
    kit::HUD::dismiss();
    loader.noteChapterShown();
    showChapter(*text);
}

void ReaderAutoRead::showChapter(const std::u16string& text) {
    auto controller = m_host.show(text, PageChoice{}, PagePlacement::None);
    kit::HUD::dismiss();
    if (!controller || !m_pages.controller()) {
        holdScreen(false);
        return;
    }
    controller->pageview()->textView()->setScrollEnabled(false);
    m_pages.controller()->setViewControllers({controller}, ui::PageViewControllerNavigationDirection::Forward,
                                             false);
    m_host.applyColours(*controller, true);
    const double screenHeight = ui::Screen::main().bounds().height();
    if ((screenHeight == 480 || screenHeight == 568) && m_pages.font()) {
        controller->pageNumLabel()->setFont(m_pages.font()->withSize(12));
    }
    if (m_pages.total() == 1) {
        readNextChapterOrEnd();
        return;
    }
    holdScreen(true);
    setAutoReadOn(true);
    m_curtain = makeCurtain(controller->pageview()->frame());
    gfx::ImagePtr first = pageImage(0);
    m_curtain->setCurrentBGImage(first);
    m_curtain->setLastBGImage(m_lastPageImage);
    m_lastPageImage = first;
    m_screen.view()->addSubview(m_curtain);
    m_curtain->autoReadStart();
    // The index stays 0: this pass uncovers page 0, so every page of the chapter is read below the
    // line once, and a stop now shows page 0.
}

void ReaderAutoRead::menuTap() {
    if (m_panel) {
        dropPanel();
        if (m_curtain) {
            m_curtain->autoReadStart();
        }
        return;
    }
    if (m_curtain) {
        m_curtain->autoReadSuspended();
    }
    const gfx::Rect screen = ui::Screen::main().bounds();
    const gfx::Rect frame = ReaderPages::oldPadLandscape()
                                ? gfx::Rect{0, screen.width(), screen.height(), AutoReadSettingView::kTravel}
                                : gfx::Rect{0, screen.height(), screen.width(), AutoReadSettingView::kTravel};
    m_panel = std::make_shared<AutoReadSettingView>(frame);
    m_panel->delegate = relay();
    m_screen.view()->addSubview(m_panel);
    m_panel->showToolBar();
}

void ReaderAutoRead::holdScreen(bool hold) {
    if (hold == m_holdsScreen) {
        return;
    }
    m_holdsScreen = hold;
    if (hold) {
        IdleTimerHold::acquire();
    } else {
        IdleTimerHold::release();
        m_pageImages.clear();
    }
}

void ReaderAutoRead::inBackground(bool background) {
    // In the background the curtain stands still and the mode stays on; back in front it moves on
    // by itself, unless the speed panel had paused it.
    if (m_screen.lifetime().hasEnded() || !autoReadOn() || !m_curtain) {
        return;
    }
    if (background) {
        m_curtain->autoReadSuspended();
    } else if (!m_panel) {
        m_curtain->autoReadStart();
    }
}

void ReaderAutoRead::stopOnLeaving() {
    // A next chapter still being asked for never reached the screen: the position kept on leaving
    // names the chapter shown.
    if (m_asked && m_loader.isNewest(m_askedGeneration)) {
        m_loader.restoreChapter(*m_asked);
    }
    m_asked.reset();
    if (m_curtain) {
        m_curtain->autoReadSuspended();
    }
    if (m_holdsScreen || m_curtain) {
        setAutoReadOn(false);
    }
    holdScreen(false);
}

void ReaderAutoRead::endForDroppedView() {
    // As on leaving (a next chapter still being asked for never reached the screen), and the
    // curtain, the panel and the timer go with the view.
    stopOnLeaving();
    suspend();
    if (m_curtain) {
        m_curtain->removeFromSuperview();
        m_curtain.reset();
    }
    if (m_panel) {
        m_panel->delegate.reset();
        m_panel->removeFromSuperview();
        m_panel.reset();
    }
    m_lastPageImage.reset();
}

// ---- Kept whole, though nothing calls them ----

void ReaderAutoRead::alertNextChapter() {
    if (m_alertShown) {
        return;
    }
    auto alert = std::make_shared<ui::AlertView>("本章自动阅读结束", "是否对下一章进行自动阅读",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), std::string("不了"),
                                                 std::vector<std::string>{"好的"});
    alert->onClick = m_screen.lifetime().bind([this](int index) {
        // The prompt is held while its click runs: dropping it would destroy this callback midway.
        const std::shared_ptr<ui::AlertView> clicked = std::exchange(m_nextChapterAlert, nullptr);
        m_alertShown = false;
        if (index == 0) {
            holdScreen(false);
            return;
        }
        kit::HUD::show(reader_screen::kLoadingText, kit::HUDMask::Clear);
        m_screen.lifetime().after(kNextChapterDelay, [this] { nextChapter(); });
    });
    m_alertShown = true;
    m_nextChapterAlert = alert;
    alert->show();
}

void ReaderAutoRead::closeMode() {
    closeMode(m_reachedEnd);
}

void ReaderAutoRead::endClose() {
    closeMode(true);
}

void ReaderAutoRead::suspend() {
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void ReaderAutoRead::closeMode(bool complete) {
    if (!autoReadOn()) {
        return;
    }
    setAutoReadOn(false);
    holdScreen(false);
    suspend();
    const std::int64_t last = std::max<std::int64_t>(m_pages.total() - 1, 0);
    std::int64_t page = last;
    auto shown = m_pages.pageOnScreen();
    if (!complete) {
        const double height = shown ? shown->pageview()->textView()->bounds().height() : 0;
        page = height > 0 ? static_cast<std::int64_t>(m_textviewScrollY / height) : 0;
        page = std::clamp<std::int64_t>(page, 0, last);
    }
    if (m_slider) {
        m_slider->setValue(static_cast<float>(page + 1));
    }
    if (shown) {
        shown->pageview()->textView()->setUserInteractionEnabled(false);
    }
    const std::int64_t markWord = m_pages.wordsBefore(page) + 1;
    if (m_book.isLocalBookReading) {
        m_loader.loadFolderChapter(m_book.currentChapter, ChapterPage::HoldingWord, markWord,
                                   ChapterMove::AutoRead, false);
    } else {
        m_loader.changeChapter(m_book.chapter, ChapterPage::HoldingWord, markWord, ChapterMove::AutoRead);
    }
    m_menus.setHidden(true);
}
