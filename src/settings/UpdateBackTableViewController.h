#pragma once

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewController.h"

// The automatic-update settings: how often the background fetch looks for new chapters (the segment
// index is the stored "FetchIntervalTime") and whether the update announcement makes a sound
// ("UpBookPushSound"). Both can be changed only while the background check is on; otherwise they show
// disabled and the switch off, without touching what is stored.
class UpdateBackTableViewController : public ui::TableViewController {
public:
    UpdateBackTableViewController();

    std::shared_ptr<ui::Switch> backgroundUpsoundSwitch;
    ui::SegmentedControl* updateTime = nullptr;
    ui::Label* updateTimeLabel = nullptr;
    ui::Label* notiSoundLable = nullptr;

    void loadView() override;
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // The segmented control's value-changed action: stores the index, flushes the settings and posts
    // "FetchIntervalTimeChange".
    void updateTimeChange(ui::SegmentedControl& sender);
    // The sound switch's value-changed action: stores its state and flushes the settings.
    void updateSoundSwitchChanged(ui::Switch& sender);

    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

private:
    void applyThemeColors();

    ns::ObserverToken m_themeObserver;
};
