/*
 * Cuts a chapter's text into pages and keeps what the screen needs to show them one at a time.
 * Settings are read from user defaults into m_settings. takeText, takeTextAsIs and cut all run
 * paginate, which builds a fresh paginator for the text area, font size and page attributes and
 * returns the table of page lengths. Positions in the text map to pages through running sums of
 * that table. The page view controller is made, given a page and taken down in separate calls, and
 * copyIntoShown refreshes the shown page's content in place.
 */
#include "reader/screen/ReaderPages.h"

#include <algorithm>
#include <cmath>

#include "core/Common.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "reader/PageReadingViewController.h"
#include "reader/PageView.h"
#include "reader/ReaderSettings.h"

bool ReaderPages::oldPadLandscape() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    return device.isPad() && device.systemVersionFloat() < 8.0f && Common::getDeviceDirection();
}

gfx::Size ReaderPages::textArea() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    const gfx::Rect screen = ui::Screen::main().bounds();
    // Vertical margins are a band of 90 on an iPad or 50 otherwise, plus fixed 20 and 35, then the
    // gap. On a 375×667 phone that gives 365 wide by 667−50−20−35−15 = 547 high.
    const double band = device.isPad() ? 90 : 50;
    const double gap = device.isPad() ? 20 : 15;
    double w = screen.width();
    double h = screen.height() - band - 20 - 35;
    // Swaps the axes where the bounds stay upright in landscape.
    if (oldPadLandscape()) {
        w = screen.height();
        h = screen.width() - band - 20 - 35;
    }
    // Truncated before the margin comes off, so fractional bounds give whole numbers.
    return {std::trunc(w) - 10, std::trunc(h - gap)};
}

void ReaderPages::readSettings() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    m_settings.fontStyle = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kFontStyle));
    m_settings.lineSpacing = defaults.floatForKey(settings_key::kFontSpacing);
    m_settings.script = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kTraditionalScript));
    m_settings.colourStyle = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kReadingStyle));
    m_settings.fontSize = defaults.floatForKey(settings_key::kFontSize);
}

gfx::Font ReaderPages::readingFont(double size) const {
    const std::vector<std::string> names = Common::getFontStyleArry();
    // A style index from the settings may be anything; outside the list the default style is used.
    std::int64_t style = m_settings.fontStyle;
    if (style < 0 || style >= static_cast<std::int64_t>(names.size())) {
        // Falls back to index 4, or to the last style when the list is shorter. An empty list
        // gives −1, which leads to the system font.
        style = std::min<std::int64_t>(4, static_cast<std::int64_t>(names.size()) - 1);
    }
    if (style >= 0) {
        // A size of 0 or less uses 12; a name that finds no font falls through to the system font.
        if (auto font = gfx::Font::named(names[static_cast<std::size_t>(style)], size > 0 ? size : 12)) {
            return *font;
        }
    }
    return gfx::Font::systemFont(size > 0 ? size : 12);
}

void ReaderPages::takeText(const std::u16string& text) {
    // Only the spacing is read again before cutting; the other settings stay as last read.
    m_settings.lineSpacing = ns::UserDefaults::standard().floatForKey(settings_key::kFontSpacing);
    m_text = text;
    m_hasText = true;
    cut();
}

void ReaderPages::takeTextAsIs(const std::u16string& text) {
    m_text = text;
    m_hasText = true;
    // Unlike cut, an empty result stays empty, so total() can be 0. The page and its start return
    // to 0.
    m_table = paginate(text);
    m_current = 0;
    m_start = 0;
}

std::vector<std::int64_t> ReaderPages::paginate(const std::u16string& text) {
    // The font is kept for drawing. The paginator gets only the size, with negative values taken
    // as 0 and the rest truncated to a whole number.
    m_font = readingFont(m_settings.fontSize);
    auto paginater = std::make_unique<E_Paging>();
    paginater->setContentFont(static_cast<std::uint64_t>(std::max(0.0f, m_settings.fontSize)));
    paginater->setTextRenderSize(textArea());
    paginater->setTextAttributes(readerPageAttributes());
    paginater->setContentText(text);
    paginater->paginate();
    // Replaces the previous paginator, and the returned table comes from the one kept.
    m_paginater = std::move(paginater);
    return m_paginater->pageCountNumber();
}

void ReaderPages::cut() {
    m_table = paginate(m_text);
    // A chapter that cuts into no page shows one empty page.
    if (m_table.empty()) {
        m_table = {0};
    }
}

void ReaderPages::release() {
    // The paginator, font and current page stay, and hasText stays true.
    m_table.clear();
    m_text.clear();
}

// Sums the first n lengths, capped at the page count. With table {300, 280, 310}, wordsBefore(2)
// is 580 and wordsBefore(5) is 890.
std::int64_t ReaderPages::wordsBefore(std::int64_t n) const {
    if (n <= 0) {
        return 0;
    }
    std::int32_t sum = 0;
    const auto end = std::min<std::int64_t>(n, total());
    for (std::int64_t i = 0; i < end; ++i) {
        sum += static_cast<std::int32_t>(m_table[static_cast<std::size_t>(i)]);
    }
    return sum;
}

// Returns the 1-based number of the first page whose end reaches w. With {300, 280, 310}, w = 300
// gives 1, w = 301 gives 2, w past 890 gives 3, and w ≤ 0 gives 0.
std::int64_t ReaderPages::pageHolding(std::int64_t w) const {
    const std::int64_t pages = total();
    if (wordsBefore(pages) < w) {
        return pages;
    }
    if (w <= 0) {
        return 0;
    }
    for (std::int64_t b = 1; b <= pages; ++b) {
        if (static_cast<std::int32_t>(wordsBefore(b)) >= w) {
            return b;
        }
    }
    return pages;
}

std::int64_t ReaderPages::pageFor(PageChoice choice) const {
    const std::int64_t count = total();
    std::int64_t page = 0;
    if (choice.page == ChapterPage::Last) {
        page = count - 1;
    } else if (choice.page == ChapterPage::HoldingWord) {
        // pageHolding is 1-based, so 1 is taken off. A w of 0 or less gives −1, which the clamp
        // raises to 0.
        page = pageHolding(choice.markWord) - 1;
    }
    // Kept within 0…count−1, giving 0 for an empty table; any other choice gives the first page.
    return std::clamp<std::int64_t>(page, 0, std::max<std::int64_t>(count - 1, 0));
}

void ReaderPages::clampCurrent() {
    // A page at or past the last becomes the last. An empty table gives −1, which the next line
    // raises to 0.
    if (m_current + 1 >= total()) {
        m_current = total() - 1;
    }
    m_current = std::max<std::int64_t>(m_current, 0);
}

void ReaderPages::makeController(std::weak_ptr<ui::PageViewControllerDataSource> dataSource,
                                 std::weak_ptr<ui::PageViewControllerDelegate> delegate) {
    // The old controller is detached first, so two are never attached at once by this object.
    removeController();
    m_controller = std::make_shared<ui::PageViewController>(
        ui::PageViewControllerTransitionStyle::PageCurl,
        ui::PageViewControllerNavigationOrientation::Horizontal, ui::PageViewControllerSpineLocation::Min);
    m_controller->dataSource = std::move(dataSource);
    m_controller->delegate = std::move(delegate);
}

void ReaderPages::removeController() {
    if (!m_controller) {
        return;
    }
    // Follows the containment order: the child is told it is leaving, its view is removed if
    // loaded (without loading it), and then it is detached.
    m_controller->willMoveToParentViewController(nullptr);
    if (ui::View* pages = m_controller->viewIfLoaded()) {
        pages->removeFromSuperview();
    }
    m_controller->removeFromParentViewController();
    m_controller.reset();
}

void ReaderPages::install(const std::shared_ptr<PageReadingViewController>& page) {
    // Does nothing without a page or a controller, so makeController must come first.
    if (!page || !m_controller) {
        return;
    }
    m_controller->view()->setFrame(page->view()->frame());
    // Replaces what was shown, with no animation.
    m_controller->setViewControllers({page}, ui::PageViewControllerNavigationDirection::Forward, false);
}

std::shared_ptr<PageReadingViewController> ReaderPages::pageOnScreen() const {
    if (!m_controller || m_controller->viewControllers().empty()) {
        return nullptr;
    }
    // The last of its controllers; one of another kind gives nullptr.
    return std::dynamic_pointer_cast<PageReadingViewController>(m_controller->viewControllers().back());
}

void ReaderPages::copyIntoShown(const PageReadingViewController& page) {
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
