#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "reader/ILSlider.h"
#include "reader/ReaderMenuDelegates.h"
#include "reader/ReaderMenuView.h"

// The dark strip the reading screen slides up over the foot of the page with the menu: catalogue,
// night mode, settings, the chapter steps, and a page slider across the chapter whose label floats
// above the bar while it moves. Every tap goes to the delegate; the bar itself only changes the
// look of its night icon. Laid out once from its first frame (100 points on a phone, 120 on a pad,
// just below the reading screen's view).
class E_SettingBottomBar : public ReaderMenuView {
public:
    explicit E_SettingBottomBar(const gfx::Rect& frame);

    std::weak_ptr<E_SettingBottomBarDelegate> delegate;
    // The chapter's page total (the slider's scale) and the page on screen, counted from 0.
    std::int64_t chapterTotalPage = 0;
    std::int64_t chapterCurrentPage = 0;
    // The chapter on display, counted from 0; the slider's label names it counted from 1.
    std::int64_t currentChapter = 0;
    std::shared_ptr<ui::Button> nightButton;
    // Font-size buttons: built, but not part of the bar.
    std::shared_ptr<ui::Button> smallFont;
    std::shared_ptr<ui::Button> bigFont;

    // Places the slider for the page on screen (which may report one change) and slides in.
    void showToolBar();
    void hideToolBar();
    void changeSliderRatioNum(float ratio);
    void themeButtonPressed() {}

    void showDrawerView();
    void showCommentView();
    void moreSettingAction();
    void goToPreChapter();
    void goToNextChapter();
    void changeSmall();
    void changeBig();
    void updateFontButtons();

    const std::shared_ptr<ui::Button>& catalogueButton() const { return m_catalogueButton; }
    const std::shared_ptr<ILSlider>& ilSlider() const { return m_ilSlider; }
    const std::shared_ptr<ui::Label>& showLbl() const { return m_showLbl; }
    const std::shared_ptr<ui::ImageView>& separator() const { return m_separator; }
    bool isFirstShow() const { return m_isFirstShow; }

    // The travel of the slide: the bar's height on a phone (100) or a pad (120).
    static double travel();
    // The dotted line: light grey, 1 point on and 2 off with round caps, across (0, 2)–(w, 2).
    static gfx::ImagePtr dottedLine(double width, double scale);

private:
    void configUI();
    void sliderChanged(double value);
    void sliderEnded(double value);

    std::shared_ptr<ui::Button> m_catalogueButton;
    std::shared_ptr<ILSlider> m_ilSlider;
    std::shared_ptr<ui::Label> m_showLbl;
    std::shared_ptr<ui::ImageView> m_separator;
    bool m_isFirstShow = true;
};
