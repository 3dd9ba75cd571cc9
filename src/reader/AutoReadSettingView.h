#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "reader/ReaderMenuDelegates.h"
#include "reader/ReaderMenuView.h"

// The auto-read speed panel, slid up by a tap in the middle of the page while auto-read runs:
// slower, the speed (1 slowest to 10 fastest, the setting "AutoReadSpeed"), faster, and stop. The
// speed buttons store the new speed at once; the curtain reads it when it starts again.
class AutoReadSettingView : public ReaderMenuView {
public:
    explicit AutoReadSettingView(const gfx::Rect& frame);

    // Held weakly; cleared when the panel has slid away.
    std::weak_ptr<AutoReadCloseDelegate> delegate;
    std::shared_ptr<ui::Label> currentSpeedLabel;
    std::shared_ptr<ui::Button> btnReduceSpeed;
    std::shared_ptr<ui::Button> btnAddSpeed;
    std::shared_ptr<ui::Button> btnStop;

    void reduceSpeed();
    void addSpeed();
    void stopAuto();
    void showToolBar();
    void hideToolBar();

    // The stored speed; a value outside 1 to 10 counts as 5, as the curtain reads it.
    static int storedSpeed();

    static constexpr double kTravel = 160;
    static constexpr double kSlideDuration = 0.4;
    static constexpr int kSlowest = 1;
    static constexpr int kFastest = 10;

private:
    void configUI();
    void store(int speed);
};
