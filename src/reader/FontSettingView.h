#pragma once

#include <array>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "reader/ReaderMenuDelegates.h"
#include "reader/ReaderMenuView.h"

// The font and theme panel the reading screen slides up from the bottom bar's settings button:
// brightness and the simplified/traditional switch; font size and auto-read; line spacing and the
// further settings; and a strip of nine round buttons, one per reading colour style. The panel
// stores the script and the spacing itself and reports every change to the reading screen. Built
// once from its first frame's width (240 points tall, just below the reading screen's view).
class FontSettingView : public ReaderMenuView {
public:
    explicit FontSettingView(const gfx::Rect& frame);

    std::weak_ptr<E_FontSettingDelegate> delegate;

    std::shared_ptr<ui::ImageView> smallBrightnessButton;
    std::shared_ptr<ui::ImageView> BigBrightnessButton;
    std::shared_ptr<ui::Slider> brightnessSlider;
    std::shared_ptr<ui::Button> fanJianButton;
    std::shared_ptr<ui::Button> smallFontButton;
    std::shared_ptr<ui::Button> bigFontButton;
    std::shared_ptr<ui::Button> autoReadButton;
    std::shared_ptr<ui::Button> smallpacingButton;
    std::shared_ptr<ui::Button> middleSpacingButton;
    std::shared_ptr<ui::Button> bigSpacingButton;
    std::shared_ptr<ui::Button> moreButton;

    void showToolBar();
    void hideToolBar();

    void brightChangeAction(ui::Control& slider);
    void fanJianChange();
    void autoReadAction();
    void changeSmall();
    void changeBig();
    void changeSpacing(ui::Control& sender);
    void moreButtonClick();
    void readModelClick(ui::Control& sender);
    // Clears the nine borders, then marks the stored style by day.
    void themeNormalStatus();
    // All three spacing buttons white on grey, then the stored spacing marked in the accent.
    void someSpacButtonNormalStatus();
    void updateFontButtons() {}

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    // The colour-style buttons in style order 0 to 8 (tags 201 to 209).
    const std::array<std::shared_ptr<ui::Button>, 9>& themeButtons() const { return m_themeButtons; }

    static constexpr double kTravel = 240;
    static constexpr const char* kFontSizeChangeNotification = "Corvanthe_Font_Size_Change";

private:
    void configUI();
    void stepFontSize(bool bigger);
    void paintScriptSwitch(bool on);

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::array<std::shared_ptr<ui::Button>, 9> m_themeButtons;
};
