#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "reader/E_Paging.h"
#include "reader/screen/PageChoice.h"

namespace ui {
class PageViewController;
class PageViewControllerDataSource;
class PageViewControllerDelegate;
}  // namespace ui
class PageReadingViewController;

// The reading settings the pages are cut and drawn with, as the screen copied them from the
// settings: font style index, line spacing, script (non-zero: traditional), colour style index and
// font size.
struct ReadingSettings {
    std::int32_t fontStyle = 0;
    float lineSpacing = 0;
    std::int32_t script = 0;
    std::int32_t colourStyle = 0;
    float fontSize = 0;
};

// The reading screen's pages: the chapter's text, its page table (the length of each page, in
// UTF-16 units of the text), the page on screen and where it starts, the paginator and font the
// table was cut with, the reading settings, and the page view controller that shows one page at a
// time.
//
// It knows nothing of books, chapters or requests: the screen hands it a text, it cuts it for the
// text area and the settings and answers which page holds what. A text that cuts into no page is
// one empty page. Owned by the screen; main thread only.
class ReaderPages {
public:
    ReaderPages() = default;
    ReaderPages(const ReaderPages&) = delete;
    ReaderPages& operator=(const ReaderPages&) = delete;

    // An iPad on a system before 8 reports its bounds upright in landscape; the pages then take the
    // screen's height as their width.
    static bool oldPadLandscape();
    // The rectangle pages are cut for: (screen width − 10) × (screen height − band − 20 − 35 − gap).
    static gfx::Size textArea();

    // ---- Reading settings ----
    const ReadingSettings& settings() const { return m_settings; }
    ReadingSettings& settings() { return m_settings; }
    // All five read from the settings.
    void readSettings();
    // The reader font of the settings' style at `size` (12 for none); the system font when the
    // style names no font there is.
    gfx::Font readingFont(double size) const;

    // ---- The chapter's text and its page table ----
    const std::u16string& text() const { return m_text; }
    // Whether a chapter text was ever taken (an empty one included).
    bool hasText() const { return m_hasText; }
    // Takes the text (the line spacing read again from the settings) and cuts it into pages, one
    // empty page when it cuts into none.
    void takeText(const std::u16string& text);
    // Takes the text as it is and cuts it into pages (a text that cuts into none has no page), on
    // page 0.
    void takeTextAsIs(const std::u16string& text);
    // Cuts the text held again (the settings may have changed); one empty page when it cuts into none.
    void cut();
    // Cuts `text` for the current font and text area; the page lengths. The paginator and font are
    // kept.
    std::vector<std::int64_t> paginate(const std::u16string& text);
    // The text and the page table dropped (the screen's memory).
    void release();

    const std::vector<std::int64_t>& table() const { return m_table; }
    // The chapter's page count: the length of its page table.
    std::int64_t total() const { return static_cast<std::int64_t>(m_table.size()); }
    // Where page n starts: the sum of the first n page lengths; 0 for n ≤ 0.
    std::int64_t wordsBefore(std::int64_t n) const;
    // The count whose value minus 1 is the page holding stored position w.
    std::int64_t pageHolding(std::int64_t w) const;
    // The index of the page `choice` names, within the table.
    std::int64_t pageFor(PageChoice choice) const;

    // ---- The page on screen ----
    std::int64_t current() const { return m_current; }
    void setCurrent(std::int64_t page) { m_current = page; }
    // The current page brought within the table.
    void clampCurrent();
    std::int64_t start() const { return m_start; }
    void setStart(std::int64_t start) { m_start = start; }
    const E_Paging* paginater() const { return m_paginater.get(); }
    const std::optional<gfx::Font>& font() const { return m_font; }

    // ---- The page view controller ----
    const std::shared_ptr<ui::PageViewController>& controller() const { return m_controller; }
    // A new page view controller (page curl, horizontal, spine at the left) with the given data
    // source and delegate, not yet shown; the previous one taken down.
    void makeController(std::weak_ptr<ui::PageViewControllerDataSource> dataSource,
                        std::weak_ptr<ui::PageViewControllerDelegate> delegate);
    // The page view controller taken out of its parent and dropped.
    void removeController();
    // The page as the page view controller's only page, its view taking the page's frame.
    void install(const std::shared_ptr<PageReadingViewController>& page);
    // The page on screen (the last controller of the page view controller), or nullptr.
    std::shared_ptr<PageReadingViewController> pageOnScreen() const;
    // Whether a chapter's page is on screen.
    bool chapterShown() const { return m_hasText && pageOnScreen() != nullptr; }
    // The page on screen keeps its fonts, colours and badge; `page`'s texts and number are copied in.
    void copyIntoShown(const PageReadingViewController& page);

private:
    ReadingSettings m_settings;
    std::u16string m_text;
    bool m_hasText = false;
    std::vector<std::int64_t> m_table;
    std::int64_t m_current = 0;
    std::int64_t m_start = 0;
    std::optional<gfx::Font> m_font;
    std::unique_ptr<E_Paging> m_paginater;
    std::shared_ptr<ui::PageViewController> m_controller;
};
