#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "reader/ReaderMenuDelegates.h"
#include "reader/ReaderMenuView.h"

// The dark strip the reading screen slides down over the top of the page with the menu: back,
// the book's forum page, and the bookmark toggle of the page on screen. It also builds a
// change-of-source button that it never puts on screen. Laid out once from its first frame (the
// reading screen gives it 64 points just above its view).
class E_SettingTopBar : public ReaderMenuView {
public:
    explicit E_SettingTopBar(const gfx::Rect& frame);

    std::weak_ptr<E_SettingTopBarDelegate> delegate;
    // The bookmark button; the reading screen changes its image after a bookmark was toggled.
    std::shared_ptr<ui::Button> multifunctionBtn;

    // The filled or the empty bookmark icon.
    void setIsBookMark(bool isBookMark);
    bool isBookMark() const { return m_isBookMark; }

    void showToolBar();
    void hideToolBar();

    void backToFront();
    void tieBaAction();
    void changeBookSourceAction();
    void multifunction();

    // The buttons in the order they are built (back, forum, change of source, bookmark).
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& tieBaButton() const { return m_tieBaButton; }
    const std::shared_ptr<ui::Button>& changeSourceButton() const { return m_changeSourceButton; }

    static constexpr double kTravel = 64;
    static constexpr const char* kBookMarkImage = "BookContent_shoucang_sl";
    static constexpr const char* kNoBookMarkImage = "BookContent_shoucang_nl";

private:
    void configUI();

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_tieBaButton;
    std::shared_ptr<ui::Button> m_changeSourceButton;
    bool m_isBookMark = false;
};
