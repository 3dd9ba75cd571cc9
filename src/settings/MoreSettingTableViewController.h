#pragma once

#include <memory>

#include "platform/kit/FeedbackViewController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewController.h"

// The settings menu: a static table whose rows open the other settings screens or act directly, and
// the switch that turns the background check for new chapters on and off ("Search_Update_Open").
//
// Rows (section, row): (0, 0) the theme picker, (0, 1) the automatic-update settings, (0, 2) the
// background check switch, (1, 0) the browse history, (1, 1) the shelf order, (2, 0) the forum list,
// (2, 1) the store page, (2, 2) the feedback form, (2, 3) the disclaimer. Screens go onto the menu's
// own navigation stack; a row whose screen is not in the storyboard does nothing.
class MoreSettingTableViewController : public ui::TableViewController {
public:
    MoreSettingTableViewController();

    // The background check switch (owned by its cell).
    ui::Switch* backFectSwitch = nullptr;

    // The support address that receives the feedback form.
    static constexpr const char* kSupportMailAddress = "feedback@moye.example";

    void loadView() override;
    void viewDidLoad() override;

    // The switch's value-changed action: stores its state under "Search_Update_Open" (flushed later).
    void backFectSwitchOn(ui::Switch& sender);

    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

    // The feedback form the menu opens: the form's own topics, the support address as the only
    // recipient, the application's subject and composer colours.
    static std::shared_ptr<kit::FeedbackViewController> makeFeedbackForm();

private:
    void push(const char* identifier);
    void pushFeedbackForm();
};
