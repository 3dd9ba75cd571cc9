#pragma once

#include <memory>

#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableViewController.h"
#include "reader/ReaderMenuDelegates.h"

// The further reading settings (scene "readSettingTableViewController"), presented by the reading
// screen in a navigation controller: the reading font and the page-turn animation, each a row of
// segments stored at once, and a close button. The reading screen is told through its delegate.
class ReadSettingTableViewController : public ui::TableViewController {
public:
    ReadSettingTableViewController();

    // Held weakly: the reading screen lives longer than the screen it presents.
    std::weak_ptr<ReadBookSettingDelegate> delegate;
    // Segments in the order of the reader's font list, and of the page-turn styles 0 to 3.
    std::weak_ptr<ui::SegmentedControl> fontSeg;
    std::weak_ptr<ui::SegmentedControl> dongHuaSeg;

    void loadView() override;
    void viewDidLoad() override;

    void fontSegClick(ui::SegmentedControl& sender);
    void dongHuaSegClick(ui::SegmentedControl& sender);
    void closeAction();

    static constexpr const char* kSceneIdentifier = "readSettingTableViewController";
    // The segment titles: the reader fonts, and the page-turn styles 0 to 3.
    static const std::vector<std::string>& fontTitles();
    static const std::vector<std::string>& animationTitles();

private:
    std::shared_ptr<ui::SegmentedControl> m_fontSeg;
    std::shared_ptr<ui::SegmentedControl> m_dongHuaSeg;
};
