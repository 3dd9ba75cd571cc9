/*
 * Builds, shows and takes down the reading screen's menu views over the screen controller's view:
 * the top and bottom bars, the font panel, the slider pop-up and the brightness overlay. It also
 * presents the read-settings and chapter-list screens from them. Each panel lives in one
 * shared_ptr<ui::View> slot, and a filled slot means the panel is shown; slideOut empties the slot
 * while the view animates away, so the toggles test only the slot. The status bar style comes from
 * what lies under it: the top bar if present, otherwise the page colour (a texture reduced to its
 * average) darkened by the overlay's alpha, then tested for luminance. Delayed steps (restyling
 * after the top bar leaves, hiding the pop-up, presenting the chapter list) run through the
 * screen's lifetime.
 */
#include "reader/screen/ReaderMenus.h"

#include <algorithm>
#include <cmath>

#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/FontSettingView.h"
#include "reader/ReadSettingTableViewController.h"
#include "reader/ReaderSettings.h"
#include "reader/SearchReaderStyle.h"
#include "reader/screen/ReaderBook.h"
#include "reader/screen/ReaderPages.h"
#include "reader/screen/ReaderScreenShared.h"

namespace {

// What a colour shows: a pattern's average pixel (its own components say nothing of its image),
// read once for the last image asked about (the page's texture, asked again on every restyle).
gfx::Color shownColour(const gfx::Color& colour) {
    // A plain colour shows as itself; only a patterned one needs averaging.
    if (!colour.pattern) {
        return colour;
    }
    // One-entry cache keyed by the image. The weak pointer keeps no image alive, and once the
    // cached image is freed lock() gives null, so it never matches a new pattern.
    static std::weak_ptr<const gfx::Image> lastImage;
    static gfx::Color lastAverage;
    if (lastImage.lock() == colour.pattern) {
        return lastAverage;
    }
    const gfx::Image& image = *colour.pattern;
    // Samples a grid of about 16 by 16 pixels whatever the size. A 100×40 image steps by 6 and 2,
    // reading columns 0, 6, …, 96 (17) on rows 0, 2, …, 38 (20), which is 340 pixels. A dimension
    // under 16 pixels steps by 1.
    const int stepX = std::max(1, image.pixelWidth() / 16);
    const int stepY = std::max(1, image.pixelHeight() / 16);
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = 0; y < image.pixelHeight(); y += stepY) {
        for (int x = 0; x < image.pixelWidth(); x += stepX) {
            const gfx::Color c = image.pixel(x, y);
            red += c.red, green += c.green, blue += c.blue;
            ++count;
        }
    }
    lastImage = colour.pattern;
    // An image with no pixels leaves count at 0, and the colour is returned unchanged; otherwise
    // the average is opaque.
    lastAverage = count ? gfx::Color(red / count, green / count, blue / count, 1) : colour;
    return lastAverage;
}

// Turns a gamma-encoded sRGB component in 0…1 into linear light: a straight line near black and a
// 2.4 power curve above 0.03928.
double linear(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Whether white text reads better than black on the colour: its relative luminance lies below the
// point where the two stand at the same contrast to it.
bool isDark(const gfx::Color& c) {
    // Weights the linear components by their share of luminance, green most. Pure red gives
    // 0.2126, which is above 0.179, so it is not dark and gets black text.
    const double luminance = 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    return luminance < 0.179;
}

}  // namespace

// Keeps only references, so the screen, book, host, pages and pop-up slot must outlive this
// object. The pop-up is read through its slot each time, so a view put there later is seen.
ReaderMenus::ReaderMenus(ui::ViewController& screen,
                         const ReaderBook& book,
                         Host& host,
                         const ReaderPages& pages,
                         const std::shared_ptr<ui::View>& popView)
    : m_screen(screen), m_book(book), m_host(host), m_pages(pages), m_popView(popView) {}

std::shared_ptr<E_SettingTopBar> ReaderMenus::topBar() const {
    // Null when the slot is empty or holds a view of another kind, which the setters allow.
    return std::dynamic_pointer_cast<E_SettingTopBar>(m_topBar);
}

std::shared_ptr<E_SettingBottomBar> ReaderMenus::bottomBar() const {
    return std::dynamic_pointer_cast<E_SettingBottomBar>(m_bottomBar);
}

std::shared_ptr<FontSettingView> ReaderMenus::fontPanel() const {
    return std::dynamic_pointer_cast<FontSettingView>(m_fontPanel);
}

void ReaderMenus::slideOutAll() {
    slideOut(m_fontPanel);
    slideOut(m_topBar);
    slideOut(m_bottomBar);
}

void ReaderMenus::placeForBounds(const gfx::Rect& bounds) {
    // The bars and the panel still stand where the old bounds put them (the bottom ones perhaps
    // below the new foot): each is set against its edge of the new bounds and slides out from there.
    for (std::shared_ptr<ui::View>* panel : {&m_bottomBar, &m_fontPanel}) {
        // Only the bottom-anchored views move; the top bar's place does not depend on the height.
        if (*panel) {
            const gfx::Rect f = (*panel)->frame();
            (*panel)->setFrame({f.x(), bounds.height() - f.height(), f.width(), f.height()});
        }
    }
    // All three slots end up empty, so the next tap builds the views afresh for the new width.
    slideOut(m_topBar);
    slideOut(m_bottomBar);
    slideOut(m_fontPanel);
}

void ReaderMenus::takeDown() {
    // Removes the views at once with no slide, unlike slideOut, and schedules no status bar
    // restyle.
    for (std::shared_ptr<ui::View>* panel : {&m_topBar, &m_bottomBar, &m_fontPanel}) {
        if (*panel) {
            (*panel)->removeFromSuperview();
            panel->reset();
        }
    }
    if (m_brightness) {
        m_brightness->removeFromSuperview();
        m_brightness.reset();
    }
}

ui::StatusBarStyle ReaderMenus::statusBarStyle() const {
    // Light text whenever the top bar slot is filled, whatever kind of view it holds.
    if (m_topBar) {
        return ui::StatusBarStyle::LightContent;
    }
    // At night the page counts as a fixed colour. By day it takes the colour style's status
    // colour, using the landscape one on an iPad turned sideways.
    gfx::Color page = Common::getColor("292929");
    if (storedReadingMode() == ReadingMode::Day) {
        const auto style = SearchReaderStyle::currentStyle();
        const bool padLandscape = ns::DeviceProfile::current().isPad() && Common::getDeviceDirection();
        page = shownColour(padLandscape ? style->statusColorL() : style->statusColorV());
    }
    // The brightness overlay lies over the page, not over the status bar.
    const double dimmed = m_brightness ? 1 - m_brightness->alpha() : 1;
    // Scales the components by the share the black overlay lets through. At overlay alpha 0.6, a
    // white page becomes 0.4 grey; its luminance of 0.133 is under 0.179, so the text is light.
    page = gfx::Color(page.red * dimmed, page.green * dimmed, page.blue * dimmed, 1);
    return isDark(page) ? ui::StatusBarStyle::LightContent : ui::StatusBarStyle::Default;
}

void ReaderMenus::restyleStatusBar() {
    // A screen shown over the page (the chapter list, the read settings) styles the status bar for
    // its own bar; the page's style comes back with the page.
    const ui::ViewController* over = m_screen.presentedViewController();
    // A screen that is being dismissed no longer counts, so the page's style is set as it leaves.
    if (over && !over->isBeingDismissed()) {
        return;
    }
    ui::Application::shared().setStatusBarStyle(statusBarStyle());
}

void ReaderMenus::slideOut(std::shared_ptr<ui::View>& panel) {
    if (!panel) {
        return;
    }
    // The kind is noted before the slot is emptied, because the delayed restyle below depends on
    // it.
    const bool top = std::dynamic_pointer_cast<E_SettingTopBar>(panel) != nullptr;
    if (top) {
        std::static_pointer_cast<E_SettingTopBar>(panel)->hideToolBar();
    } else if (auto bottom = std::dynamic_pointer_cast<E_SettingBottomBar>(panel)) {
        bottom->hideToolBar();
    } else if (auto font = std::dynamic_pointer_cast<FontSettingView>(panel)) {
        font->hideToolBar();
    } else {
        panel->removeFromSuperview();
    }
    // The slot empties at once while the view is still animating. From here the panel counts as
    // gone, and a toggle builds a new one.
    panel.reset();
    if (top) {
        // The status bar keeps its light text while the top bar is still under it, and takes the
        // page's style once the bar has slid past it.
        const double share =
            (E_SettingTopBar::kTravel - ui::Screen::kStatusBarHeight) / E_SettingTopBar::kTravel;
        // share is the fraction of the slide after which the bar's lower edge has risen past the
        // status bar. For example, a travel of 64 and a 20-point status bar give 44/64 ≈ 0.69 of
        // the slide.
        m_screen.lifetime().after(ReaderMenuView::timeToCover(share, ReaderMenuView::kSlideDuration),
                                  [this] { restyleStatusBar(); });
    }
}

void ReaderMenus::toggleTopBar(bool withBookmarkState) {
    if (m_topBar) {
        slideOut(m_topBar);
        return;
    }
    const gfx::Rect screen = ui::Screen::main().bounds();
    // Old iPad systems report upright bounds in landscape, so there the screen's height is the
    // width across.
    const double width = ReaderPages::oldPadLandscape() ? screen.height() : m_screen.view()->frame().width();
    auto bar = std::make_shared<E_SettingTopBar>(
        gfx::Rect{0, -E_SettingTopBar::kTravel, width, E_SettingTopBar::kTravel});
    // The bookmark mark is set only for a local book whose current page the host reports as
    // bookmarked, and only when asked.
    if (withBookmarkState && m_book.isLocalBookReading && m_host.isBookMarkPage()) {
        bar->setIsBookMark(true);
    }
    m_screen.view()->addSubview(bar);
    bar->delegate = m_host.menuDelegates().topBar;
    bar->showToolBar();
    m_topBar = bar;
    // Restyled at once, because the bar now lies under the status bar and calls for light text.
    restyleStatusBar();
}

void ReaderMenus::toggleBottomBar(bool withCurrentPage) {
    if (m_bottomBar) {
        slideOut(m_bottomBar);
        return;
    }
    const gfx::Rect screen = ui::Screen::main().bounds();
    const bool old = ReaderPages::oldPadLandscape();
    // Starts just below the view's foot; on an old iPad in landscape it starts below the screen's
    // width, which is its upright height.
    const gfx::Rect frame = old ? gfx::Rect{0, screen.width(), screen.height(), E_SettingBottomBar::travel()}
                                : gfx::Rect{0, m_screen.view()->frame().height(),
                                            m_screen.view()->frame().width(), E_SettingBottomBar::travel()};
    auto bar = std::make_shared<E_SettingBottomBar>(frame);
    m_screen.view()->addSubview(bar);
    // Prefers the paginator's own page count over the table's length.
    bar->chapterTotalPage =
        m_pages.paginater() ? static_cast<std::int64_t>(m_pages.paginater()->pageCount()) : m_pages.total();
    // Without withCurrentPage the bar's current page keeps its initial value.
    if (withCurrentPage) {
        bar->chapterCurrentPage = m_pages.current();
    }
    bar->currentChapter = m_book.currentChapter;
    bar->delegate = m_host.menuDelegates().bottomBar;
    m_bottomBar = bar;
    bar->showToolBar();
}

void ReaderMenus::followChapterOnDisplay() {
    if (auto bar = bottomBar()) {
        // Only a bar already shown is updated, and it takes the table length rather than the
        // paginator's count.
        bar->currentChapter = m_book.currentChapter;
        bar->chapterTotalPage = m_pages.total();
    }
}

// Each bar toggles on its own, so with one shown and the other not, they swap instead of closing
// together.
void ReaderMenus::toggleBars() {
    toggleTopBar(false);
    toggleBottomBar(false);
}

void ReaderMenus::showFontPanel() {
    // The bars go first even when the panel is already up.
    slideOut(m_topBar);
    slideOut(m_bottomBar);
    if (m_fontPanel) {
        return;
    }
    const gfx::Rect screen = ui::Screen::main().bounds();
    const gfx::Rect frame = ReaderPages::oldPadLandscape()
                                ? gfx::Rect{0, screen.width(), screen.height(), FontSettingView::kTravel}
                                : gfx::Rect{0, m_screen.view()->frame().height(),
                                            m_screen.view()->frame().width(), FontSettingView::kTravel};
    auto panel = std::make_shared<FontSettingView>(frame);
    m_screen.view()->addSubview(panel);
    panel->delegate = m_host.menuDelegates().fontPanel;
    panel->showToolBar();
    m_fontPanel = panel;
    // The panel lies at the foot: the status bar keeps reading on the page (or on the top bar,
    // until it has slid away).
}

void ReaderMenus::openReadSettings() {
    // Works only from the open font panel; otherwise nothing happens.
    if (!m_fontPanel) {
        return;
    }
    slideOut(m_fontPanel);
    auto table = std::dynamic_pointer_cast<ReadSettingTableViewController>(
        mainStoryboard().instantiate(ReadSettingTableViewController::kSceneIdentifier));
    // If the scene yields no read-settings table, the panel stays slid out and nothing is
    // presented.
    if (!table) {
        return;
    }
    table->delegate = m_host.menuDelegates().readSettings;
    m_screen.presentViewController(std::make_shared<ui::NavigationController>(table), true);
}

void ReaderMenus::openChapterList() {
    for (std::shared_ptr<ui::View>* bar : {&m_topBar, &m_bottomBar}) {
        if (*bar) {
            (*bar)->removeFromSuperview();
            bar->reset();
        }
    }
    // After the bars are gone: the list comes on the next turn of the main queue.
    ns::dispatchMain(m_screen.lifetime().bind([this] {
        // The book is read when this block runs, not when the list was asked for.
        auto list =
            std::dynamic_pointer_cast<ChapterListViewController>(mainStoryboard().instantiate("ChapterList"));
        if (!list) {
            return;
        }
        auto navigation = std::make_shared<ui::NavigationController>(list);
        list->delegate = m_host.menuDelegates().chapterList;
        // A local book hands over a copy of its chapters; otherwise bookDetailSubDict is passed as
        // it is.
        if (m_book.isLocalBookReading) {
            list->bookCellDetail.assign(m_book.chapters().begin(), m_book.chapters().end());
        } else {
            list->bookCellDetail = m_book.bookDetailSubDict;
        }
        list->currentChapter = static_cast<std::int32_t>(m_book.currentChapter);
        list->bookName = m_book.bookName;
        list->bookAuthor = m_book.bookAuthor;
        list->bookPath = m_book.bookPath;
        list->isLocalChapter = m_book.isLocalBookReading;
        list->markBookModel = m_book.localBookModel;
        list->chapterListType = m_book.contentType;
        m_screen.presentViewController(navigation, true);
    }));
}

void ReaderMenus::showPagePop(ui::Slider& slider) {
    if (!m_popView) {
        return;
    }
    // The thumb is taken to be the slider's third subview; with fewer subviews the pop-up keeps
    // its old place.
    if (slider.subviews().size() > 2) {
        const ui::ViewPtr& thumb = slider.subviews()[2];
        const gfx::Rect at = thumb->convertRectToView(thumb->bounds(), m_screen.view().get());
        gfx::Rect frame = m_popView->frame();
        m_popView->setFrame({at.x() - 22, -30, frame.width(), frame.height()});
    }
    m_popView->layer().setCornerRadius(5);
    m_popView->layer().setMasksToBounds(true);
    if (auto label = std::dynamic_pointer_cast<ui::Label>(m_popView)) {
        label->setText(
            ns::format("%zd页 / %zd页", static_cast<std::int64_t>(slider.value() + 0.5f), m_pages.total()));
    }
    std::shared_ptr<ui::View> pop = m_popView;
    ui::View::animate(0.5, [pop] { pop->setAlpha(0.8); });
    // The earlier timer is invalidated, so only the latest one hides the pop-up.
    if (m_popTimer) {
        m_popTimer->invalidate();
    }
    m_popTimer = m_screen.lifetime().after(1.0, [this] { hidePagePop(); });
}

void ReaderMenus::hidePagePop() {
    // Fades the pop-up out but leaves it in place; the next showPagePop fades it back in.
    if (std::shared_ptr<ui::View> pop = m_popView) {
        ui::View::animate(0.5, [pop] { pop->setAlpha(0); });
    }
}

void ReaderMenus::installBrightness() {
    // A previous overlay is taken off first, so repeated calls never stack overlays.
    if (m_brightness) {
        m_brightness->removeFromSuperview();
    }
    m_brightness = std::make_shared<ui::View>();
    m_brightness->setBackgroundColor(gfx::Color::black());
    // Opacity comes from the stored setting, and statusBarStyle reads this alpha back to dim the
    // page colour.
    m_brightness->setAlpha(ns::UserDefaults::standard().floatForKey(settings_key::kTransparency));
    // Touches pass through to the page beneath.
    m_brightness->setUserInteractionEnabled(false);
    m_brightness->setFrame(reader_screen::screenFrame());
    m_screen.view()->addSubview(m_brightness);
}
