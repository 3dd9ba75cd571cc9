#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace ns {
class Timer;
}
namespace ui {
class AlertView;
class Slider;
class ViewController;
}  // namespace ui
class AutoReadBookView;
class AutoReadSettingView;
class PageReadingViewController;
class ReaderBook;
class ReaderChapterLoader;
class ReaderMenus;
class ReaderPages;
struct ChapterOnDisplay;
struct PageChoice;
enum class PagePlacement;

// Auto-read on the reading screen. A curtain (AutoReadBookView) over the page uncovers the next
// page line by line at the stored speed; at its foot it hands over to the next pair of pages, and
// after a chapter's last page the next chapter is read from the book folder or asked of the source
// 0.5 s later and the curtain goes on over it, until a stop or the end of the book. A tap in the
// middle of the page pauses it and slides up the speed panel (AutoReadSettingView); a second tap
// resumes.
//
// The session's isAutoRead is set while a curtain is in play (running or paused) and cleared
// between chapters. Auto-read keeps the screen awake with one idle-timer hold of its own from its
// start until a stop, a failed next chapter, the end of the book, leaving or destruction.
//
// While a pass runs, the pages' current page names the page being uncovered; the page being read
// below the line is the one before it, or, in the first pass of a newly loaded chapter (index 0),
// the previous chapter's last page.
//
// It moves the book's current chapter (ReaderBook), works on the pages (ReaderPages), asks the next
// chapter through the loader's one request (ReaderChapterLoader), puts the menus away (ReaderMenus)
// and has its Host build pages and put a new chapter on the page. Owned by the screen; main thread
// only. Its delayed steps and requests are bound to the screen's lifetime scope.
class ReaderAutoRead {
public:
    // What auto-read asks of the screen that holds it: pages built and coloured as the screen
    // builds them, a chapter put on the page, the page's bookmark state shown.
    class Host {
    public:
        virtual std::shared_ptr<PageReadingViewController> viewControllerAtIndex(std::uint64_t i) = 0;
        virtual void applyColours(PageReadingViewController& page, bool onScreen) = 0;
        virtual std::shared_ptr<PageReadingViewController> show(const std::u16string& text,
                                                                PageChoice choice,
                                                                PagePlacement placement) = 0;
        virtual void bookMarkStatus() = 0;

    protected:
        ~Host() = default;
    };

    // `screen` is the reading screen as a view controller: its view holds the curtain and the
    // panel, and its scope bounds the steps. `slider` is the slot of the page slider a scene may
    // supply.
    ReaderAutoRead(ui::ViewController& screen,
                   ReaderBook& book,
                   Host& host,
                   ReaderPages& pages,
                   ReaderChapterLoader& loader,
                   ReaderMenus& menus,
                   const std::shared_ptr<ui::Slider>& slider);
    ~ReaderAutoRead();
    ReaderAutoRead(const ReaderAutoRead&) = delete;
    ReaderAutoRead& operator=(const ReaderAutoRead&) = delete;

    // The font panel's auto-read button.
    void open();
    // Page i of the chapter on screen as the page shows it, rendered at the screen's scale in the
    // page's size (the curtain's); neither the page index nor the page on screen changes.
    gfx::ImagePtr pageImage(std::int64_t i);
    // The curtain's line has passed its foot.
    void pageEnd();
    // The panel's stop button, and a rotation of the pad while auto-read is on.
    void close();
    // After a chapter's last page: the next chapter 0.5 s later, or the end of the book.
    void readNextChapterOrEnd();
    void nextChapter();
    // A tap in the middle of the page while auto-read is on: the speed panel up (the curtain
    // paused) or down (the curtain resumed at the speed now stored).
    void menuTap();
    // Nothing shows the end-of-chapter prompt or calls these closings; they are kept whole.
    void alertNextChapter();
    void closeMode();
    void closeMode(bool complete);
    void endClose();
    void suspend();

    // The screen-awake hold, taken once and given back once.
    void holdScreen(bool hold);
    // The background and activation notices: the curtain stands still, or moves on.
    void inBackground(bool background);
    // Leaving or the background: the curtain stands still; leaving also ends the mode.
    void stopOnLeaving();
    // A dropped view: the mode ends as on leaving and its views and timer go.
    void endForDroppedView();

    const std::shared_ptr<AutoReadBookView>& curtain() const { return m_curtain; }
    const std::shared_ptr<AutoReadSettingView>& panel() const { return m_panel; }
    // The page image the curtain last uncovered (the next chapter's curtain starts from it).
    const gfx::ImagePtr& lastPageImage() const { return m_lastPageImage; }
    // Whether auto-read ran to the end of the book.
    bool reachedEnd() const { return m_reachedEnd; }
    // Whether the end-of-chapter prompt is up.
    bool alertShown() const { return m_alertShown; }
    void setAlertShown(bool shown) { m_alertShown = shown; }
    const std::shared_ptr<ui::AlertView>& nextChapterAlert() const { return m_nextChapterAlert; }
    // Whether auto-read holds the screen awake now.
    bool holdsScreen() const { return m_holdsScreen; }
    // A new opening: no prompt up, the text view's scroll offset back to 0.
    void resetForOpening() {
        m_alertShown = false;
        m_textviewScrollY = 0;
    }

private:
    struct Relay;
    const std::shared_ptr<Relay>& relay();
    std::shared_ptr<AutoReadBookView> makeCurtain(const gfx::Rect& origin);
    void dropPanel();
    // Page `page` copied into the page on screen with the 0.3 s fade.
    void showPageInPlace(std::int64_t page);
    void folderChapter();
    void onlineChapter(const std::shared_ptr<ChapterOnDisplay>& before);
    void answered(std::uint64_t generation,
                  const std::shared_ptr<ChapterOnDisplay>& before,
                  const std::string& body,
                  bool failed);
    // The new chapter on screen from its page 0, and the curtain going on over it.
    void showChapter(const std::u16string& text);

    ui::ViewController& m_screen;
    ReaderBook& m_book;
    Host& m_host;
    ReaderPages& m_pages;
    ReaderChapterLoader& m_loader;
    ReaderMenus& m_menus;
    const std::shared_ptr<ui::Slider>& m_slider;
    std::shared_ptr<AutoReadBookView> m_curtain;
    std::shared_ptr<AutoReadSettingView> m_panel;
    gfx::ImagePtr m_lastPageImage;
    std::shared_ptr<ns::Timer> m_timer;
    std::shared_ptr<ui::AlertView> m_nextChapterAlert;
    // Bitmaps page images are drawn into, reused once no curtain shows them.
    std::vector<std::shared_ptr<gfx::Image>> m_pageImages;
    std::shared_ptr<Relay> m_relay;
    // The chapter on screen while its successor is being asked for.
    std::shared_ptr<ChapterOnDisplay> m_asked;
    std::uint64_t m_askedGeneration = 0;
    bool m_reachedEnd = false;
    bool m_holdsScreen = false;
    bool m_alertShown = false;
    // The scroll offset of the text view on screen; pages never scroll, so it stays 0.
    double m_textviewScrollY = 0;
};
