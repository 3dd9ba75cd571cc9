#pragma once

#include <memory>
#include <utility>

#include "platform/gfx/Geometry.h"

namespace ns {
class Timer;
}
namespace ui {
class Slider;
class View;
class ViewController;
enum class StatusBarStyle;
}  // namespace ui
class ChapterListDelegate;
class E_FontSettingDelegate;
class E_SettingBottomBar;
class E_SettingBottomBarDelegate;
class E_SettingTopBar;
class E_SettingTopBarDelegate;
class FontSettingView;
class ReadBookSettingDelegate;
class ReaderBook;
class ReaderPages;

// The reading screen's menus and panels: the top and bottom bars a tap in the middle of the page
// brings (they slide in and out together), the font and theme panel, the read-settings and chapter
// list screens they open, the page slider's pop-up and the brightness overlay (black at the stored
// opacity over the whole screen, letting touches through).
//
// The screen stays the bars' and panels' delegate and answers their buttons; this part makes,
// shows, slides out and takes down the views over the screen's view and presents the screens they
// open, filled from the book shown (ReaderBook) and the pages. Owned by the screen; main thread only.
class ReaderMenus {
public:
    // Who answers the bars, the panel and the screens they open.
    struct Delegates {
        std::shared_ptr<E_SettingTopBarDelegate> topBar;
        std::shared_ptr<E_SettingBottomBarDelegate> bottomBar;
        std::shared_ptr<E_FontSettingDelegate> fontPanel;
        std::shared_ptr<ReadBookSettingDelegate> readSettings;
        std::shared_ptr<ChapterListDelegate> chapterList;
    };
    // What the menus ask of the screen that holds them.
    class Host {
    public:
        virtual Delegates menuDelegates() = 0;
        // Whether the page on screen has a bookmark (the top bar shows it).
        virtual bool isBookMarkPage() = 0;

    protected:
        ~Host() = default;
    };

    // `screen` is the reading screen as a view controller: its view holds the menus, it presents
    // the screens they open and its scope bounds their delayed steps. `popView` is the slot of the
    // slider's pop-up a scene may supply.
    ReaderMenus(ui::ViewController& screen,
                const ReaderBook& book,
                Host& host,
                const ReaderPages& pages,
                const std::shared_ptr<ui::View>& popView);
    ReaderMenus(const ReaderMenus&) = delete;
    ReaderMenus& operator=(const ReaderMenus&) = delete;

    // Both bars in, or out when shown; the top bar with the page's bookmark state and the bottom
    // bar on the current page when asked.
    void toggleTopBar(bool withBookmarkState);
    void toggleBottomBar(bool withCurrentPage);
    void toggleBars();
    // A chapter put on display while the bars may be open: the slider's label names it and the
    // slider spans its pages.
    void followChapterOnDisplay();
    // The bars out and the font panel in.
    void showFontPanel();
    // The font panel out and the read settings presented.
    void openReadSettings();
    // The bars gone and, on the next turn, the chapter list presented.
    void openChapterList();
    // Slides a bar or the font panel out (a view of another kind just goes) and drops it.
    void slideOut(std::shared_ptr<ui::View>& panel);
    void slideOutBars() {
        slideOut(m_topBar);
        slideOut(m_bottomBar);
    }
    void slideOutFontPanel() { slideOut(m_fontPanel); }
    void slideOutAll();
    // A rotation: the bottom views set against the new foot, then all slide out.
    void placeForBounds(const gfx::Rect& bounds);
    // The status bar's style for what lies under it: light over the top bar and on a dark page (at
    // night, in a dark colour style, under a deep brightness overlay), dark on a light page.
    ui::StatusBarStyle statusBarStyle() const;
    void restyleStatusBar();
    // The bars, the panel and the brightness overlay taken down at once (leaving, a dropped view).
    void takeDown();
    // The page slider's pop-up ("n页 / m页"), hidden again a second after the last move.
    void showPagePop(ui::Slider& slider);
    void hidePagePop();
    // The brightness overlay laid anew over the screen's view.
    void installBrightness();

    // Whether the menu counts as hidden (the bars may still be sliding).
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    std::shared_ptr<E_SettingTopBar> topBar() const;
    std::shared_ptr<E_SettingBottomBar> bottomBar() const;
    std::shared_ptr<FontSettingView> fontPanel() const;
    const std::shared_ptr<ui::View>& topBarView() const { return m_topBar; }
    const std::shared_ptr<ui::View>& bottomBarView() const { return m_bottomBar; }
    const std::shared_ptr<ui::View>& fontPanelView() const { return m_fontPanel; }
    const std::shared_ptr<ui::View>& brightness() const { return m_brightness; }
    // Views laid over the page by others (tests stand them in for the bars and the panel).
    void setTopBar(std::shared_ptr<ui::View> bar) { m_topBar = std::move(bar); }
    void setBottomBar(std::shared_ptr<ui::View> bar) { m_bottomBar = std::move(bar); }
    void setFontPanel(std::shared_ptr<ui::View> panel) { m_fontPanel = std::move(panel); }

private:
    ui::ViewController& m_screen;
    const ReaderBook& m_book;
    Host& m_host;
    const ReaderPages& m_pages;
    const std::shared_ptr<ui::View>& m_popView;
    std::shared_ptr<ui::View> m_topBar;
    std::shared_ptr<ui::View> m_bottomBar;
    std::shared_ptr<ui::View> m_fontPanel;
    std::shared_ptr<ui::View> m_brightness;
    std::shared_ptr<ns::Timer> m_popTimer;
    bool m_hidden = true;
};
